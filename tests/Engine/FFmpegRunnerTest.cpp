#include "Engine/FFmpegService.h"

#include "Engine/ToolRunner.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::await;
using testsupport::supportTool;

namespace {

QString ffmpeg() {
    return ToolRunner::binaryURL(QStringLiteral("ffmpeg"));
}

TEST(FFmpegRunner, FindsToolsOnThePathAndNamesMissingOnes) {
    EXPECT_TRUE(ffmpeg().endsWith(QStringLiteral("/ffmpeg")));
    EXPECT_TRUE(QFileInfo(ffmpeg()).isExecutable());

    FFmpegService service;
    const QString missing = ToolRunner::binaryURL(QStringLiteral("no-such-loomcut-tool"));
    const auto result = await(service.run(missing, {}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), FFmpegError::Kind::missingBinary);
    EXPECT_EQ(result.error().message(),
              QStringLiteral("no-such-loomcut-tool was not found. Install FFmpeg and try again."));

    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(QStringLiteral("ffmpeg"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto refused = await(service.run(notExecutable, {}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), FFmpegError::Kind::missingBinary);
}

TEST(FFmpegRunner, ExitStatusesBecomeResults) {
    struct Case {
        QString status;
        QString stderrText;
        FFmpegError::Kind kind;
        QString message;
    };
    const Case cases[] = {
        {"1", "Invalid data found when processing input", FFmpegError::Kind::conversionFailed,
         "Invalid data found when processing input"},
        {"1", "", FFmpegError::Kind::conversionFailed, "FFmpeg stopped with code 1."},
        {"255", "", FFmpegError::Kind::conversionFailed, "FFmpeg stopped with code 255."},
        // Only a stop that was asked for is a stop: a tool ending with 15, or killed, failed.
        {"15", "", FFmpegError::Kind::conversionFailed, "FFmpeg stopped with code 15."},
        {"9", "killed", FFmpegError::Kind::conversionFailed, "killed"},
        {"SEGV", "", FFmpegError::Kind::conversionFailed,
         "fake-exit.sh crashed (SIGSEGV: Segmentation fault)."},
        {"KILL", "", FFmpegError::Kind::conversionFailed, "fake-exit.sh crashed (SIGKILL: Killed)."},
    };
    FFmpegService service;
    for (const auto& c : cases) {
        const auto result = await(service.run(supportTool("fake-exit.sh"), {c.status, c.stderrText}));
        ASSERT_FALSE(result.ok()) << c.status.toStdString();
        EXPECT_EQ(result.error().kind(), c.kind) << c.status.toStdString();
        EXPECT_EQ(result.error().message(), c.message);
    }
    EXPECT_TRUE(await(service.run(supportTool("fake-exit.sh"), {"0", "warning only"})).ok());
}

TEST(FFmpegRunner, DeliversWholeLinesAcrossReadsAndDropsInvalidUtf8) {
    FFmpegService service;
    QStringList lines;
    // a=1 LF b=2 LF in one read; a line split over two reads; CR LF, CR, NEL, LS and PS as breaks; a line
    // with invalid UTF-8 between two good ones in the same read (only it goes, however the pipe splits the
    // stream); an unfinished last line; a multi-byte letter split between two reads.
    const QStringList pieces{"a=1\\nb=2\\n",
                             "out_time_ms=12",
                             "34567\\r\\nx\\ry\\302\\205z\\342\\200\\250w\\342\\200\\251",
                             "v\\nbad\\377\\376\\nu\\n",
                             "caf\\303",
                             "\\251 last"};
    const auto result = await(
        service.run(supportTool("fake-output.sh"), pieces, [&](const QString& line) { lines << line; }));
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    EXPECT_EQ(lines, (QStringList{"a=1", "b=2", "out_time_ms=1234567", "x", "y", "z", "w", "v", "u",
                                  QString::fromUtf8("café last")}));
    EXPECT_TRUE(result.value().startsWith(QStringLiteral("a=1\nb=2\nout_time_ms=1234567\r\n")));
    EXPECT_FALSE(result.value().contains(QStringLiteral("bad")));
}

TEST(FFmpegRunner, RealProgressStreamOfFfmpeg) {
    QTemporaryDir dir;
    FFmpegService service;
    QStringList progress;
    const QStringList args{"-nostdin",
                           "-hide_banner",
                           "-loglevel",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=160x90:rate=25:duration=2",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-progress",
                           "pipe:1",
                           "-nostats",
                           dir.filePath("out.mp4")};
    const auto result = await(service.run(ffmpeg(), args, [&](const QString& line) {
        if (line.startsWith(QStringLiteral("out_time_ms="))) {
            progress << line;
        }
    }));
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(result.value().contains(QStringLiteral("progress=end")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out.mp4")));

    const auto bad =
        await(service.run(ffmpeg(), {"-nostdin", "-v", "error", "-i", dir.filePath("none.mp4")}));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().message().contains(QStringLiteral("No such file or directory")))
        << bad.error().message().toStdString();
}

// A long real encode that a stop must end quickly and as cancelled, although ffmpeg exits 255 on SIGTERM.
QStringList endlessEncode(const QString& output) {
    return {"-nostdin", "-hide_banner", "-loglevel", "error",     "-y",
            "-re",      "-f",           "lavfi",     "-i",        "testsrc2=size=320x180:rate=25",
            "-c:v",     "libx264",      "-preset",   "ultrafast", output};
}

TEST(FFmpegRunner, StopEndsARealConversionAsCancelled) {
    QTemporaryDir dir;
    FFmpegService service;
    QElapsedTimer sinceStop;
    auto token = makeCancelToken();
    QTimer::singleShot(600, &service, [&] {
        EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 1);
        sinceStop.start();
        token->cancel();
    });
    const auto result = await(service.run(ffmpeg(), endlessEncode(dir.filePath("out.mp4")), {}, token));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isCancelled());
    // Ended by the terminate request, well before a kill would have come (on a quiet machine).
    const qint64 stopTook = sinceStop.elapsed();
    EXPECT_LT(stopTook, testsupport::scaledMs(1000));
    EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 0);
}

TEST(FFmpegRunner, CancelledTokenStopsTheRunAndAnIgnoringToolIsKilled) {
    FFmpegService service;
    auto token = makeCancelToken();
    QTimer::singleShot(300, &service, [token] { token->cancel(); });
    const auto stopped = await(service.run(supportTool("fake-hang.sh"), {}, {}, token));
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.error().isCancelled());

