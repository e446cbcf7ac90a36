#include "Views/TrimEditorView.h"

#include "App/AppModelTestSupport.h"
#include "App/PreviewClock.h"
#include "App/TrimSession.h"
#include "Models/TimeFormatting.h"
#include "Views/TextLabel.h"
#include "Views/TrimTimeline.h"
#include "Views/VideoFrameView.h"
#include "ViewsTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using testsupport::waitUntil;
using namespace viewtest;

namespace {

// The editor in a window of its own, on a model whose players run faster than real time with no sound.
class TrimEditorViewTest : public AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(920, 620);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new TrimEditorView(*model);
        layout->addWidget(editor);
    }
    void TearDown() override {
        window.reset();
        AppModelTest::TearDown();
    }

    void open() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A clip of this length (320x180, 25 fps) added, probed and selected.
    void addClip(double seconds) {
        testsupport::ClipSpec spec;
        spec.seconds = seconds;
        addAndProbe({clip(QStringLiteral("clip%1.mp4").arg(seconds), spec)});
    }
    bool waitUntilTrimPlayable() {
        return waitUntil([&] {
            return model->trim().clock().isPlayable() && !model->trim().player().timeUpdatesSuppressed();
        });
    }
    // The trim player's position once its latest seek has landed.
    double landedPosition() {
        EXPECT_TRUE(waitUntil([&] { return !model->trim().player().timeUpdatesSuppressed(); }, 5000));
        return model->trim().player().position().value_or(-1);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    }
    ClipItem selected() const { return *model->selectedClip(); }
    // The timeline's x for a time of the selected clip, on its track's middle line.
    QPointF onTrack(double seconds) const {
        return {editor->timeline()->xForTime(seconds), editor->timeline()->trackRect().center().y()};
    }

    std::unique_ptr<QWidget> window;
    TrimEditorView* editor = nullptr;
};

TEST_F(TrimEditorViewTest, WithNoClipEverythingWaitsForOne) {
    open();
    EXPECT_EQ(editor->nameLabel()->text(), "No clip selected");
    EXPECT_EQ(editor->placeholderText()->text(), "Select a clip to set in and out points");
    EXPECT_FALSE(editor->playerView()->isVisible());
    for (QLabel* label : {editor->inLabel(), editor->outLabel(), editor->timeLabel()}) {
        EXPECT_EQ(label->text(), "—");
    }
    EXPECT_EQ(editor->timeline()->duration(), 0) << "the timeline draws nothing";
    EXPECT_FALSE(editor->timeline()->isTimelineEnabled());
    EXPECT_FALSE(editor->pointsRow()->isEnabled());
    EXPECT_FALSE(editor->playButton()->isEnabled());
    EXPECT_FALSE(editor->resetButton()->isVisible());
    EXPECT_FALSE(editor->keepLabel()->isVisible());
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    EXPECT_TRUE(model->trim().isVisible());

    // Keys do nothing without a clip.
    key(Qt::Key_I);
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    EXPECT_EQ(model->trim().clock().seconds(), 0);
    EXPECT_FALSE(model->trim().clock().isPlaying());
}

TEST_F(TrimEditorViewTest, OpensOnTheSelectedClipAndLetsGoOfItOnDone) {
    addClip(2);
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    EXPECT_EQ(editor->nameLabel()->text(), selected().name);
    EXPECT_TRUE(editor->playerView()->isVisible());
    EXPECT_FALSE(editor->placeholderText()->isVisible());
    EXPECT_TRUE(editor->playButton()->isEnabled());
    EXPECT_EQ(editor->inLabel()->text(), "0:00.0");
    EXPECT_EQ(editor->outLabel()->text(), "0:02.0");
    EXPECT_EQ(editor->timeLabel()->text(), "0:00.0 / 0:02.0");
    EXPECT_EQ(editor->timeline()->duration(), *selected().duration);

    // Space plays, the label follows the player, K pauses.
    key(Qt::Key_Space);
    EXPECT_TRUE(model->trim().clock().isPlaying());
    EXPECT_EQ(editor->playButton()->toolTip(), "Pause (Space or K)");
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().seconds() > 0.3; }, 5000));
    EXPECT_EQ(editor->timeline()->playhead(), model->trim().clock().seconds());
    key(Qt::Key_K);
    EXPECT_FALSE(model->trim().clock().isPlaying());
    EXPECT_FALSE(model->trim().player().isPlaying());
    EXPECT_EQ(editor->playButton()->toolTip(), "Play original (Space)");

    // Return is "Done": the window closes and the trim player lets go of the clip.
    key(Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(model->trim().isVisible());
    EXPECT_FALSE(model->trim().player().hasItem());
}

