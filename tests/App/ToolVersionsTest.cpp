/*
 * Checks how a version is cut out of ffmpeg's banner, then that the asynchronous lookup agrees
 * with what the installed ffmpeg prints about itself.
 */
#include "App/ToolVersions.h"
#include "Engine/FFmpegService.h"
#include "Player/MpvVersion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The About window's versions, read from the tools this machine has.
TEST(ToolVersions, TheFFmpegAndMpvFoundHereAreNamed) {
    EXPECT_EQ(ToolVersions::ffmpegVersionFrom("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the "
                                              "FFmpeg developers\nbuilt with gcc 12\n"),
              QStringLiteral("5.1.9-0+deb12u1"));
    EXPECT_EQ(ToolVersions::ffmpegVersionFrom("ffprobe version 5.1\n"), QString());
    EXPECT_EQ(ToolVersions::ffmpegVersionFrom(QString()), QString());

    FFmpegService service;
    std::optional<QString> found;
    // The service and the result are parameters, not captures: the lambda object dies with this
    // statement, while the suspended coroutine still needs both references.
    [](FFmpegService& s, std::optional<QString>& out) -> QCoro::Task<void> {
        out = co_await ToolVersions::ffmpeg(s);
    }(service, found);
    ASSERT_TRUE(testsupport::waitUntil([&] { return found.has_value(); }, 30000));
    const auto real = testsupport::runTool("ffmpeg", {"-version"});
    ASSERT_TRUE(real);
    // An empty version would pass the prefix check below, so it is ruled out first.
    EXPECT_FALSE(found->isEmpty());
    EXPECT_TRUE(real->startsWith(QStringLiteral("ffmpeg version ") + *found)) << found->toStdString();

    EXPECT_TRUE(mpvVersion().startsWith(QStringLiteral("mpv "))) << mpvVersion().toStdString();
}

} // namespace
