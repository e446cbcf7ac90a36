/*
 * Checks the preview pane from its time arithmetic up to the pixels it draws. Selecting a clip
 * makes the preview load it; the clock then becomes playable and the live view begins to count
 * presented frames, so tests wait for those two signs before they judge the picture. Grade changes
 * are set on liveGrade() and drawn by showLiveGrade(). Most tests share a fixture whose pane
 * exists before the first clip, while the two suites at the end build their own pane and skip
 * themselves where the display does not suit them. Several tests also save screenshots.
 */
#include "Views/PreviewPane.h"
#include "App/LookController.h"

#include "ViewsTestSupport.h"
#include "WindowTestSupport.h"

#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Models/TimeFormatting.h"
#include "Views/GradedPreviewView.h"
#include "Views/HistogramView.h"
#include "Views/LiveSlider.h"
#include "Views/PreviewPicture.h"
#include "Views/PreviewRenderer.h"
#include "Views/WatermarkPlacementView.h"

#include <QAction>
#include <QLabel>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

TEST(PreviewPaneTimes, TheScrubberRunsFromTheInPointAndTheLabelWaitsForALength) {
    ClipItem clip;
    clip.duration = 10;
    clip.inPoint = 2;
    clip.outPoint = 7.5;
    // Times count from the in point: 4.25 - 2 = 2.25. A position before it, such as 1, gives 0 and
    // not -1, and the length is 7.5 - 2 = 5.5.
    EXPECT_DOUBLE_EQ(PreviewPane::timelineSeconds(clip, 4.25), 2.25);
    EXPECT_DOUBLE_EQ(PreviewPane::timelineSeconds(clip, 1), 0);
    EXPECT_DOUBLE_EQ(PreviewPane::timelineLength(clip), 5.5);
    // The expected text is built with the same formatter that the application offers, so this
    // checks which times are shown and not how a time is written.
    EXPECT_EQ(PreviewPane::timeLabel(clip, 4.25),
              TimeFormatting::clock(2.25, true) + " / " + TimeFormatting::clock(5.5, true));

    // Three cases without a usable length get a dash: a duration that is not known, a duration of
    // zero, and no clip at all. The position of 3 is ignored in each of them.
    ClipItem unknown;
    EXPECT_EQ(PreviewPane::timeLabel(unknown, 3), QStringLiteral("\u2014"));
    unknown.duration = 0;
    EXPECT_EQ(PreviewPane::timeLabel(unknown, 3), QStringLiteral("\u2014"));
    EXPECT_EQ(PreviewPane::timeLabel(std::nullopt, 3), QStringLiteral("\u2014"));
    EXPECT_DOUBLE_EQ(PreviewPane::timelineSeconds(std::nullopt, 3), 0);
}

// The pane over a test model, made before any clip so that its live view is there for the first load.
class GLPreviewPane : public AppModelTest {
protected:
    // The base class comes first because the pane is built on its model.
    void SetUp() override {
        AppModelTest::SetUp();
        pane = std::make_unique<PreviewPane>(*model);
        pane->resize(720, 520);
        pane->show();
    }
    // Reverse order of SetUp(): the pane refers to the model and has to go before the base class
    // cleans up. If a test has already dropped the pane, reset() does nothing.
    void TearDown() override {
        pane.reset();
        AppModelTest::TearDown();
    }
    // Takes the last clip in the list as the one just added. It returns without waiting for the
    // player, so callers wait for isPlayable() themselves before they use the picture.
    void addAndSelect(const QString& path) {
        addAndProbe({path});
        model->selectClip(model->clips().last().id);
    }

    // Held by pointer so that it can be made after the model and dropped early, as the CPU test
    // does.
    std::unique_ptr<PreviewPane> pane;
};

TEST_F(GLPreviewPane, WithoutClipsAPlaceholderAndNoPlaybackBar) {
    // The placeholder is an optional text: it has a value while the pane has no picture to show
    // and is empty once there is one, which later tests rely on.
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("Add clips to see a preview"));
    EXPECT_FALSE(pane->playbackBar()->isVisible());
    EXPECT_EQ(pane->badgeText(), QString());
}