TEST_F(TrimEditorViewTest, HandleDragsHoldAtTheGapWhileButtonsAndKeysPush) {
    addClip(2);
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    TrimTimeline* timeline = editor->timeline();

    // Out handle dragged to 1 s, then the in handle dragged past it: held at the gap, with loose seeks.
    press(timeline, onTrack(selected().effectiveOutPoint()));
    drag(timeline, onTrack(1.0));
    release(timeline, onTrack(1.0));
    EXPECT_NEAR(*selected().outPoint, 1.0, 0.02);
    const double out = *selected().outPoint;
    press(timeline, onTrack(0));
    EXPECT_TRUE(model->trim().isScrubbing());
    drag(timeline, onTrack(1.5));
    EXPECT_NEAR(selected().inPoint, out - 0.12, 1e-9);
    EXPECT_EQ(*selected().outPoint, out) << "a drag does not push";
    release(timeline, onTrack(1.5));
    EXPECT_FALSE(model->trim().isScrubbing());
    EXPECT_EQ(editor->inLabel()->text(), TimeFormatting::clock(out - 0.12, true));
    EXPECT_TRUE(editor->keepLabel()->isVisible());
    EXPECT_EQ(editor->keepLabel()->text(), "Keep 0:00.1");
    EXPECT_TRUE(editor->resetButton()->isVisible());

    // Set In at 1.5 s pushes the out point; O at 0.3 s pulls the in point back.
    model->trim().setPlayhead(1.5);
    editor->setInButton()->click();
    EXPECT_EQ(selected().inPoint, 1.5);
    EXPECT_NEAR(*selected().outPoint, 1.62, 1e-9);
    model->trim().setPlayhead(0.3);
    key(Qt::Key_O);
    EXPECT_NEAR(*selected().outPoint, 0.3, 1e-9);
    EXPECT_NEAR(selected().inPoint, 0.18, 1e-9);
    // I at 0.9 s pushes the out point again.
    model->trim().setPlayhead(0.9);
    key(Qt::Key_I);
    EXPECT_NEAR(selected().inPoint, 0.9, 1e-9);
    EXPECT_NEAR(*selected().outPoint, 1.02, 1e-9);

    // Home and End go to the points; Reset gives the whole clip back and goes away.
    key(Qt::Key_End);
    EXPECT_NEAR(model->trim().clock().seconds(), 1.02, 1e-9);
    key(Qt::Key_Home);
    EXPECT_NEAR(model->trim().clock().seconds(), 0.9, 1e-9);
    editor->resetButton()->click();
    EXPECT_EQ(selected().inPoint, 0);
    EXPECT_FALSE(selected().outPoint.has_value());
    EXPECT_FALSE(selected().isTrimmed());
    EXPECT_FALSE(editor->resetButton()->isVisible());
    EXPECT_FALSE(editor->keepLabel()->isVisible());
    EXPECT_EQ(editor->outLabel()->text(), "0:02.0");
}

TEST_F(TrimEditorViewTest, APlayheadDragPastTheEndLandsOnTheDurationAndEndsWithAnExactSeek) {
    addClip(2);
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    TrimTimeline* timeline = editor->timeline();
    const double duration = *selected().duration;

    press(timeline, onTrack(0.5));
    drag(timeline, QPointF(timeline->width() + 40, 0));
    EXPECT_EQ(model->trim().clock().seconds(), duration);
    EXPECT_EQ(editor->timeLabel()->text(), "0:02.0 / 0:02.0");
    EXPECT_TRUE(model->trim().clock().isScrubbing());

    // Dragged back to a time between frames with loose seeks, then let go: the player lands on the frame
    // at or after it.
    const double between = 1.01;
    drag(timeline, onTrack(between));
    const double left = model->trim().clock().seconds();
    ASSERT_TRUE(waitUntil([&] { return !model->trim().player().timeUpdatesSuppressed(); }, 5000));
    release(timeline, onTrack(between));
    EXPECT_TRUE(model->trim().player().timeUpdatesSuppressed()) << "the release seeks once more";
    EXPECT_FALSE(model->trim().clock().isScrubbing());
    EXPECT_EQ(model->trim().clock().seconds(), left);
    EXPECT_NEAR(landedPosition(), std::ceil(left * 25 - 1e-3) / 25, 1e-3);
}

TEST_F(TrimEditorViewTest, FrameKeysStepWholeFramesOfTheProbedRate) {
    addClip(2);
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    ASSERT_EQ(selected().fps, 25);

    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_NEAR(model->trim().clock().seconds(), 0.12, 1e-9);
    const double third = landedPosition();
    EXPECT_NEAR(third, 0.12, 1e-3);
    key(Qt::Key_Left);
    EXPECT_NEAR(landedPosition(), 0.08, 1e-3);
    key(Qt::Key_Right);
    EXPECT_NEAR(landedPosition(), third, 1e-6) << "Left then Right is the same frame";

    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(landedPosition(), 1.12, 1e-3);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(model->trim().clock().seconds(), 0);

    // A step while playing pauses first.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().seconds() > 0.2; }, 5000));
    key(Qt::Key_Right);
    EXPECT_FALSE(model->trim().clock().isPlaying());
    EXPECT_FALSE(model->trim().player().isPlaying());
    const double stepped = model->trim().clock().seconds();
    EXPECT_NEAR(stepped * 25, std::round(stepped * 25), 1e-6) << "on a frame's own time";
    EXPECT_NEAR(landedPosition(), stepped, 1e-3);
}

