/*
 * Drags, clicks and types on a single slider and checks its value together with the order of its
 * signals. A press opens an edit, moves and jumps announce changes, and the release closes it;
 * disabling or hiding the slider closes it too. The fixture writes both signals into one log, so a
 * test can compare their order and count. Values set by the program are checked for the opposite:
 * they leave the log empty and do not move a knob that is being held.
 */
#include "Views/LiveSlider.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 400-point slider over 0 … 10 in a window of its own, and a log of what it announces in order:
// "begin", "end" and the values of the changes.
struct SliderFixture {
    // The window has to stay declared before the slider, since members are initialised in that
    // order and the slider takes the window as its parent. The parent also deletes it, hence the
    // plain pointer.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LiveSlider* slider = new LiveSlider(window.get());
    QStringList log;

    SliderFixture() {
        slider->setRange(0, 10);
        slider->setGeometry(0, 0, 400, 24);
        window->resize(400, 24);
        window->show();
        // The lambdas keep the address of this fixture, so it must not be copied or moved once
        // built.
        QObject::connect(slider, &LiveSlider::editingChanged, slider, [this](bool editing) {
            log << (editing ? QStringLiteral("begin") : QStringLiteral("end"));
        });
        QObject::connect(slider, &LiveSlider::changed, slider,
                         [this](double value) { log << QString::number(value, 'f', 1); });
    }

    // The point on the groove where the knob shows the value.
    QPoint at(double value) const {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = LiveSlider::steps;
        // This holds for the range 0 to 10 set in the constructor: 2.5 becomes a quarter of the
        // steps. A test that changes the range cannot use the function.
        option.sliderPosition = int(value / 10 * LiveSlider::steps);
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        return handle.center();
    }
};

TEST(LiveSlider, OneDragGivesOneBeginThenItsChangesThenOneEnd) {
    SliderFixture f;
    // Places the knob under the coming press, so that the drag starts on the knob and not with a
    // jump along the groove.
    f.slider->setValue(2);
    QTest::mousePress(f.slider, Qt::LeftButton, {}, f.at(2));
    QTest::mouseMove(f.slider, f.at(5));
    QTest::mouseMove(f.slider, f.at(8));
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, f.at(8));

    ASSERT_GE(f.log.size(), 4);
    EXPECT_EQ(f.log.first(), "begin");
    EXPECT_EQ(f.log.last(), "end");
    EXPECT_EQ(f.log.count("begin"), 1);
    EXPECT_EQ(f.log.count("end"), 1);
    // One pixel of a 400-point slider is about 10 / 400 = 0.025, so the tolerance allows for a few
    // pixels of rounding.
    EXPECT_NEAR(f.slider->value(), 8, 0.1);
    EXPECT_FALSE(f.slider->isTracking());
}

TEST(LiveSlider, AClickOnTheGrooveJumpsThereBetweenBeginAndEnd) {
    SliderFixture f;
    QTest::mouseClick(f.slider, Qt::LeftButton, {}, f.at(7.5));
    ASSERT_EQ(f.log.size(), 3) << f.log.join(' ').toStdString();
    EXPECT_EQ(f.log[0], "begin");
    // The log rounds to one decimal, which can add 0.05 to the error from whole pixels; hence the
    // wider tolerance.
    EXPECT_NEAR(f.log[1].toDouble(), 7.5, 0.15);
    EXPECT_EQ(f.log[2], "end");
}

TEST(LiveSlider, ModelValuesDoNotMoveTheKnobWhileItIsHeld) {
    SliderFixture f;
    f.slider->setValue(2);
    QTest::mousePress(f.slider, Qt::LeftButton, {}, f.at(2));
    QTest::mouseMove(f.slider, f.at(4));
    const double dragged = f.slider->value();
    const int position = f.slider->sliderPosition();
    f.slider->setValue(9);
    EXPECT_EQ(f.slider->value(), dragged);
    EXPECT_EQ(f.slider->sliderPosition(), position);
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, f.at(4));

    // The same call that had no effect during the drag works now that the edit is over.
    f.slider->setValue(9);
    EXPECT_EQ(f.slider->value(), 9);
    EXPECT_EQ(f.slider->sliderPosition(), int(0.9 * LiveSlider::steps));
}

TEST(LiveSlider, ModelValuesAreShownExactlyAndTinyDifferencesAreNotWrittenBack) {
    SliderFixture f;
    f.slider->setRange(0, 5.5);
    f.slider->setValue(2.25);
    EXPECT_EQ(f.slider->value(), 2.25); // not the nearest step
    // A difference of 0.00005 is ignored and one of 0.0002 is taken over, so the threshold lies
    // between the two.
    f.slider->setValue(2.25005);
    EXPECT_EQ(f.slider->value(), 2.25);
    f.slider->setValue(2.2502);
    EXPECT_EQ(f.slider->value(), 2.2502);
    f.slider->setRange(0, 1); // the knob goes to the end; the model's value stays what it said
    EXPECT_EQ(f.slider->sliderPosition(), LiveSlider::steps);
    EXPECT_TRUE(f.log.isEmpty()) << "the program's own writes are not the user's changes";
}

TEST(LiveSlider, KeyboardChangesAreAnnouncedWithoutAnEdit) {
    SliderFixture f;
    f.slider->setValue(5);
    f.slider->setFocus();
    QTest::keyClick(f.slider, Qt::Key_Right);
    // One key step is about a hundredth of the range. Comparing the whole log also shows that
    // neither a begin nor an end was sent.
    EXPECT_EQ(f.log, QStringList{"5.1"});
}

TEST(LiveSlider, ADisabledSliderIgnoresTheMouseAndWorksAgainWhenEnabled) {
    SliderFixture f;
    // Disabling the window disables the slider inside it, the way a control is disabled along with
    // its card.
    f.window->setEnabled(false);
    QTest::mouseClick(f.slider, Qt::LeftButton, {}, f.at(6));
    EXPECT_TRUE(f.log.isEmpty());
    EXPECT_EQ(f.slider->value(), 0);

    f.window->setEnabled(true);
    QTest::mouseClick(f.slider, Qt::LeftButton, {}, f.at(6));
    EXPECT_EQ(f.log.count("begin"), 1);
    EXPECT_NEAR(f.slider->value(), 6, 0.1);
}

// A conversion that starts mid-drag disables the slider; its release never comes, and the edit must still
// end.
TEST(LiveSlider, BeingDisabledOrHiddenMidDragEndsTheEditOnce) {
    for (const bool hide : {false, true}) {
        SliderFixture f;
        QTest::mousePress(f.slider, Qt::LeftButton, {}, f.at(0));
        if (hide) {
            f.slider->hide();
        } else {
            f.window->setEnabled(false);
        }
        EXPECT_FALSE(f.slider->isTracking());
        // Should a release arrive after all, it must not close the edit a second time.
        QTest::mouseRelease(f.slider, Qt::LeftButton, {}, f.at(0));
        EXPECT_EQ(f.log.count("begin"), 1) << hide;
        EXPECT_EQ(f.log.count("end"), 1) << hide;
    }
}

} // namespace