TEST_F(GLPreviewPane, AClipPlaysLiveGradedAndHoldingShowsTheOriginal) {
    addAndSelect(clip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlayable(); }));
    ASSERT_NE(pane->liveView(), nullptr);
    EXPECT_TRUE(pane->liveView()->isVisible());
    EXPECT_TRUE(pane->playbackBar()->isVisible());
    EXPECT_TRUE(pane->playButton()->isEnabled());
    EXPECT_EQ(pane->playButton()->toolTip(), QStringLiteral("Play"));
    // A playable clock does not yet mean that something has been drawn, so the badge is read after
    // the first presented frame.
    ASSERT_TRUE(waitUntil([&] { return pane->liveView()->presentedFrames() > 0; }));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Graded"));

    // Presses without releasing, since the comparison lasts as long as the button is held. Badge
    // and live view must agree both during the hold and after it.
    QTest::mousePress(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Original"));
    EXPECT_TRUE(pane->liveView()->compareOriginal());
    QTest::mouseRelease(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Graded"));
    EXPECT_FALSE(pane->liveView()->compareOriginal());

    pane->setFocus();
    QTest::keyClick(pane.get(), Qt::Key_Space);
    EXPECT_TRUE(model->preview().clock().isPlaying());
    // Playback is measured from the count at this moment, so that frames drawn while paused do not
    // pass for progress. From a count of 3, the wait needs at least 9.
    const auto frames = pane->liveView()->presentedFrames();
    EXPECT_TRUE(waitUntil([&] { return pane->liveView()->presentedFrames() > frames + 5; }, 5000));
    QTest::keyClick(pane.get(), Qt::Key_Space);
    EXPECT_FALSE(model->preview().clock().isPlaying());
}

// The live view takes the grade from the preview, not from the player: a slider move while paused draws
// the same frame again, graded anew.
TEST_F(GLPreviewPane, ASliderMoveRegradesTheFrameOnShowWhilePaused) {
    addAndSelect(clip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlayable(); }));
    ASSERT_NE(pane->liveView(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->liveView()->presentedFrames() > 0; }));
    // Gives the mean grey level of the live view's own framebuffer, read afresh at each call, so
    // it measures what was really drawn and not what the settings say.
    const auto brightness = [&] {
        const QImage frame = pane->liveView()->grabFramebuffer().convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        // Every fourth pixel in both directions is enough for a mean and costs about a sixteenth
        // of the reads.
        for (int y = 0; y < frame.height(); y += 4) {
            for (int x = 0; x < frame.width(); x += 4) {
                sum += qGray(frame.pixel(x, y));
            }
        }
        // The + 1 keeps the divisor above zero for an empty image. Both readings come from a view
        // of the same size, so it cancels out when they are compared.
        return sum / ((frame.height() / 4 + 1) * (frame.width() / 4 + 1));
    };
    const double before = brightness();
    ASSERT_FALSE(model->preview().clock().isPlaying());

    model->preview().liveGrade().setExposure(-2); // as the inspector's slider does
    model->preview().showLiveGrade();
    // The redraw may come after showLiveGrade() returns, so the level is polled. From 100 it has
    // to fall below 60, a drop well beyond small differences between two drawings of one frame.
    EXPECT_TRUE(waitUntil([&] { return brightness() < before * 0.6; }, 5000))
        << before << " to " << brightness();
}

TEST_F(GLPreviewPane, AnotherClipEndsTheComparisonEvenWhileHeld) {
    addAndProbe({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))});
    model->selectClip(model->clips().first().id);
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlayable(); }));
    // The button stays down while the selection changes, so the end of the comparison can come
    // from the new clip alone and not from a release.
    QTest::mousePress(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(pane->showingOriginal());
    model->selectClip(model->clips().last().id);
    EXPECT_FALSE(pane->showingOriginal());
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlayable(); }));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Graded"));
    // Ends the press begun on the first clip, so that no button is left down when the test is
    // over.
    QTest::mouseRelease(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
}