// A machine whose player decodes no video, as with a codec it cannot play: ffprobe still reads the clip.
class UnplayableTrimEditorTest : public TrimEditorViewTest {
protected:
    UnplayableTrimEditorTest() { playerOptions.append(qMakePair(QByteArray("vid"), QByteArray("no"))); }
};

TEST_F(UnplayableTrimEditorTest, AClipThatCannotPlayStillGetsItsPointsFromTheProbedLength) {
    addClip(2);
    open();
    // The load has been answered (it says no) once the player is no longer busy with it.
    ASSERT_TRUE(waitUntil([&] { return !model->trim().player().timeUpdatesSuppressed(); }));
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(model->trim().clock().isPlayable());
    EXPECT_EQ(editor->placeholderText()->text(), "This format can’t be played here");
    EXPECT_FALSE(editor->playerView()->isVisible());
    EXPECT_FALSE(editor->playButton()->isEnabled());
    key(Qt::Key_Space);
    EXPECT_FALSE(model->trim().clock().isPlaying());

    ASSERT_TRUE(editor->timeline()->isTimelineEnabled());
    ASSERT_TRUE(editor->pointsRow()->isEnabled());
    press(editor->timeline(), onTrack(*selected().duration));
    release(editor->timeline(), onTrack(1.2));
    EXPECT_NEAR(*selected().outPoint, *selected().duration, 1e-9);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_O);
    EXPECT_NEAR(*selected().outPoint, *selected().duration - 1, 1e-9);
    EXPECT_EQ(editor->outLabel()->text(), TimeFormatting::clock(*selected().duration - 1, true));
}

TEST_F(TrimEditorViewTest, WhileConvertingNothingCanBeChanged) {
    addClip(1);
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    model->exporter().start();
    ASSERT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    EXPECT_FALSE(editor->playButton()->isEnabled());
    EXPECT_FALSE(editor->timeline()->isTimelineEnabled());
    EXPECT_FALSE(editor->pointsRow()->isEnabled());

    const ClipItem before = selected();
    const double seconds = model->trim().clock().seconds();
    press(editor->timeline(), onTrack(0.5));
    release(editor->timeline(), onTrack(0.5));
    for (int k : {Qt::Key_I, Qt::Key_O, Qt::Key_Right, Qt::Key_End, Qt::Key_Space, Qt::Key_Return}) {
        key(k);
    }
    EXPECT_EQ(selected().inPoint, before.inPoint);
    EXPECT_EQ(selected().outPoint, before.outPoint);
    EXPECT_EQ(model->trim().clock().seconds(), seconds);
    EXPECT_FALSE(model->trim().clock().isPlaying());
    EXPECT_TRUE(window->isVisible()) << "Return does not close the window during a run";
    model->exporter().cancel();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(editor->doneButton()->isEnabled());
}

} // namespace

// The picture itself needs OpenGL: the editor draws the trim player's frame, ungraded, fitted on black.
using GLTrimEditorView = TrimEditorViewTest;

TEST_F(GLTrimEditorView, ShowsTheOriginalPictureFittedOnBlack) {
    testsupport::ClipSpec bars;
    bars.videoSource = QStringLiteral("smptebars");
    addAndProbe({clip(QStringLiteral("bars.mp4"), bars)});
    open();
    ASSERT_TRUE(waitUntilTrimPlayable());
    auto* view = qobject_cast<VideoFrameView*>(editor->playerView());
    ASSERT_NE(view, nullptr);
    const auto centre = [&] {
        const QImage shown = view->grabFramebuffer();
        return shown.pixel(shown.width() / 2, shown.height() / 3);
    };
    // A bar of the test card, not the black of no frame yet.
    ASSERT_TRUE(waitUntil([&] {
        return std::max({qRed(centre()), qGreen(centre()), qBlue(centre())}) > 150;
    }));
    // The view is wider than 16:9, so black bars stand left and right of the frame.
    const QImage picture = view->grabFramebuffer();
    EXPECT_GT(double(view->width()) / view->height(), 16.0 / 9);
    EXPECT_EQ(picture.pixel(2, picture.height() / 2), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(picture.width() - 3, picture.height() / 2), qRgb(0, 0, 0));
}
