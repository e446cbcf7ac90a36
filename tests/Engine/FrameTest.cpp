/*
 * Tests taking one still from a clip, first the ffmpeg arguments as a list and then real runs
 * through FFmpegService. The runs check that a still replaces an old file, and that a failed or
 * cancelled extraction leaves no image at the target path. That last rule matters because a caller
 * that finds a file there would take it for the frame it asked for.
 */
#include "Engine/Stills.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;

namespace {

// A start of -3 becomes 0.000. Height -2 lets ffmpeg keep the aspect ratio and round to an even
// number. Index 6 is the value after -ss, which must keep its decimal point under the German
// locale.
TEST(FrameArguments, SeekIsNeverNegativeAndTheWidthSetsTheScale) {
    ScopedGermanLocale locale;
    EXPECT_EQ(
        stills::extractFrameArguments("/c/clip.mov", -3, "/t/still.png", 960),
        (QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-ss", "0.000", "-i",
                     "/c/clip.mov", "-frames:v", "1", "-vf",
                     "scale=960:-2:flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp:in_h_chr_pos="
                     "128:in_v_chr_pos=128:out_h_chr_pos=128:out_v_chr_pos=128,format=rgb24",
                     "-pix_fmt", "rgb24", "-update", "1", "/t/still.png"}));
    EXPECT_EQ(stills::extractFrameArguments("/c/clip.mov", 1.25, "/t/still.png", 640).at(6), "1.250");
}

TEST(Frame, WritesTheStillReplacingAnOldOneAndLeavesNoStaleImageOnFailure) {
    QTemporaryDir dir;
    const QString clip = testsupport::makeClip(dir.filePath("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    const QString png = dir.filePath("still.png");
    // Junk that is no PNG: if it were left in place, the size check below would fail.
    QFile stale(png);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    FFmpegService service;
    ASSERT_TRUE(await(service.extractFrame(clip, 0.5, png, 160)).ok());
    const QImage still(png);
    EXPECT_EQ(still.size(), QSize(160, 90));

    // Seeking far past the end yields no frame, so this has its own message, and the good still
    // written before must be gone.
    const auto beyond = await(service.extractFrame(clip, 30, png, 160));
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error().message(), "Could not extract a preview frame.");
    EXPECT_FALSE(QFileInfo::exists(png));

    // Puts a good still back, so that the next failure has something to remove.
    ASSERT_TRUE(await(service.extractFrame(clip, 0, png, 160)).ok());
    const auto unreadable = await(service.extractFrame(dir.filePath("missing.mp4"), 0, png, 160));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().kind(), FFmpegError::Kind::conversionFailed);
    EXPECT_FALSE(QFileInfo::exists(png));
}

TEST(Frame, IsStoppedByItsToken) {
    QTemporaryDir dir;
    const QString clip = testsupport::makeClip(dir.filePath("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    FFmpegService service;
    auto token = makeCancelToken();
    auto stopped = service.extractFrame(clip, 0.5, dir.filePath("b.png"), 160, token);
    // Cancelled before the result is awaited. The future must still complete, with the cancelled
    // kind and no file.
    token->cancel();
    const auto result = await(std::move(stopped));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), FFmpegError::Kind::cancelled);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.png")));
}

} // namespace
