#include "Export/RunEstimate.h"
#include "Export/ExportJobs.h"

#include <gtest/gtest.h>

namespace {

// A scripted run: a 60 s clip and a 20 s clip converting side by side, then the short one done and the
// long one going on alone, with the times the reports came at.
TEST(RunEstimate, TimeLeftAndSpeedFollowAScriptedRun) {
    RunEstimate estimate;
    estimate.start({60.0, 20.0, 40.0}, 100.0);
    estimate.setProgress(0, 0.05, 101.0);
    estimate.setProgress(1, 0.2, 101.5);
    // The first seconds are mostly the tools starting: nothing is promised yet.
    EXPECT_FALSE(estimate.secondsLeft(102.0));
    EXPECT_EQ(estimate.text(102.0), QString());

    // 10 s in: 30 s of the long clip and all 20 s of the short one made, so 5 s of video per second.
    estimate.setProgress(0, 0.5, 110.0);
    estimate.setProgress(1, 1.0, 110.0);
    ASSERT_TRUE(estimate.speed(110.0));
    EXPECT_DOUBLE_EQ(*estimate.speed(110.0), 5.0);
    // Left: 30 s of the long clip and the 40 s clip not started, weighed by their lengths: 70 s / 5.
    EXPECT_DOUBLE_EQ(*estimate.secondsLeft(110.0), 14.0);
    EXPECT_EQ(estimate.text(110.0), QStringLiteral("about 15 s left \u00b7 5.0\u00d7 real time"));

    // The third clip will not be converted (the run ends after the running ones): only the rest counts.
    estimate.skip(2);
    EXPECT_DOUBLE_EQ(*estimate.secondsLeft(110.0), 6.0);

    // A clip of unknown length weighs as the mean of the known ones.
    RunEstimate unknown;
    unknown.start({30.0, 0.0}, 0.0);
    unknown.setProgress(1, 0.5, 10.0);
    EXPECT_DOUBLE_EQ(*unknown.speed(10.0), 1.5);
    EXPECT_DOUBLE_EQ(*unknown.secondsLeft(10.0), 30.0);
}

TEST(RunEstimate, TextsRoundTheWayAPersonReadsThem) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {4, "a few seconds left"}, {23, "about 25 s left"},        {54, "about 55 s left"},
        {56, "about 1 min left"},  {118, "about 2 min left"},      {150, "about 3 min left"},
        {3599, "about 1 h left"},  {4000, "about 1 h 7 min left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunEstimate::timeLeftText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
    EXPECT_EQ(RunEstimate::speedText(2.44), QStringLiteral("2.4\u00d7 real time"));
    EXPECT_EQ(RunEstimate::speedText(0.05), QStringLiteral("0.05\u00d7 real time"));
}

TEST(ExportJobs, TheAutomaticCountFitsTheCoresAndTheFrames) {
    const auto clips = [](int count, int width, int height) {
        QList<ClipItem> list;
        for (int i = 0; i < count; ++i) {
            ClipItem clip(QUrl::fromLocalFile(QStringLiteral("/c%1.mp4").arg(i)));
            clip.width = width;
            clip.height = height;
            list << clip;
        }
        return list;
    };
    EXPECT_EQ(ExportJobs::automaticJobs(clips(12, 1280, 720), 15), 7);
    EXPECT_EQ(ExportJobs::automaticJobs(clips(12, 1920, 1080), 15), 6);
    // Two cores: one clip at a time, as before.
    EXPECT_EQ(ExportJobs::automaticJobs(clips(12, 1280, 720), 2), 1);
    EXPECT_EQ(ExportJobs::automaticJobs(clips(12, 3840, 2160), 3), 1);
    // Never more than there are clips; a big frame in the batch decides for all.
    EXPECT_EQ(ExportJobs::automaticJobs(clips(3, 1280, 720), 15), 3);
    QList<ClipItem> mixed = clips(8, 1280, 720) + clips(1, 3840, 2160);
    EXPECT_EQ(ExportJobs::automaticJobs(mixed, 15), 3);
    // What is asked for wins, within the limit.
    EXPECT_EQ(ExportJobs::jobsFor(1, clips(12, 1280, 720), 15), 1);
    EXPECT_EQ(ExportJobs::jobsFor(40, clips(12, 1280, 720), 15), ExportJobs::maximumJobs);
    EXPECT_GE(ExportJobs::availableCores(), 1);
}

} // namespace
