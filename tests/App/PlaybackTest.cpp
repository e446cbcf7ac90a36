/*
 * Runs the preview against a real player and checks playback within the trim window, scrubbing,
 * remembered playheads, play-all and look changes made while playing. Three time scales meet here:
 * setPosition takes seconds from the in point, the clock and the player report seconds in the
 * file, and previewFraction is the file time divided by the whole duration. Loads and seeks finish
 * later than the calls that start them, so the tests wait until the clip is playable before
 * relying on the player, and read the clock at once where it must follow a call directly.
 */
#include "App/LookController.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "PreviewTestSupport.h"

#include <QSignalSpy>

#include <functional>
#include <vector>

using testsupport::waitUntil;

using Playback = PreviewModelTest;

TEST_F(Playback, ATrimmedClipPlaysInsideItsWindowAndStopsAtTheOutPoint) {
    addAndProbe({clipOf("a.mp4", 3)});
    // The probed length is kept because the encoded file need not last exactly 3 s; the stored
    // fraction further down is compared against this value. A missing duration becomes 0 and fails
    // the next check.
    const double duration = clipAt(0).duration.value_or(0);
    ASSERT_NEAR(duration, 3, 0.05);
    model->trim().setInPoint(1);
    model->trim().setOutPoint(2);
    ASSERT_TRUE(waitUntilPlayable());

    // Pressed with the playhead at the in point: a precise seek there first.
    model->preview().setPosition(0);
    EXPECT_EQ(model->preview().clock().seconds(), 1);
    // Connected after setPosition, so the list holds only what playback itself puts on the clock,
    // not the jump to the in point.
    std::vector<double> shown;
    QObject::connect(&model->preview().clock(), &PreviewClock::secondsChanged,
                     [&](double s) { shown.push_back(s); });
    model->preview().startPlayback();
    EXPECT_TRUE(model->preview().clock().isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !model->preview().clock().isPlaying(); }, 5000)) << "stops by itself";

    // Compared exactly: the clock ends on the out point itself, not on whichever time report
    // happened to come last.
    EXPECT_EQ(model->preview().clock().seconds(), 2);
    // The fraction counts the whole file, not the window: the end of a 1 to 2 s window in a 3 s
    // clip is about 0.667, not 1.
    EXPECT_NEAR(clipAt(0).previewFraction, 2 / duration, 1e-12);
    ASSERT_GE(shown.size(), 10u) << "time reports moved the playhead";
    // The margin of 1e-9 covers floating-point rounding only; a report one frame past the window
    // would miss it by far.
    for (const double s : shown) {
        EXPECT_GE(s, 1 - 1e-9);
        EXPECT_LE(s, 2 + 1e-9);
    }
    // The clock is at the out point as soon as playback stops, but the player's picture may still
    // be on its way, so its position is read only when time updates are no longer suppressed.
    ASSERT_TRUE(waitUntil([&] { return !model->preview().player().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->preview().player().position().value_or(-1), 2, 0.05)
        << "the picture is the out point's";

    // Pressed at the end of the window, playback starts again from the in point.
    model->preview().setPosition(0.97);
    // 0.97 into the window is 1.97 s in the file, 0.03 s short of the out point and less than one
    // frame at 25 fps (0.04 s). That counts as the end, so the clock goes back to 1.
    model->preview().startPlayback();
    EXPECT_EQ(model->preview().clock().seconds(), 1);
    EXPECT_TRUE(model->preview().clock().isPlaying());
    model->preview().pausePlayback(true);
    EXPECT_FALSE(model->preview().clock().isPlaying());
    EXPECT_FALSE(model->preview().player().isPlaying());
}

TEST_F(Playback, ScrubbingPausesStaysInTheWindowAndStoresThePlayheadOnceAtRelease) {
    addAndProbe({clipOf("a.mp4", 3)});
    model->trim().setInPoint(1);
    model->trim().setOutPoint(2.5);
    ASSERT_TRUE(waitUntilPlayable());
    model->preview().setPosition(0.2);
    model->preview().startPlayback();
    ASSERT_TRUE(model->preview().clock().isPlaying());

    model->preview().beginScrubbing();
    EXPECT_FALSE(model->preview().clock().isPlaying());
    EXPECT_FALSE(model->preview().player().isPlaying());
    EXPECT_TRUE(model->preview().clock().isScrubbing());
    // Read after beginScrubbing, so whatever the pause stored is already included and later
    // differences can come only from the drag.
    const double stored = clipAt(0).previewFraction;
    model->preview().setPosition(0.5);
    EXPECT_EQ(model->preview().clock().seconds(), 1.5);
    // 7 would be 8 s in the file and -1 would be 0 s; both lie outside the window of 1 to 2.5 s
    // and are held at the nearer end.
    model->preview().setPosition(7);
    EXPECT_EQ(model->preview().clock().seconds(), 2.5) << "held at the out point";
    model->preview().setPosition(-1);
    EXPECT_EQ(model->preview().clock().seconds(), 1) << "held at the in point";
    // The last place before release, 1 + 1.1 = 2.1 s in the file, is the one endScrubbing has to
    // store: 2.1 of 3 s, a fraction of about 0.7.
    model->preview().setPosition(1.1);
    EXPECT_EQ(clipAt(0).previewFraction, stored) << "nothing stored during the drag";

    model->preview().endScrubbing();
    EXPECT_FALSE(model->preview().clock().isScrubbing());
    EXPECT_NEAR(clipAt(0).previewFraction, 2.1 / *clipAt(0).duration, 1e-12);
    ASSERT_TRUE(waitUntil([&] { return !model->preview().player().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->preview().player().position().value_or(-1), 2.1, 0.045);
    EXPECT_FALSE(model->preview().clock().isPlaying()) << "a drag does not resume playback";
}

TEST_F(Playback, ANewlySelectedClipOpensAtItsOwnRememberedPlayhead) {
    addAndProbe({clipOf("a.mp4", 2), clipOf("b.mp4", 2)});
    ASSERT_TRUE(waitUntilPlayable());
    model->preview().setPosition(1.0);
    EXPECT_NEAR(clipAt(0).previewFraction, 0.5, 1e-12);

    model->selectClip(idAt(1));
    // A clip that has not been opened before starts at 20 % of its length, 0.4 s of 2 s, although
    // the clip being left stands at 1.0 s.
    EXPECT_NEAR(model->preview().clock().seconds(), 0.4, 1e-9) << "its own 20 %, not the other clip's time";
    ASSERT_TRUE(waitUntilPlayable());
    EXPECT_NEAR(model->preview().player().position().value_or(-1), 0.4, 0.045);

    // Playing and then leaving: the clip keeps the place it had reached.
    model->preview().startPlayback();
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().seconds() > 0.8; }, 5000));
    model->selectClip(idAt(0));
    // Multiplying by the 2 s length turns the fraction back into seconds. The upper bound of 1.4
    // leaves 0.6 s between the clock passing 0.8 and the selection change.
    const double reached = clipAt(1).previewFraction * 2;
    EXPECT_GT(reached, 0.8);
    EXPECT_LT(reached, 1.4);
    EXPECT_NEAR(model->preview().clock().seconds(), 1.0, 1e-9);

    model->selectClip(idAt(1));
    EXPECT_NEAR(model->preview().clock().seconds(), reached, 1e-9);
}

