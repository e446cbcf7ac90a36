/*
 * Operates the inspector column of a main window with simulated mouse, key and wheel input and
 * compares what the cards show with what the model holds. Control runs both ways: a test sets the
 * model's look, exporter or live grade and reads the widgets, or works a widget and reads the
 * model. LUT and watermark files arrive some time after they are set, so the tests wait for the
 * model before looking at the card. Where geometry is measured after such a change, pending events
 * are processed first so that the layouts have settled.
 */
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "App/LiveGrade.h"
#include "App/PreviewController.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/LiveSlider.h"
#include "Views/MainWindow.h"
#include "Views/TextLabel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <clocale>

namespace {

// Two samples per axis give eight rows, red running fastest, and each row's output equals its own
// corner of the colour cube. The LUT therefore loads as a valid one while leaving colours as they
// are.
const QByteArray identityCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Where the slider's knob is drawn, in its own coordinates.
QPoint knobCentre(QSlider* slider) {
    // The style works out the knob's rectangle from this option alone, so range, orientation and
    // position have to be copied in by hand; QSlider's own way to fill it is protected. The
    // sliderPosition places the knob, and it can differ from the value during a drag.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// One notch of the wheel away from the user (the column scrolls down) over the middle of the widget, as
// the application hands out one from the display: the widget's focus policy applies, and an event the
// widget leaves goes on to its parents.
void wheelDown(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // Qt counts wheel angles in eighths of a degree, so 120 is one notch of 15 degrees and the
    // minus sign scrolls down. The pixel delta is left null, which makes the angle the one measure
    // of distance.
    QWheelEvent notch(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() would mark it as the program's own, which goes to the widget alone.
    QSpontaneKeyEvent::setSpontaneous(&notch);
    qApp->notify(widget, &notch);
}

// A click on a check box's box, where a user aims (its middle may lie past the text).
void toggle(QCheckBox* box) {
    // Eight pixels in from the left edge falls on the indicator in a left-to-right layout, and
    // half the height centres the click on it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

// The window and the model come from the base class; this adds the short way from the window to
// the column under test.
class InspectorTest : public WindowTest {
protected:
    InspectorView* inspector() const { return window->content()->inspector(); }
};

// The slider values are written as the user's locale writes numbers; the C library's locale (which Qt set
// from the environment) has no say.
TEST(InspectorFormat, NumbersFollowTheLocale) {
    // The texts are matched by position with the list of calls in the loop below, so a formatter
    // added there needs an entry at the same place in both cases.
    struct Case {
        QLocale locale;
        QStringList texts;
    };
    // The two rows differ in the decimal mark alone: exposures and factors change from point to
    // comma, while whole temperatures and the percentage, 0.25 shown as 25%, read the same in
    // both.
    const QList<Case> cases{
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"+0.00 EV", "-1.25 EV", "+0.00 EV", "1.00×", "0.50×", "+0", "-35", "+100", "25%"}},
        {QLocale(QLocale::German, QLocale::Germany),
         {"+0,00 EV", "-1,25 EV", "+0,00 EV", "1,00×", "0,50×", "+0", "-35", "+100", "25%"}},
    };
    // The pointer setlocale() returns may be overwritten by the next call to it, so the name is
    // copied into a string before the locale changes.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // With this locale in force, C functions such as printf write a decimal comma, so a formatter
    // built on them would fail the United States case.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The formatters take no locale argument and have to look up the default at each call; one
        // that kept the first locale would still write points in the German case.
        QLocale::setDefault(c.locale);
        // -0.001 rounds to zero and reads as no change, not as "-0.00".
        EXPECT_EQ((QStringList{InspectorFormat::exposure(0), InspectorFormat::exposure(-1.25),
                               InspectorFormat::exposure(-0.001), InspectorFormat::factor(1),
                               InspectorFormat::factor(0.5), InspectorFormat::temperature(0),
                               InspectorFormat::temperature(-35), InspectorFormat::temperature(100),
                               InspectorFormat::percent(0.25)}),
                  c.texts);
    }
    // The default locale belongs to the whole process, and later tests expect texts with a decimal
    // point such as "+0.00 EV".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_ALL, before.c_str());
    // This has to come after the LC_ALL call, which sets the numeric category as well and would
    // overwrite it.
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(InspectorTest, LutCardShowsNoneOrTheFileWithClearAndLongNamesKeepTheButtonsInView) {
    LutSection* lut = inspector()->lut();
    EXPECT_EQ(lut->fileName()->text(), QStringLiteral("None"));
    EXPECT_EQ(lut->fileName()->tone(), TextLabel::Tone::secondary);
    EXPECT_FALSE(lut->clearButton()->isVisible());

    // The name is 125 characters long with its suffix, too wide for the card yet below the
    // 255-byte limit that common file systems put on a name.
    const QString name = QString(QLatin1Char('x')).repeated(120) + QStringLiteral(".cube");
    model->look().setLUT(QUrl::fromLocalFile(file(name, identityCube)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->look().isReadingLUT(); }));
    QApplication::processEvents();
    // The label still returns the full name, so shortening it to the card's width must be a matter
    // of painting and not of the stored text.
    EXPECT_EQ(lut->fileName()->text(), name);
    EXPECT_EQ(lut->fileName()->tone(), TextLabel::Tone::primary);
    EXPECT_TRUE(lut->clearButton()->isVisible());
    // The name gives way: both buttons stay inside the card, and the name keeps to one line.
    EXPECT_LE(lut->clearButton()->geometry().right(), lut->width());
    // One and a half font heights leave room for some padding but not for a second line: at a font
    // height of 16 the bound is 24, while two lines would need about 32.
    EXPECT_LE(lut->fileName()->sizeHint().height(), lut->fileName()->fontMetrics().height() * 3 / 2);

    QTest::mouseClick(lut->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(model->look().lutURL());
    EXPECT_FALSE(lut->clearButton()->isVisible());
}

TEST_F(InspectorTest, PerClipCardShowsAHintWithoutAClipAndSlidersOverTheirRanges) {
    AdjustmentsSection* adjustments = inspector()->adjustments();
    EXPECT_TRUE(adjustments->showsHint());
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    EXPECT_FALSE(adjustments->showsHint());
    // The first clip added becomes the selected one without a call to selectClip().
    EXPECT_EQ(adjustments->clipName()->text(), QStringLiteral("a.mp4"));
    // The card names the clip its sliders now edit, also when both clips have the same grade.
    model->selectClip(model->clips().at(1).id);
    EXPECT_EQ(adjustments->clipName()->text(), QStringLiteral("b.mp4"));
    // One slider with its limits in the grade's own units and the label text for an untouched
    // grade. The texts need a default locale that writes a decimal point.
    struct Range {
        AdjustmentSlider* slider;
        double minimum, maximum;
        QString shown;
    };
    // An untouched grade is 0 for exposure and white balance but 1 for the two factors. For
    // contrast that is not the middle of the range: (1 - 0.5) / (2 - 0.5) puts it a third of the
    // way along.
    const Range ranges[] = {{adjustments->exposure(), -3, 3, "+0.00 EV"},
                            {adjustments->contrast(), 0.5, 2, "1.00×"},
                            {adjustments->saturation(), 0, 2, "1.00×"},
                            {adjustments->whiteBalance(), -100, 100, "+0"}};
    for (const Range& range : ranges) {
        EXPECT_EQ(range.slider->slider()->minimumValue(), range.minimum);
        EXPECT_EQ(range.slider->slider()->maximumValue(), range.maximum);
        EXPECT_EQ(range.slider->valueLabel()->text(), range.shown);
    }
    // The value is written to the live grade and not to the clip, which shows that the labels
    // follow the live grade.
    model->preview().liveGrade().setTemperature(-35);
    EXPECT_EQ(adjustments->whiteBalance()->valueLabel()->text(), QStringLiteral("-35"));
}

// A drag passes through two stores: each move goes to the live grade, and the release writes the
// result to the clip. The test checks the live grade while the button is down and the clip after
// it is up.
TEST_F(InspectorTest, DraggingExposureMovesTheLiveGradeAndCommitsOnceOnRelease) {
    addAndProbe({clip("a.mp4")});
    AdjustmentSlider* exposure = inspector()->adjustments()->exposure();
    LiveSlider* slider = exposure->slider();
    inspector()->ensureWidgetVisible(slider);
    QStringList events;
    QObject::connect(slider, &LiveSlider::editingChanged, [&](bool on) { events << (on ? "begin" : "end"); });
    QObject::connect(slider, &LiveSlider::changed, [&](double) {
        events << "change";
        // The clip keeps its committed value until the release.
        EXPECT_EQ(model->selectedClip()->grade.exposure, 0);
    });
    // A change to the clips counts as a commit here, so the counter has to stay at zero for as
    // long as the button is held.
    int commits = 0;
    QObject::connect(model.get(), &AppModel::clipsChanged, [&] { ++commits; });

    const QPoint start = knobCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    // Five moves of 12 pixels end 60 pixels to the right of the start. The release below is sent
    // to that same point and so adds no travel of its own.
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseMove(slider, start + QPoint(step * 12, 0));
    }
    // Read before the release, this shows that the drag reaches the live grade at once. Sixty
    // pixels over a range of 6 EV give more than 0.1 EV on any track shorter than 3600 pixels, so
    // the bound does not depend on the layout.
    const double dragged = model->preview().liveGrade().exposure();
    EXPECT_GT(dragged, 0.1);
    const int knob = slider->sliderPosition();
    // A value coming back from the model meanwhile does not pull the knob away from the mouse.
    model->preview().liveGrade().setExposure(-2);
    EXPECT_EQ(slider->sliderPosition(), knob);
    // Puts the dragged value back before the release. Otherwise the live grade would go into the
    // commit at -2, and the checks for a positive exposure below could fail.
    model->preview().liveGrade().setExposure(dragged);
    EXPECT_EQ(commits, 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(60, 0));

    // The shortest valid sequence is one begin, one change and one end. The number of changes is
    // left open, since it depends on how many moves land on a new step.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.first(), QStringLiteral("begin"));
    EXPECT_EQ(events.last(), QStringLiteral("end"));
    EXPECT_EQ(events.count(QStringLiteral("begin")), 1);
    EXPECT_EQ(events.count(QStringLiteral("end")), 1);
    EXPECT_GE(events.count(QStringLiteral("change")), 1);
    // The clips may be announced more than once around a release, so this sets a lower bound; the
    // single begin and end above are what show that the drag was one edit.
    EXPECT_GE(commits, 1);
    EXPECT_NEAR(model->selectedClip()->grade.exposure, model->preview().liveGrade().exposure(), 1e-9);
    EXPECT_GT(model->selectedClip()->grade.exposure, 0.1);
    EXPECT_EQ(exposure->valueLabel()->text(),
              InspectorFormat::exposure(model->preview().liveGrade().exposure()));
}

TEST_F(InspectorTest, DuringARunTheControlsAreDisabledAndTheButtonWorks) {
    // The second clip is given a length of its own, four seconds, so that there is work in
    // progress while the disabled state is checked.
    addAndProbe({clip("a.mp4"), clip("b.mp4", {.seconds = 4})});
    // With a LUT chosen the clear button is on show and usable, so finding it disabled later is
    // the effect of the run.
    model->look().setLUT(QUrl::fromLocalFile(file("Warm.cube", identityCube)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->look().isReadingLUT(); }));
    ConvertButton* convert = inspector()->convertButton();
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_EQ(convert->text(), QStringLiteral("Convert all"));
    EXPECT_EQ(convert->toolTip(), QStringLiteral("Apply the LUT and per-clip adjustments to all clips"));

