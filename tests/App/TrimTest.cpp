/*
 * Drives the trim editor and the main preview of one model on probed clips and checks what each
 * does to the other when a clip is selected, loaded, played or trimmed and when the editor closes.
 * Both sides have a clock and a player, and the tests compare the two, since the clock can move
 * before the player has followed. Loads and seeks finish later, so steps that need a loaded clip
 * first wait until the clock concerned is playable.
 */
#include "PreviewTestSupport.h"

#include "App/PreviewController.h"
#include "App/TrimSession.h"

#include <QSignalSpy>

using testsupport::waitUntil;

using TrimEditor = PreviewModelTest;

TEST_F(TrimEditor, OpensOnlyForASelectionFollowsItAndLetsGoWhenClosed) {
    model->trim().requestWindow();
    EXPECT_EQ(model->trim().windowRequests(), 0) << "nothing selected, nothing opens";

    addAndProbe({clipOf("a.mp4", 2), clipOf("b.mp4", 1)});
    ASSERT_TRUE(waitUntilPlayable());
    model->preview().startPlayAll();
    ASSERT_TRUE(model->preview().isPlayingAll());
    model->trim().requestWindow();
    EXPECT_EQ(model->trim().windowRequests(), 1);
    EXPECT_FALSE(model->preview().isPlayingAll()) << "opening the editor ends play-all";
    EXPECT_FALSE(model->preview().clock().isPlaying());

    // The request above only raised a count as far as the window goes; the test calls appeared()
    // and disappeared() itself, and the load is awaited after the first.
    model->trim().appeared();
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().isPlayable(); }, 10000));
    EXPECT_TRUE(model->trim().player().hasItem());
    // 1.8 s fits the two-second clip but lies past the end of the one-second clip selected next,
    // so the clock has to move back.
    model->trim().clock().setSeconds(1.8);

    // Another selection loads into the editor; its clock keeps its place where that fits the clip.
    const QUuid first = model->trim().player().loadID();
    model->selectClip(idAt(1));
    EXPECT_NEAR(model->trim().clock().seconds(), *clipAt(1).duration, 1e-9)
        << "held at the shorter clip's end";
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().isPlayable(); }, 10000));
    EXPECT_NE(model->trim().player().loadID(), first);
    model->trim().clock().setSeconds(0.5);
    model->selectClip(idAt(0));
    EXPECT_NEAR(model->trim().clock().seconds(), 0.5, 1e-9) << "kept where it fits";

    model->trim().disappeared();
    EXPECT_FALSE(model->trim().isVisible());
    EXPECT_FALSE(model->trim().player().hasItem());
    EXPECT_FALSE(model->trim().clock().isPlayable());
    EXPECT_EQ(model->trim().clock().seconds(), 0);

    // A load that ends after the editor closed changes nothing.
    model->trim().appeared();
    model->trim().disappeared();
    // The condition never holds, so the full 500 ms pass and a late load gets time to arrive.
    testsupport::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(model->trim().clock().isPlayable());
    EXPECT_FALSE(model->trim().player().hasItem());
}

TEST_F(TrimEditor, PlaysTheWholeFileAndOnlyOnePlayerPlaysAtATime) {
    addAndProbe({clipOf("a.mp4", 1)});
    // The out point lies halfway through the one-second clip, so reaching the end of the file
    // further down shows that the editor plays past it.
    model->trim().setOutPoint(0.5);
    model->trim().appeared();
    ASSERT_TRUE(waitUntilPlayable());
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().isPlayable(); }, 10000));

    model->preview().startPlayback();
    ASSERT_TRUE(model->preview().clock().isPlaying());
    model->trim().togglePlayback();
    EXPECT_TRUE(model->trim().clock().isPlaying());
    EXPECT_FALSE(model->preview().clock().isPlaying()) << "the main preview pauses";
    EXPECT_FALSE(model->preview().player().isPlaying());

    // Past the out point to the end of the file, where it stops by itself.
    const double duration = *clipAt(0).duration;
    ASSERT_TRUE(waitUntil([&] { return !model->trim().clock().isPlaying(); }, 5000));
    // Compared exactly: the clock must rest on the clip's own duration, not on a time just short
    // of it.
    EXPECT_EQ(model->trim().clock().seconds(), duration);

    // Pressed at the end, it starts again from 0; the main preview starting pauses it.
    model->trim().togglePlayback();
    EXPECT_EQ(model->trim().clock().seconds(), 0);
    EXPECT_TRUE(model->trim().clock().isPlaying());
    model->preview().startPlayback();
    EXPECT_FALSE(model->trim().clock().isPlaying());
    EXPECT_FALSE(model->trim().player().isPlaying());
    model->preview().pausePlayback(true);

    model->trim().beginScrubbing();
    EXPECT_TRUE(model->trim().isScrubbing());
    EXPECT_TRUE(model->trim().clock().isScrubbing());
}

TEST_F(TrimEditor, SettingPointsMovesBothPlayheads) {
    addAndProbe({clipOf("a.mp4", 3)});
    model->trim().appeared();
    ASSERT_TRUE(waitUntilPlayable());
    ASSERT_TRUE(waitUntil([&] { return model->trim().clock().isPlayable(); }, 10000));
    // The main playhead starts a fifth of the way in, about 0.6 s of 3 s, so an in point at 1.5 s
    // is sure to pass it.
    ASSERT_NEAR(model->preview().clock().seconds(), 0.2 * *clipAt(0).duration, 1e-9);

    // The in point passes the main playhead: the playhead goes with it and is stored.
    model->trim().setInPoint(1.5, true);
    EXPECT_EQ(model->preview().clock().seconds(), 1.5);
    EXPECT_NEAR(clipAt(0).previewFraction, 1.5 / *clipAt(0).duration, 1e-12);
    EXPECT_EQ(model->trim().clock().seconds(), 1.5);
    // The clocks already show 1.5 while the players may still be seeking, so a position is read
    // only once time updates are no longer suppressed, and then within 45 ms.
    ASSERT_TRUE(waitUntil([&] { return !model->trim().player().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->trim().player().position().value_or(-1), 1.5, 0.045);
    ASSERT_TRUE(waitUntil([&] { return !model->preview().player().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->preview().player().position().value_or(-1), 1.5, 0.045);

    // While the main preview plays, an out point set just ahead of its playhead pauses it there.
    model->preview().startPlayback();
    ASSERT_TRUE(waitUntil([&] { return model->preview().clock().seconds() > 1.8; }, 5000));
    // With the playhead at 1.82 s this sets the out point to 1.85 s. The pause must hold as soon
    // as the call returns.
    model->trim().setOutPoint(model->preview().clock().seconds() + 0.03, false);
    EXPECT_FALSE(model->preview().clock().isPlaying());
    EXPECT_FALSE(model->preview().player().isPlaying());
    // The out point came from a running clock, so its value is read back from the clip.
    EXPECT_EQ(model->trim().clock().seconds(), *clipAt(0).outPoint);
}