TEST_F(Playback, AClipOfUnknownLengthStopsAtTheFirstReport) {
    // Listed without a probe: its out point is 0 until its length is known.
    ClipItem unprobed(QUrl::fromLocalFile(clipOf("a.mp4", 2)));
    model->setClips({unprobed});
    model->selectClip(unprobed.id);
    ASSERT_TRUE(waitUntilPlayable());
    // The file itself can be played, but with an out point of 0 the first time report is already
    // at or past the end, so the clock stops and is held at 0.
    model->preview().startPlayback();
    ASSERT_TRUE(waitUntil([&] { return !model->preview().clock().isPlaying(); }, 5000));
    EXPECT_EQ(model->preview().clock().seconds(), 0);
}

// --- Play-all ------------------------------------------------------------------------------------------

TEST_F(Playback, PlayAllSkipsAClipThatCannotPlayAndEndsAtTheLastOutPoint) {
    // The clip without a picture stands in the middle, so the sequence has to step over it to
    // reach the last one.
    addAndProbe({clipOf("a.mp4", 1), audioOnly("tone.mp4"), clipOf("c.mp4", 1)});
    ASSERT_TRUE(waitUntilPlayable());
    model->selectClip(idAt(2));
    model->preview().setPosition(0.5); // remembered before the sequence, overwritten by it
    model->selectClip(idAt(0));
    ASSERT_TRUE(waitUntilPlayable());

    std::vector<QUuid> played;
    // Notes the selection each time the clock starts: a clip started twice would appear twice, and
    // a skipped one not at all.
    QObject::connect(&model->preview().clock(), &PreviewClock::isPlayingChanged, [&](bool playing) {
        if (playing) {
            played.push_back(*model->selectedClipID());
        }
    });
    // An unchanged load id after startPlayAll proves that the clip already loaded was used without
    // another load.
    const QUuid loaded = model->preview().player().loadID();
    model->preview().startPlayAll();
    EXPECT_TRUE(model->preview().isPlayingAll());
    EXPECT_TRUE(model->preview().clock().isPlaying())
        << "the first clip is selected and loaded: it starts at once";
    EXPECT_EQ(model->preview().player().loadID(), loaded);

    ASSERT_TRUE(waitUntil([&] { return !model->preview().isPlayingAll(); }, 15000));
    EXPECT_EQ(played, (std::vector<QUuid>{idAt(0), idAt(2)})) << "each clip once, the tone skipped";
    EXPECT_EQ(model->selectedClipID(), idAt(2));
    EXPECT_FALSE(model->preview().clock().isPlaying());
    // An untrimmed clip ends at its full length, which makes the stored fraction exactly 1 and
    // replaces the 0.5 s set before the sequence.
    EXPECT_EQ(model->preview().clock().seconds(), clipAt(2).effectiveOutPoint());
    EXPECT_EQ(clipAt(2).previewFraction, 1);
    EXPECT_GT(clipAt(0).previewFraction, 0.9);
}