    QTest::mouseClick(convert, Qt::LeftButton);
    // The run has to be under way as soon as the click returns; without it the checks that follow
    // would say nothing about a run.
    ASSERT_TRUE(model->exporter().isConverting());
    // The convert button does not turn into a stop button: it is disabled along with the rest and
    // changes its text, and the run is cancelled through the exporter below.
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_EQ(convert->text(), QStringLiteral("Working…"));
    AdjustmentsSection* adjustments = inspector()->adjustments();
    QList<QWidget*> disabled{inspector()->lut()->chooseButton(),
                             inspector()->lut()->clearButton(),
                             adjustments->resetButton(),
                             adjustments->applyToAllButton(),
                             inspector()->output()->chooseButton(),
                             inspector()->watermark()->chooseButton()};
    disabled << inspector()->encode()->quality() << inspector()->encode()->removeAudio();
    for (AdjustmentSlider* slider : {adjustments->exposure(), adjustments->contrast(),
                                     adjustments->saturation(), adjustments->whiteBalance()}) {
        disabled << slider->slider();
        EXPECT_TRUE(slider->valueLabel()->isVisible());
    }
    // A widget also counts as disabled when a parent is, so a card may disable its controls one by
    // one or as a group.
    for (QWidget* widget : disabled) {
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    }
    EXPECT_TRUE(adjustments->clipName()->isVisible());
    EXPECT_TRUE(inspector()->encode()->hint()->isVisible());

