#pragma once

#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipEditing.h"
#include "Export/ExportRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace piecestest {

// The md5 of every decoded frame of a file's first stream of that kind, in order.
inline QStringList frameHashes(const QString& file, const char* stream) {
    const auto out =
        testsupport::runTool("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-map",
                                        QStringLiteral("0:%1:0").arg(stream), "-f", "framemd5", "-"});
    QStringList hashes;
    for (const QString& line : out.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith('#')) {
            hashes << line.section(',', -1).trimmed();
        }
    }
    return hashes;
}

// Real conversions in pieces, with an H.264 encoder pinned to lossless so that a piece's frames can be
// told from the whole clip's by their hashes; other codecs are the machine's own.
class PiecesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"out", "work"}) {
            QDir(root_.path()).mkpath(folder);
        }
        EncoderChoice lossless = EncoderCatalog::softwareEncoder(VideoCodec::h264);
        lossless.options = QStringList{"-b:v", "0", "-qp", "0", "-preset", "ultrafast"};
        const auto refused = testsupport::await(
            catalog_.pin(ffmpeg_.runner().catalogRunner(), ToolRunner::binaryURL("ffmpeg"), lossless));
        ASSERT_FALSE(refused.has_value());
    }
    void TearDown() override { EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 0); }

    QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }

    // The clip as the window's model records it once probed.
    ClipItem probed(const QString& file) {
        ClipItem item(QUrl::fromLocalFile(file));
        ClipEditing::applyProbe(item, testsupport::await(ffmpeg_.probe(file)));
        return item;
    }

    ExportPlan plan(const QList<ClipItem>& clips, int pieces, const QString& folder,
                    VideoCodec codec = VideoCodec::h264) const {
        ExportPlan p;
        p.clips = clips;
        p.settings.codec = codec;
        p.folder = path(folder);
        p.workspace = path("work");
        p.pieces = pieces;
        QDir().mkpath(p.folder);
        return p;
    }

    struct Outcome {
        std::optional<ExportRun::ClipResult> clip; // the last clip's
        std::optional<ExportRun::JoinResult> join;
    };
    // Runs the plan to its end.
    Outcome run(ExportPlan p, const std::function<void(ExportRun&)>& setUp = {}) {
        ExportRun run(std::move(p), ffmpeg_);
        Outcome outcome;
        bool finished = false;
        QObject::connect(&run, &ExportRun::clipFinished,
                         [&](int, const ExportRun::ClipResult& r) { outcome.clip = r; });
        QObject::connect(&run, &ExportRun::joinFinished,
                         [&](const ExportRun::JoinResult& r) { outcome.join = r; });
        QObject::connect(&run, &ExportRun::finished, [&] { finished = true; });
        if (setUp) {
            setUp(run);
        }
        run.start();
        EXPECT_TRUE(testsupport::waitUntil([&] { return finished; }, 120000));
        return outcome;
    }
    std::optional<ExportRun::ClipResult> convert(ExportPlan p,
                                                 const std::function<void(ExportRun&)>& setUp = {}) {
        return run(std::move(p), setUp).clip;
    }

    // The commands a dry run of the plan prints, each with the folder it runs in.
    QList<std::pair<QStringList, QString>> dryRun(ExportPlan p) {
        QList<std::pair<QStringList, QString>> commands;
        p.recorder = [&](const QString& program, const QStringList& arguments, const QString& workingFolder) {
            commands.append({QStringList{program} + arguments, workingFolder});
        };
        run(std::move(p));
        return commands;
    }

    QStringList entries(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    EncoderCatalog catalog_;
    FFmpegService ffmpeg_{catalog_};
};

} // namespace piecestest