TEST_F(GLPreviewPane, AClipThatCannotPlayLiveShowsItsStillAndTheScrubberStillWorks) {
    // An image renamed as a video: ffmpeg reads a frame of it, mpv does not play it live.
    addAndSelect(png(QStringLiteral("frame.mp4"), 320, 180));
    // Waits for either outcome, a still or an error, so that a machine whose ffmpeg cannot read
    // the file reaches the skip below without using up the time limit.
    ASSERT_TRUE(
        waitUntil([&] { return model->preview().sourceStill().has_value() || model->errorMessage(); }));
    if (!model->preview().sourceStill()) {
        GTEST_SKIP() << "ffmpeg made no still of the picture";
    }
    // With no live frames the still takes the place of both the live view and the placeholder.
    // Play is disabled, and its tooltip names the scrubber as the way to see other frames.
    EXPECT_FALSE(pane->liveView()->isVisible());
    EXPECT_FALSE(pane->placeholderText());
    EXPECT_FALSE(pane->playButton()->isEnabled());
    EXPECT_EQ(pane->playButton()->toolTip(),
              QStringLiteral("This format can\u2019t be played live; scrub the timeline for stills"));
    // Comparing with the original works on stills as well and does not need the live view.
    QTest::mousePress(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Original"));
    QTest::mouseRelease(pane->picture(), Qt::LeftButton, {}, QPoint(40, 40));
}

// During a run the selection walks the list while the preview keeps the clip it showed: the time and the
// scrubber are that clip's, and the watermark, which the run exports as it was, no longer moves. The
// stand-in ffmpeg holds the first clip in the run for as long as the test looks.
TEST_F(GLPreviewPane, DuringARunTheReadoutsAreTheShownClipsAndTheWatermarkStaysPut) {
    addAndProbe({clip(QStringLiteral("long.mp4"), {.seconds = 4}), clip(QStringLiteral("short.mp4"))});
    // These are copies, so their ids remain at hand whatever the run does to the model's list.
    const ClipItem running = model->clips().first();
    const ClipItem shown = model->clips().last();
    model->look().setWatermark(QUrl::fromLocalFile(png(QStringLiteral("logo.png"), 64, 64)));
    ASSERT_TRUE(waitUntil([&] { return model->look().watermarkPreview().has_value(); }));
    model->selectClip(shown.id);
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlayable(); }));
    model->preview().setPosition(0.5);
    // With one job the run takes a single clip at a time, so the second clip is not started while
    // the first is held up.
    EncodeSettings one = model->exporter().settings();
    one.jobs = 1;
    model->exporter().setSettings(one);
    // The encoder is chosen with the real ffmpeg before the stand-in takes its place.
    model->exporter().showEncoderHint();
    ASSERT_TRUE(waitForEncoderHint(*model));
    QTemporaryDir tools;
    // The script is linked under the name "ffmpeg" in a directory that goes to the front of PATH,
    // so a lookup finds it first. The old PATH is kept behind it for the other tools.
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-hanging-ffmpeg.sh")),
                            tools.filePath(QStringLiteral("ffmpeg"))));
    testsupport::ScopedEnv path("PATH", QFile::encodeName(tools.path()) + ':' + qgetenv("PATH"));
    testsupport::ScopedEnv log("LOOMCUT_FAKE_LOG", QFile::encodeName(tools.filePath(QStringLiteral("log"))));

    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return model->selectedClipID() == running.id; }));
    ASSERT_TRUE(model->exporter().isConverting());
    ASSERT_TRUE(model->preview().shownClip());
    EXPECT_EQ(model->preview().shownClip()->id, shown.id);
    // The two clips differ in length to tell them apart: the shown one gives 0.5 of 1 second,
    // whereas the readout of the running one would end in 4.
    EXPECT_EQ(pane->timeText(), TimeFormatting::clock(0.5, true) + " / " + TimeFormatting::clock(1, true));
    EXPECT_DOUBLE_EQ(pane->scrubber()->maximumValue(), 1.0);

    const WatermarkSettings placed = model->look().watermark();
    // The press has to land on the watermark, so it aims at the centre of the placed rectangle, in
    // the overlay's own coordinates. The drag then moves 40 right and 20 down in four steps, which
    // would shift the watermark if it were free to move.
    const QPoint middle = pane->overlay()->placedRect().center().toPoint();
    QTest::mousePress(pane->overlay(), Qt::LeftButton, {}, middle);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(pane->overlay(), middle + QPoint(step * 10, step * 5));
    }
    QTest::mouseRelease(pane->overlay(), Qt::LeftButton, {}, middle + QPoint(40, 20));
    EXPECT_EQ(model->look().watermark(), placed);
    // Goes past the overlay to the model directly. The settings still hold, so the lock lies in
    // the model too and not just in the mouse handling.
    model->look().updateWatermarkLayout(0.1, 0.1);
    EXPECT_EQ(model->look().watermark(), placed);

    // The held clip would keep the run going, so it is cancelled. The wait must come before the
    // end of the test, where the environment changes and the directory with the script go away.
    model->exporter().cancel();
    ASSERT_TRUE(waitForRunEnd());
}