    // Stop only once the script has set its trap (it says "started" after that), so that the terminate
    // request really is ignored and the kill has to follow.
    auto stubborn = makeCancelToken();
    QElapsedTimer clock;
    const auto stopWhenStarted = [&](const QString& line) {
        if (line == QStringLiteral("started")) {
            clock.start();
            stubborn->cancel();
        }
    };
    const auto killed =
        await(service.run(supportTool("fake-hang.sh"), {"ignore-term"}, stopWhenStarted, stubborn));
    ASSERT_FALSE(killed.ok());
    EXPECT_TRUE(killed.error().isCancelled());
    ASSERT_TRUE(clock.isValid());
    // The clock starts a moment before the stop, so allow for its granularity.
    const qint64 killTook = clock.elapsed();
    EXPECT_GE(killTook, ToolRunner::killDelayMs - 50);
    EXPECT_LT(killTook, ToolRunner::killDelayMs + testsupport::scaledMs(3000));

    // A token cancelled before the run starts launches nothing.
    const auto early = await(service.run(supportTool("fake-hang.sh"), {}, {}, token));
    ASSERT_FALSE(early.ok());
    EXPECT_TRUE(early.error().isCancelled());
}

TEST(FFmpegRunner, DestroyingTheServiceEndsItsTools) {
    auto service = std::make_unique<FFmpegService>();
    auto task = service->run(supportTool("fake-hang.sh"), {"ignore-term"});
    ASSERT_TRUE(testsupport::waitUntil([] { return testsupport::runningChildTools("fake-hang.sh") > 0; }));
    service.reset();
    EXPECT_EQ(testsupport::runningChildTools("fake-hang.sh"), 0);
}

// Ctrl+C in a terminal goes to the foreground process group: a tool in a group of its own is stopped only
// through us, in order.
TEST(FFmpegRunner, ToolsRunInAProcessGroupOfTheirOwn) {
    FFmpegService service;
    const QStringList script{QStringLiteral("-c"), QStringLiteral("ps -o pgid= -p $$")};
    const auto result = await(service.run(QStringLiteral("/bin/sh"), script));
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    bool parsed = false;
    const qint64 group = result.value().trimmed().toLongLong(&parsed);
    ASSERT_TRUE(parsed) << result.value().toStdString();
    EXPECT_NE(group, qint64(getpgrp()));
}

} // namespace