    // Cancelling is a request, and the run may take a while to wind down, so the controls are
    // checked after its end has been seen.
    model->exporter().cancel();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(adjustments->exposure()->slider()->isEnabled());
    EXPECT_TRUE(convert->isEnabled());
}

TEST_F(InspectorTest, ExportNoteAndButtonTextFollowJoiningClipCountAndAudio) {
    EncodeSection* encode = inspector()->encode();
    ConvertButton* convert = inspector()->convertButton();
    // The hint names the encoder found on this machine, which becomes known some time after the
    // start; comparing texts earlier could meet a provisional one.
    ASSERT_TRUE(waitForEncoderHint(*model));
    addAndProbe({clip("a.mp4")});
    // Joining asked for with one clip: nothing to join, and the toggle cannot be used.
    toggle(encode->removeAudio());
    EXPECT_TRUE(model->exporter().settings().removeAudio);
    EXPECT_EQ(encode->hint()->text(),
              QStringLiteral("Software encoding via x264. Audio is stripped from the export."));
    EXPECT_FALSE(encode->combine()->isEnabled());
    // With one clip the combine box is disabled, so the setting is made through the model.
    // Starting from a copy of the current settings keeps removeAudio on, which is why the hint
    // still says that the audio is stripped.
    EncodeSettings joined = model->exporter().settings();
    joined.concatenateClips = true;
    model->exporter().setSettings(joined);
    EXPECT_EQ(convert->text(), QStringLiteral("Convert all"));
    EXPECT_EQ(encode->hint()->text(),
              QStringLiteral("Software encoding via x264. Audio is stripped from the export."));

    // The joining setting stored earlier takes effect by itself once there are three clips. Its
    // hint then replaces the encoder and audio text, although removeAudio is still on.
    addAndProbe({clip("b.mp4"), clip("c.mp4")});
    EXPECT_TRUE(encode->combine()->isEnabled());
    EXPECT_EQ(convert->text(), QStringLiteral("Export one video"));
    EXPECT_EQ(encode->hint()->text(),
              QStringLiteral("Clips are scaled to the first clip’s size and joined in list order."));
    // Both boxes are on at this point, so one click each turns them off: first the joining, which
    // brings the encoder text back, then the audio removal, which changes its second sentence.
    toggle(encode->combine());
    EXPECT_FALSE(model->exporter().settings().concatenateClips);
    toggle(encode->removeAudio());
    EXPECT_EQ(encode->hint()->text(),
              QStringLiteral("Software encoding via x264. Audio is copied when possible."));

    // The other codec names its own encoder once the machine's choice for it is known.
    QTest::mouseClick(encode->codecButtons()->button(int(VideoCodec::hevc)), Qt::LeftButton);
    EXPECT_EQ(model->exporter().settings().codec, VideoCodec::hevc);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return encode->hint()->text() ==
               QStringLiteral("Software encoding via x265. Audio is copied when possible.");
    }));
}