// The badge stays on the picture but off the watermark and the reach of its handles, wherever the user puts
// it: a watermark in the top left sends the badge to the next clear corner.
TEST_F(GLPreviewPane, TheBadgeKeepsOffTheWatermarkAndItsHandles) {
    addAndSelect(clip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0; }));
    model->look().setWatermark(QUrl::fromLocalFile(png(QStringLiteral("logo.png"), 64, 64)));
    ASSERT_TRUE(waitUntil([&] { return model->look().watermarkPreview().has_value(); }));
    QLabel* badge = nullptr;
    // Finds the badge by its text, so this has to run while the pane shows the graded picture. If
    // several labels matched, the last would be taken.
    for (auto* label : pane->pictureArea()->findChildren<QLabel*>()) {
        badge = label->text() == QStringLiteral("Graded") ? label : badge;
    }
    ASSERT_NE(badge, nullptr);
    const struct {
        double x, y;
        bool topLeft; // the badge keeps its usual place
    } placements[] = {{0, 0, false}, {0.02, 0.03, false}, {0.8, 0, true}, {0, 0.7, true}, {0.4, 0.4, true}};
    // The second entry lies near the corner without touching it and still drives the badge away.
    // The last three leave the top left clear, so the badge stays.
    for (const auto& at : placements) {
        model->look().updateWatermarkLayout(at.x, at.y, 0.25);
        // Lets the pane move the badge before its geometry is read.
        QApplication::processEvents();
        const QRect picture = pane->pictureArea()->pictureRect();
        const auto occupied = pane->overlay()->occupiedRect();
        ASSERT_TRUE(occupied);
        // The occupied rectangle is in overlay coordinates and the badge's geometry in those of
        // the picture area, so the overlay's position is added. toAlignedRect() rounds outwards,
        // so a partly covered pixel counts as occupied.
        const QRect watermark = occupied->translated(pane->overlay()->pos()).toAlignedRect();
        const std::string where = std::to_string(at.x) + "," + std::to_string(at.y);
        EXPECT_TRUE(picture.contains(badge->geometry())) << where;
        EXPECT_FALSE(badge->geometry().intersects(watermark)) << where;
        // Compares two truth values, which checks both directions: the badge must stand in its
        // usual corner when that is clear and must have left it when it is not.
        EXPECT_EQ(badge->pos() ==
                      picture.topLeft() + QPoint(PreviewPicture::badgeInset, PreviewPicture::badgeInset),
                  at.topLeft)
            << where;
        if (at.x == 0 && at.y == 0) {
            screenshotsInBothPalettes(pane.get(), QStringLiteral("preview-badge-beside-watermark"));
        }
    }

    // With no corner clear, the badge covers as little of the watermark as it can.
    const QRect wide(0, 0, 400, 200);
    // The watermark covers rows 0 to 149 of 200, so a badge at the bottom overlaps it least.
    // bottom() of the picture is 199, its last row, and the badge ends badgeInset rows above that.
    const QRect spot = PreviewPicture::badgeSpot(wide, QSize(60, 20), QRect(0, 0, 400, 150));
    EXPECT_EQ(spot.bottom(), wide.bottom() - PreviewPicture::badgeInset);
}