TEST_F(Playback, PlayAllEndsWhenTheUserSelectsOrPauses) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    model->selectClip(idAt(1));
    ASSERT_TRUE(waitUntilPlayable());

    // Started from another selection: the first clip is loaded and played from its in point.
    model->preview().startPlayAll();
    EXPECT_EQ(model->selectedClipID(), idAt(0));
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlaying(); }, 5000));
    model->selectClip(idAt(1));
    EXPECT_FALSE(model->preview().isPlayingAll());
    ASSERT_TRUE(waitUntilPlayable());
    // The condition never holds, so this just lets 100 ms pass, time in which a start left over
    // from play-all would show.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(model->preview().clock().isPlaying()) << "a clip selected by hand waits to be played";

    model->preview().startPlayAll();
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().isPlaying(); }, 5000));
    model->preview().pausePlayback(true);
    EXPECT_FALSE(model->preview().isPlayingAll());
    // 1.5 s is longer than the 1 s clip, so a sequence still running would have moved to the
    // second clip by now.
    testsupport::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(model->selectedClipID(), idAt(0)) << "nothing advanced after the pause";
    EXPECT_FALSE(model->preview().clock().isPlaying());
}

// A look chosen while the clip plays, by a drop or the chooser, changes the picture only: playback goes on
// from where it was.
TEST_F(Playback, ALUTOrWatermarkChosenWhilePlayingKeepsItPlayingWhereItWas) {
    // 6 s leaves room for the four changes and their waits before the clip reaches its end, which
    // would stop playback by itself.
    addAndProbe({clipOf("a.mp4", 6)});
    ASSERT_TRUE(waitUntilPlayable());
    const QString lut =
        file("warm.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 0.9 0\n1 0.95 0\n0 0 0.85\n1 0 0.8\n"
                          "0 0.9 0.85\n1 0.95 0.85\n");
    const QString logo = png("logo.png", 64, 64);
    // Prepared for the chooseLUT step; the two drops pass their files straight to addURLs.
    chooser.answers = {urlsOf({lut})};
    model->preview().startPlayback();
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().seconds() > 0.5; }, 5000));
    // Each change returns once its reading has finished. The order matters: the watermark is
    // dropped before it is cleared, and no step removes the LUT, which the checks after the loop
    // need.
    const std::pair<const char*, std::function<bool()>> changes[] = {
        {"LUT dropped",
         [&] {
             model->addURLs(urlsOf({lut}));
             return waitUntil([&] { return !model->look().isReadingLUT(); }, 10000);
         }},
        {"watermark dropped",
         [&] {
             model->addURLs(urlsOf({logo}));
             return waitUntil([&] { return !model->look().isReadingWatermark(); }, 10000);
         }},
        {"LUT chosen",
         [&] {
             model->chooseLUT();
             return waitUntil([&] { return !model->look().isReadingLUT(); }, 10000);
         }},
        {"watermark cleared",
         [&] {
             model->look().clearWatermark();
             return true;
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const double before = model->preview().clock().seconds();
        ASSERT_TRUE(change());
        // Two readings separate two failures: a value below the earlier one means playback jumped
        // back, and one that does not grow in the next 200 ms means it stalled.
        const double after = model->preview().clock().seconds();
        waitUntil([] { return false; }, 200);
        EXPECT_TRUE(model->preview().clock().isPlaying());
        EXPECT_TRUE(model->preview().player().isPlaying());
        EXPECT_GE(after, before);
        EXPECT_GT(model->preview().clock().seconds(), after) << "the clock goes on";
    }
    EXPECT_TRUE(model->look().lutURL());
    EXPECT_TRUE(model->preview().shownGrade().lut);
}
