#include "PreviewTestSupport.h"

#include <QSignalSpy>

using testsupport::waitUntil;

using TrimEditor = PreviewModelTest;

TEST_F(TrimEditor, OpensOnlyForASelectionFollowsItAndLetsGoWhenClosed) {
    model->showTrimEditor();
    EXPECT_EQ(model->trimWindowToken(), 0) << "nothing selected, nothing opens";

    addAndProbe({clipOf("a.mp4", 2), clipOf("b.mp4", 1)});
    ASSERT_TRUE(waitUntilPlayable());
    model->startPlayAll();
    ASSERT_TRUE(model->isPlayingAll());
    model->showTrimEditor();
    EXPECT_EQ(model->trimWindowToken(), 1);
    EXPECT_FALSE(model->isPlayingAll()) << "opening the editor ends play-all";
    EXPECT_FALSE(model->clock().isPlaying());

    model->trimEditorAppeared();
    ASSERT_TRUE(waitUntil([&] { return model->trimClock().isPlayable(); }, 10000));
    EXPECT_TRUE(model->trimPlayer().hasItem());
    model->trimClock().setSeconds(1.8);

    // Another selection loads into the editor; its clock keeps its place where that fits the clip.
    const QUuid first = model->trimPlayer().loadID();
    model->selectClip(idAt(1));
    EXPECT_NEAR(model->trimClock().seconds(), *clipAt(1).duration, 1e-9) << "held at the shorter clip's end";
    ASSERT_TRUE(waitUntil([&] { return model->trimClock().isPlayable(); }, 10000));
    EXPECT_NE(model->trimPlayer().loadID(), first);
    model->trimClock().setSeconds(0.5);
    model->selectClip(idAt(0));
    EXPECT_NEAR(model->trimClock().seconds(), 0.5, 1e-9) << "kept where it fits";

    model->trimEditorDisappeared();
    EXPECT_FALSE(model->trimEditorVisible());
    EXPECT_FALSE(model->trimPlayer().hasItem());
    EXPECT_FALSE(model->trimClock().isPlayable());
    EXPECT_EQ(model->trimClock().seconds(), 0);

    // A load that ends after the editor closed changes nothing.
    model->trimEditorAppeared();
    model->trimEditorDisappeared();
    testsupport::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(model->trimClock().isPlayable());
    EXPECT_FALSE(model->trimPlayer().hasItem());
}

TEST_F(TrimEditor, PlaysTheWholeFileAndOnlyOnePlayerPlaysAtATime) {
    addAndProbe({clipOf("a.mp4", 1)});
    model->updateOutPoint(0.5);
    model->trimEditorAppeared();
    ASSERT_TRUE(waitUntilPlayable());
    ASSERT_TRUE(waitUntil([&] { return model->trimClock().isPlayable(); }, 10000));

    model->startPlayback();
    ASSERT_TRUE(model->clock().isPlaying());
    model->toggleTrimPlayback();
    EXPECT_TRUE(model->trimClock().isPlaying());
    EXPECT_FALSE(model->clock().isPlaying()) << "the main preview pauses";
    EXPECT_FALSE(model->previewPlayer().isPlaying());

    // Past the out point to the end of the file, where it stops by itself.
    const double duration = *clipAt(0).duration;
    ASSERT_TRUE(waitUntil([&] { return !model->trimClock().isPlaying(); }, 5000));
    EXPECT_EQ(model->trimClock().seconds(), duration);

    // Pressed at the end, it starts again from 0; the main preview starting pauses it.
    model->toggleTrimPlayback();
    EXPECT_EQ(model->trimClock().seconds(), 0);
    EXPECT_TRUE(model->trimClock().isPlaying());
    model->startPlayback();
    EXPECT_FALSE(model->trimClock().isPlaying());
    EXPECT_FALSE(model->trimPlayer().isPlaying());
    model->pausePlayback(true);

    model->beginTrimScrubbing();
    EXPECT_TRUE(model->isTrimScrubbing());
    EXPECT_TRUE(model->trimClock().isScrubbing());
}

TEST_F(TrimEditor, SettingPointsMovesBothPlayheads) {
    addAndProbe({clipOf("a.mp4", 3)});
    model->trimEditorAppeared();
    ASSERT_TRUE(waitUntilPlayable());
    ASSERT_TRUE(waitUntil([&] { return model->trimClock().isPlayable(); }, 10000));
    ASSERT_NEAR(model->clock().seconds(), 0.2 * *clipAt(0).duration, 1e-9);

    // The in point passes the main playhead: the playhead goes with it and is stored.
    model->updateInPoint(1.5, true);
    EXPECT_EQ(model->clock().seconds(), 1.5);
    EXPECT_NEAR(clipAt(0).previewFraction, 1.5 / *clipAt(0).duration, 1e-12);
    EXPECT_EQ(model->trimClock().seconds(), 1.5);
    ASSERT_TRUE(waitUntil([&] { return !model->trimPlayer().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->trimPlayer().position().value_or(-1), 1.5, 0.045);
    ASSERT_TRUE(waitUntil([&] { return !model->previewPlayer().timeUpdatesSuppressed(); }, 5000));
    EXPECT_NEAR(model->previewPlayer().position().value_or(-1), 1.5, 0.045);

    // While the main preview plays, an out point set just ahead of its playhead pauses it there.
    model->startPlayback();
    ASSERT_TRUE(waitUntil([&] { return model->clock().seconds() > 1.8; }, 5000));
    model->updateOutPoint(model->clock().seconds() + 0.03, false);
    EXPECT_FALSE(model->clock().isPlaying());
    EXPECT_FALSE(model->previewPlayer().isPlaying());
    EXPECT_EQ(model->trimClock().seconds(), *clipAt(0).outPoint);
}