// A portrait clip stands between black bars: the badge sits in the picture's corner, not on a bar. The
// split command splits the picture; the divider follows a drag and holding elsewhere still shows the whole
// original.
TEST_F(GLPreviewPane, TheSplitFollowsItsDividerAndTheBadgeSitsOnThePicture) {
    testsupport::ClipSpec spec;
    spec.width = 180;
    spec.height = 320;
    addAndSelect(clip(QStringLiteral("portrait.mp4"), spec));
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0; }));
    PreviewPicture* area = pane->pictureArea();
    // Waits until the clip's shape has reached the layout. At 180 by 320 a picture 400 high is
    // just 225 wide, well under half of a pane 720 wide.
    ASSERT_TRUE(waitUntil([&] { return area->pictureRect().width() < area->contentRect().width() / 2; }));
    const QRect picture = area->pictureRect();
    QWidget* badge = nullptr;
    for (auto* label : area->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Graded")) {
            badge = label;
        }
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(picture.contains(badge->geometry())) << "the badge lies on the picture";

    // Key S anywhere in the pane's window (whether the window is active is up to the display's manager).
    EXPECT_EQ(pane->splitAction()->shortcut(), QKeySequence(Qt::Key_S));
    EXPECT_TRUE(pane->actions().contains(pane->splitAction()));
    // Triggers the action instead of sending the key, so the result does not depend on which
    // window is active. The divider starts in the middle, at 0.5.
    pane->splitAction()->trigger();
    ASSERT_TRUE(pane->isSplit());
    EXPECT_TRUE(pane->splitButton()->isChecked());
    EXPECT_EQ(pane->liveView()->split(), std::optional<double>(0.5));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Original | Graded"));

    const int y = picture.center().y() + 40;
    for (const double share : {0.25, 0.75}) {
        // Read again in each pass, because the drag before it has moved the divider.
        const int from = *area->dividerX();
        const QPoint to(picture.left() + int(share * picture.width()), y);
        // Pressing three pixels beside the line shows that the divider can be grabbed without
        // hitting it exactly.
        viewtest::press(area, QPoint(from + 3, y));
        viewtest::drag(area, to);
        viewtest::release(area, to);
        // The target is rounded to a whole pixel, hence the tolerance: in a picture 200 wide one
        // pixel is 0.005 of the width. The pane and the live view must both report the new share.
        EXPECT_NEAR(pane->splitShare(), share, 0.01);
        ASSERT_TRUE(pane->liveView()->split());
        EXPECT_NEAR(*pane->liveView()->split(), share, 0.01);
        EXPECT_FALSE(pane->showingOriginal()) << "dragging the divider is no comparison";
    }
    // The divider now stands at 0.75, so a press ten pixels from the left edge is far from it and
    // counts as holding for the original.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(picture.left() + 10, y));
    EXPECT_TRUE(pane->showingOriginal());
    EXPECT_FALSE(pane->liveView()->split()) << "held, the whole picture is the original";
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Original"));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(picture.left() + 10, y));
    EXPECT_TRUE(pane->liveView()->split());
    // The button switches off what the action switched on, so both work on the same state.
    pane->splitButton()->click();
    EXPECT_FALSE(pane->isSplit());
    EXPECT_FALSE(pane->liveView()->split());
}