TEST_F(InspectorTest, OutputCardShowsThePathWrappedAndSelectableOrNoFolder) {
    OutputSection* output = inspector()->output();
    // With a clip in the list, the missing folder is what keeps the convert button disabled; it
    // becomes enabled below once a folder is set.
    addAndProbe({clip("a.mp4")});
    model->exporter().setOutputFolder(std::nullopt);
    EXPECT_EQ(output->path()->toPlainText(), QStringLiteral("No folder selected"));
    EXPECT_FALSE(output->showButton()->isVisible());
    EXPECT_FALSE(inspector()->convertButton()->isEnabled());

    // Eight times 26 characters add 208 to the temporary folder's path, enough to need more than
    // one line. The folders are not created, so neither the card nor the button depends on their
    // existence.
    const QString deep = QDir(root.path()).filePath(QStringLiteral("a-rather-long-folder-name/").repeated(8));
    model->exporter().setOutputFolder(QUrl::fromLocalFile(deep));
    QApplication::processEvents();
    EXPECT_EQ(output->path()->toPlainText(), deep);
    EXPECT_TRUE(output->showButton()->isVisible());
    EXPECT_TRUE(inspector()->convertButton()->isEnabled());
    const int line = output->path()->fontMetrics().lineSpacing();
    EXPECT_GT(output->path()->height(), line * 3 / 2); // wrapped, not cut to one line
    // Three lines is the most the path may take, with one pixel for rounding. At a line spacing of
    // 16 the height has to lie above 24 and at or below 49.
    EXPECT_LE(output->path()->height(), line * 3 + 1);
    EXPECT_TRUE(output->path()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(InspectorTest, WatermarkCardShowsTheImageAndItsSlidersOnlyWhileOneIsChosen) {
    WatermarkSection* watermark = inspector()->watermark();
    EXPECT_EQ(watermark->fileName()->text(), QStringLiteral("None"));
    EXPECT_FALSE(watermark->clearButton()->isVisible());
    EXPECT_FALSE(watermark->settingsGroup()->isVisible());

    model->look().setWatermark(QUrl::fromLocalFile(png("badge.png", 200, 100)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->look().watermarkPreview().has_value(); }));
    QApplication::processEvents();
    EXPECT_EQ(watermark->fileName()->text(), QStringLiteral("badge.png"));
    EXPECT_TRUE(watermark->clearButton()->isVisible());
    EXPECT_TRUE(watermark->settingsGroup()->isVisible());
    const QPixmap thumbnail = watermark->thumbnail()->pixmap();
    // The 200 x 100 image keeps its 2:1 shape at 22 x 11. The size is taken in device-independent
    // units because on a screen of twice the density the pixmap itself may hold 44 x 22 pixels.
    EXPECT_EQ(thumbnail.deviceIndependentSize().toSize(), QSize(22, 11));
    // A watermark nobody has adjusted is 0.18 of the width and fully opaque, and the labels show
    // these fractions as percentages.
    EXPECT_EQ(watermark->size()->valueLabel()->text(), QStringLiteral("18%"));
    EXPECT_EQ(watermark->opacity()->valueLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(watermark->size()->slider()->minimumValue(), 0.05);
    EXPECT_EQ(watermark->size()->slider()->maximumValue(), 0.8);
    EXPECT_EQ(watermark->opacity()->slider()->minimumValue(), 0.1);
    EXPECT_EQ(watermark->opacity()->slider()->maximumValue(), 1.0);

    // Every move of the size slider is the model's watermark at once.
    inspector()->ensureWidgetVisible(watermark->size()->slider());
    QTest::keyClick(watermark->size()->slider(), Qt::Key_PageUp);
    EXPECT_GT(model->look().watermark().widthFraction, 0.18);
    // The label is compared with the model's new value run through the formatter, so the test does
    // not have to know how far one page step goes.
    EXPECT_EQ(watermark->size()->valueLabel()->text(),
              InspectorFormat::percent(model->look().watermark().widthFraction));

    QTest::mouseClick(watermark->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(watermark->settingsGroup()->isVisible());
}

TEST_F(InspectorTest, EveryCardScrollsWhollyIntoViewAndTheConvertButtonStaysInViewAtEverySize) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    // A chosen watermark makes the column its tallest.
    model->look().setWatermark(QUrl::fromLocalFile(png("badge.png", 200, 100)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->look().watermarkPreview().has_value(); }));
    QScrollArea* cards = inspector()->cards();
    ConvertButton* convert = inspector()->convertButton();
    const QList<QWidget*> contents{inspector()->lut(), inspector()->watermark(), inspector()->adjustments(),
                                   inspector()->encode(), inspector()->output()};
    // The small screens the window must fit: 1920 x 1080 at twice the density, and a 1366 x 768 laptop.
    for (const QSize size : {QSize(960, 540), QSize(1366, 768), QSize(1080, 680), QSize(1280, 820)}) {
        window->resize(size);
        // A window system may apply a size late, hence the wait. It also fails if the window's
        // minimum size is larger than the one asked for, so content that needs too much room is
        // noticed here.
        ASSERT_TRUE(testsupport::waitUntil([&] { return window->size() == size; }));
        QApplication::processEvents();
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());

        // The button is whole, inside the window, and under the scrolling cards rather than over them.
        const QRect button(convert->mapTo(window.get(), QPoint(0, 0)), convert->size());
        EXPECT_TRUE(convert->isVisible()) << at;
        EXPECT_TRUE(window->rect().contains(button)) << at;
        // The viewport and the button have different parents, so both rectangles are brought into
        // the window's coordinates before they are compared.
        const QRect viewport(cards->viewport()->mapTo(window.get(), QPoint(0, 0)), cards->viewport()->size());
        // QRect's bottom() is the last row inside the rectangle, so touching neighbours pass: a
        // viewport of 500 rows from 0 ends at 499, and a button starting at 500 lies below it.
        EXPECT_LT(viewport.bottom(), button.top()) << at;
        EXPECT_GT(cards->verticalScrollBar()->maximum(), 0) << at << ": the cards are taller than the pane";

        for (QWidget* content : contents) {
            // The sections are the contents of the cards; the frame that has to come into view
            // whole is the parent around them.
            QWidget* card = content->parentWidget();
            const std::string name = content->metaObject()->className();
            // The margins are set to zero because the default of 50 pixels asks for space around
            // the card that a small window may not have.
            cards->ensureWidgetVisible(card, 0, 0);
            QApplication::processEvents();
            const QRect shown(card->mapTo(cards->viewport(), QPoint(0, 0)), card->size());
            EXPECT_TRUE(cards->viewport()->rect().contains(shown)) << at << " " << name;
            // Nothing sticks out past the card's edge: no cut text, no button half outside.
            for (QWidget* child : card->findChildren<QWidget*>()) {
                // Controls hidden in the current state have no meaningful place, and popups such
                // as a combo box's list are children but windows of their own, so both are left
                // out.
                if (!child->isWindow() && child->isVisibleTo(card)) {
                    const QRect inCard(child->mapTo(card, QPoint(0, 0)), child->size());
                    EXPECT_TRUE(card->rect().contains(inCard))
                        << at << " " << name << " " << child->metaObject()->className();
                }
            }
        }
    }
}