// Check Export puts the export's own frame left of the divider and says how far the preview is from it:
// nothing for an ungraded clip, a visible amount for a warm white balance, which the preview and the
// export compute differently.
TEST_F(GLPreviewPane, CheckExportShowsTheExportsFrameBesideThePreviewWithTheDifference) {
    testsupport::ClipSpec spec;
    // The gradient hardly moves, so the exported frame and the one on show hold the same picture,
    // and a difference between them comes from how the colours are computed.
    spec.videoSource = QStringLiteral("gradients=speed=0.00001:c0=0x203050:c1=0xd0a070:c2=0x406030");
    spec.width = 640;
    spec.height = 360;
    addAndSelect(clip(QStringLiteral("smooth.mp4"), spec));
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0; }));
    ASSERT_TRUE(pane->checkExportButton()->isEnabled());
    pane->checkExportButton()->click();
    // These words mark a finished comparison. proofDifference() is dereferenced further down, so
    // the test must not get there before the result exists.
    ASSERT_TRUE(
        waitUntil([&] { return pane->proofText().contains(QStringLiteral("mean difference")); }, 20000));
    EXPECT_TRUE(pane->liveView()->split()) << "the proof is shown in the split";
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Export | Preview"));
    const double neutral = pane->proofDifference()->mean;
    EXPECT_LT(neutral, 1.0) << pane->proofText().toStdString();

    model->preview().liveGrade().setTemperature(120);
    model->preview().showLiveGrade();
    // The proof belongs to the grade it was made with, so it goes as soon as the grade changes and
    // has to be asked for again. This is read without waiting.
    EXPECT_EQ(pane->proofText(), QString()) << "a grade change drops the proof";
    EXPECT_FALSE(pane->liveView()->split());
    pane->checkExportAction()->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return pane->proofText().contains(QStringLiteral("mean difference")); }, 20000));
    const double warm = pane->proofDifference()->mean;
    std::printf("%s\n", qPrintable(pane->proofText()));
    // Compares the two results with each other instead of with a fixed number, so it holds however
    // large the warm difference turns out to be.
    EXPECT_GT(warm, neutral);

    // In a pane as narrow as the smallest window gives it, the text is whole (wrapped) and inside the pane.
    QLabel* proof = nullptr;
    for (auto* label : pane->findChildren<QLabel*>()) {
        proof = label->text() == pane->proofText() ? label : proof;
    }
    ASSERT_NE(proof, nullptr);
    pane->resize(440, 520);
    ASSERT_TRUE(waitUntil([&] { return pane->width() == 440; }, 2000)) << pane->width();
    QApplication::processEvents();
    // The label may sit inside other widgets, so its corner is mapped into the pane's coordinates
    // before the two rectangles are compared.
    const QRect inPane(proof->mapTo(pane.get(), QPoint(0, 0)), proof->size());
    EXPECT_TRUE(pane->rect().contains(inPane));
    // Measures the room the text needs when wrapped at the label's present width, with a height of
    // 1000 as ample space. If the label were smaller than this, part of the text would be cut off.
    const QRect needed = proof->fontMetrics().boundingRect(QRect(0, 0, proof->contentsRect().width(), 1000),
                                                           Qt::TextWordWrap, proof->text());
    EXPECT_LE(needed.width(), proof->contentsRect().width());
    EXPECT_LE(needed.height(), proof->contentsRect().height());
    for (QPushButton* button : {pane->checkExportButton(), pane->splitButton()}) {
        EXPECT_TRUE(pane->rect().contains(QRect(button->mapTo(pane.get(), QPoint(0, 0)), button->size())));
    }
    screenshotsInBothPalettes(pane.get(), QStringLiteral("preview-check-export-narrow"));
    pane->resize(900, 620);
    // The condition stays false, so this simply waits out its limit of 300 while the resized pane
    // settles before the screenshot. A later pair of tests does the same.
    waitUntil([] { return false; }, 300);
    screenshotsInBothPalettes(pane.get(), QStringLiteral("preview-check-export"));
}

// The picture the README shows: a graded clip with a LUT and a watermark, in the pane's own window.
TEST_F(GLPreviewPane, PictureOfAGradedClipWithAWatermark) {
    testsupport::ClipSpec spec;
    spec.videoSource = QStringLiteral("testsrc2");
    spec.width = 1280;
    spec.height = 720;
    addAndSelect(clip(QStringLiteral("bars.mp4"), spec));
    model->look().setLUT(
        QUrl::fromLocalFile(testsupport::testdataPath("luts/colour_foundry_colour_correct_4.cube")));
    model->look().setWatermark(QUrl::fromLocalFile(
        file(QStringLiteral("badge.svg"),
             "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='80'>"
             "<rect x='2' y='2' width='196' height='76' rx='18' fill='#ffffff' fill-opacity='0.85'/>"
             "<circle cx='40' cy='40' r='22' fill='#e8833a'/>"
             "<rect x='76' y='26' width='100' height='10' rx='5' fill='#333'/>"
             "<rect x='76' y='46' width='70' height='8' rx='4' fill='#777'/></svg>")));
    // Several values may be set before one showLiveGrade() draws them together.
    model->preview().liveGrade().setExposure(0.2);
    model->preview().liveGrade().setSaturation(1.25);
    model->preview().liveGrade().setTemperature(40);
    model->preview().showLiveGrade();
    pane->resize(900, 620);
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0; }));
    // The watermark's picture becomes available on its own schedule, apart from the clip's frames.
    // Without this wait the screenshot could be taken before it is there.
    ASSERT_TRUE(waitUntil([&] { return model->look().watermarkPreview().has_value(); }));
    EXPECT_EQ(pane->badgeText(), QStringLiteral("Graded"));
    waitUntil([] { return false; }, 300);
    screenshot(pane.get(), QStringLiteral("preview-pane"));
}

// A smooth picture split at 40 %, graded warm and bright enough to clip, with its histogram.
TEST_F(GLPreviewPane, PictureOfTheSplitAndTheHistogram) {
    testsupport::ClipSpec spec;
    spec.videoSource = QStringLiteral("gradients=speed=0.00001:c0=0x203050:c1=0xd0a070:c2=0x406030");
    spec.width = 1280;
    spec.height = 720;
    addAndSelect(clip(QStringLiteral("smooth.mp4"), spec));
    model->preview().liveGrade().setExposure(0.6);
    model->preview().liveGrade().setContrast(1.2);
    model->preview().liveGrade().setTemperature(60);
    model->preview().showLiveGrade();
    pane->resize(900, 620);
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0; }));
    // setChecked(true) asks for a definite state, where trigger() would flip whatever state the
    // pane is in.
    pane->splitAction()->setChecked(true);
    pane->histogramAction()->setChecked(true);
    pane->setSplitShare(0.4);
    // Having a histogram is not enough, as it could still describe the picture before the grade.
    // Clipped highlights show that the brighter grade has reached it.
    ASSERT_TRUE(waitUntil([&] {
        const auto& histogram = pane->histogramView()->histogram();
        return histogram && histogram->clipsHighlights();
    }));
    waitUntil([] { return false; }, 300);
    screenshotsInBothPalettes(pane.get(), QStringLiteral("preview-split-histogram"));
}

// The picture of the pane playing on the CPU path: a graded clip with a LUT, mid-play.
TEST_F(GLPreviewPane, PictureOfAClipPlayingGradedOnTheCPU) {
    // The player takes one view: the fixture's goes first.
    pane.reset();
    // The variable is set just around the construction of the pane, which picks its path then.
    // Removing it at once keeps the choice from spreading to panes made later in the same process,
    // and the check on path() confirms that it took effect.
    qputenv("LOOMCUT_PREVIEW_PATH", "cpu");
    // A local object, so it is destroyed before the fixture's TearDown() and the model outlives
    // it.
    PreviewPane cpuPane(*model);
    qunsetenv("LOOMCUT_PREVIEW_PATH");
    cpuPane.resize(900, 620);
    cpuPane.show();
    ASSERT_NE(cpuPane.liveView(), nullptr);
    ASSERT_EQ(cpuPane.liveView()->path(), PreviewRenderer::Path::cpu);
    testsupport::ClipSpec spec;
    spec.videoSource = QStringLiteral("testsrc2");
    spec.width = 1280;
    spec.height = 720;
    // Long enough for the clip to be still running after the twenty further frames awaited below,
    // so that the screenshots show it in mid-play.
    spec.seconds = 8;
    addAndSelect(clip(QStringLiteral("bars.mp4"), spec));
    model->look().setLUT(
        QUrl::fromLocalFile(testsupport::testdataPath("luts/colour_foundry_colour_correct_4.cube")));
    model->preview().liveGrade().setExposure(0.2);
    model->preview().liveGrade().setContrast(1.15);
    model->preview().liveGrade().setTemperature(35);
    model->preview().showLiveGrade();
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && cpuPane.liveView()->presentedFrames() > 0; }));
    model->preview().startPlayback();
    const auto frames = cpuPane.liveView()->shownFrames();
    ASSERT_TRUE(waitUntil([&] { return cpuPane.liveView()->shownFrames() > frames + 20; }, 10000));
    EXPECT_EQ(cpuPane.badgeText(), QStringLiteral("Graded"));
    screenshotsInBothPalettes(&cpuPane, QStringLiteral("preview-pane-playing-on-the-cpu"));
    model->preview().pausePlayback(true);
}

} // namespace