TEST_F(InspectorTest, TheWheelScrollsTheCardsAndMovesOnlyTheControlThatHasTheFocus) {
    addAndProbe({clip("a.mp4")});
    window->resize(1080, 680);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->size() == QSize(1080, 680); }));
    // The focus, which decides here, is only had in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QApplication::processEvents();
    QScrollBar* bar = inspector()->cards()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // How far a notch over the cards' empty space scrolls them.
    bar->setValue(0);
    // The distance of a notch depends on the style and the desktop's settings, so it is measured
    // once here and serves as the yardstick for the controls below.
    wheelDown(inspector()->cards()->viewport());
    const int notch = bar->value();
    ASSERT_GT(notch, 0);
    LiveSlider* contrast = inspector()->adjustments()->contrast()->slider();
    QComboBox* quality = inspector()->encode()->quality();
    QComboBox* jobs = inspector()->encode()->jobs();
    const auto shown = [&](QWidget* control) {
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            return box->currentIndex();
        }
        // The cast picks QSlider's integer position; LiveSlider's own value() is a double, which
        // would not match the int returned for a combo box.
        return static_cast<QSlider*>(control)->value();
    };
    for (QWidget* control : QList<QWidget*>{contrast, quality, jobs}) {
        const char* name = control == contrast ? "contrast" : control == quality ? "quality" : "jobs";
        // From the top, one notch down passes the pointer over the control: the cards scroll, it stays.
        bar->setValue(0);
        // Moves the focus to the top-level window, so that no control starts its turn with the
        // focus left over from an earlier one.
        inspector()->window()->setFocus();
        const int before = shown(control);
        const EncodeSettings settings = model->exporter().settings();
        wheelDown(control);
        QApplication::processEvents();
        // The exact distance rules out two failures: a control that swallows the notch leaves the
        // bar at 0, and an event handled twice moves it by two notches.
        EXPECT_EQ(bar->value(), notch) << name << ": one notch scrolls once";
        EXPECT_EQ(shown(control), before) << name;
        EXPECT_FALSE(control->hasFocus()) << name << ": the wheel gave it the focus";
        // Comparing the settings as a whole also catches a change that the control's own index
        // would not show.
        EXPECT_EQ(model->exporter().settings(), settings) << name;
        EXPECT_DOUBLE_EQ(model->preview().liveGrade().contrast(), 1.0) << name;
    }

    // Clicked or tabbed to, the control is the user's target and takes the wheel; the cards stay put.
    for (QWidget* control : QList<QWidget*>{contrast, jobs}) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // From the middle the bar could move either way. At the bottom it would stay put even if
        // the notch reached it, and the check below would prove nothing.
        bar->setValue(bar->maximum() / 2);
        const int before = shown(control);
        wheelDown(control);
        QApplication::processEvents();
        EXPECT_NE(shown(control), before) << control->metaObject()->className();
        EXPECT_EQ(bar->value(), bar->maximum() / 2) << control->metaObject()->className();
    }
    // A notch down lowers the focused slider, and the change goes on to the live grade just as a
    // drag does.
    EXPECT_LT(model->preview().liveGrade().contrast(), 1.0);
}