namespace {

// The offscreen platform shows no frames: the pane stays on stills, also for a clip that plays.
using PreviewPaneWithoutOpenGL = AppModelTest;

TEST_F(PreviewPaneWithoutOpenGL, ShowsStillsForAClipThatPlays) {
    // The test is about a platform that cannot show frames, so it has nothing to check on one that
    // can.
    if (VideoFrameView::canShowFrames()) {
        GTEST_SKIP() << "this platform shows frames";
    }
    PreviewPane pane(*model);
    pane.resize(720, 520);
    pane.show();
    EXPECT_EQ(pane.liveView(), nullptr);
    addAndProbe({clip(QStringLiteral("a.mp4"))});
    model->selectClip(model->clips().first().id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().gradedStill().has_value(); }));
    // The clip itself is playable elsewhere; here the clock stays unplayable while a graded still
    // arrives, which shows that the still does not depend on the live player.
    EXPECT_FALSE(model->preview().clock().isPlayable());
    EXPECT_FALSE(pane.placeholderText());
    EXPECT_EQ(pane.badgeText(), QStringLiteral("Graded"));
}

} // namespace

namespace {

// On an X display without any GL (run so by CMakeLists.txt) the pane plays the clip graded on the CPU
// instead of falling back to stills.
using PreviewPaneWithoutAnyGL = AppModelTest;

TEST_F(PreviewPaneWithoutAnyGL, PlaysTheClipGradedOnTheCPU) {
    // Both conditions are needed: no OpenGL, but a display that can show frames. With GL the pane
    // would have another path to choose, and without frames it would have no live view.
    if (VideoFrameView::openGLAvailable() || !VideoFrameView::canShowFrames()) {
        GTEST_SKIP() << "needs an X display without GL";
    }
    PreviewPane pane(*model);
    pane.resize(720, 520);
    pane.show();
    ASSERT_NE(pane.liveView(), nullptr);
    EXPECT_EQ(pane.liveView()->path(), PreviewRenderer::Path::cpu);
    testsupport::ClipSpec spec;
    // A flat grey of 0x60, or 96 in each channel, so the picture is the same at each point and a
    // single pixel can speak for it.
    spec.videoSource = QStringLiteral("color=c=0x606060");
    addAndProbe({clip(QStringLiteral("grey.mp4"), spec)});
    model->selectClip(model->clips().first().id);
    // waitUntil needs no qualifier because the unnamed namespaces of one source file are the same
    // namespace, so the using-declaration near the top holds here too.
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().clock().isPlayable() && pane.liveView()->presentedFrames() > 0; }));
    const auto centre = [&] {
        const QImage shown = pane.liveView()->grabFramebuffer();
        // A view that has drawn nothing yet may give a null image. It counts as black, so the
        // polling below goes on instead of reading a pixel that is not there.
        return shown.isNull() ? QRgb(0) : shown.pixel(shown.width() / 2, shown.height() / 2);
    };
    // The limit of 80 lies below the expected 96, which leaves room for rounding in the colour
    // conversion while still telling the grey from black.
    ASSERT_TRUE(waitUntil([&] { return qGreen(centre()) > 80; })) << std::hex << centre();
    const int before = qGreen(centre());
    model->preview().liveGrade().setExposure(1);
    model->preview().showLiveGrade();
    // One step of exposure doubles the value: 96 becomes 192, within 2 for rounding. The cap of
    // 255 covers a start value above 127. The pixel is read once, without polling, so the new
    // grade has to be visible straight after showLiveGrade().
    EXPECT_NEAR(qGreen(centre()), std::min(255, before * 2), 2);
    // Counted after the regrade, so that its redraw is not taken for playback.
    const auto frames = pane.liveView()->presentedFrames();
    model->preview().startPlayback();
    EXPECT_TRUE(waitUntil([&] { return pane.liveView()->presentedFrames() > frames + 5; }, 5000));
    model->preview().pausePlayback(true);
}

} // namespace
