#include "Export/ExportRun.h"
#include "Engine/FFmpegService.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::ClipSpec;
using testsupport::waitUntil;

namespace {

// What a run reported, by clip index.
struct Reports {
    QList<int> started;
    QMap<int, ExportRun::ClipResult> finished;
    bool joinStarted = false;
    std::optional<ExportRun::JoinResult> joined;
    std::optional<ExportRun::Summary> summary;
    // Seen when finished() arrived: the run has let go of its files and tools by then.
    QStringList workspaceAtEnd;
    int toolsAtEnd = -1;
};

// Runs of ExportRun itself, with no model and no player: clips are records filled in as a probe would.
class ExportRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips_ = new QTemporaryDir;
        shortClip_ = testsupport::makeClip(clips_->filePath("short.mp4"));
        ClipSpec slow;
        slow.seconds = 8;
        slow.width = 640;
        slow.height = 360;
        longClip_ = testsupport::makeClip(clips_->filePath("long.mp4"), slow);
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(shortClip_.isEmpty());
        ASSERT_FALSE(longClip_.isEmpty());
        for (const char* folder : {"src", "out", "work"}) {
            QDir(root_.path()).mkpath(folder);
        }
    }
    void TearDown() override { EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 0); }

    QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }

    // A copy of the short (1 s, 320x180) or the long (8 s, 640x360) clip at src/<name>, as its record.
    ClipItem clip(const QString& name, bool isLong = false) const {
        const QString file = path("src/" + name);
        EXPECT_TRUE(QFile::copy(isLong ? longClip_ : shortClip_, file));
        ClipItem item(QUrl::fromLocalFile(file));
        item.duration = isLong ? 8.0 : 1.0;
        item.width = isLong ? 640 : 320;
        item.height = isLong ? 360 : 180;
        item.fps = 25;
        item.codecName = QStringLiteral("h264");
        item.hasAudio = true;
        return item;
    }

    ExportPlan plan(QList<ClipItem> clips, bool combine = false) const {
        ExportPlan p;
        p.clips = std::move(clips);
        p.settings.codec = VideoCodec::h264;
        p.settings.quality = QualityPreset::small;
        p.settings.concatenateClips = combine;
        p.folder = path("out");
        p.workspace = path("work");
        return p;
    }

    // Starts the run and waits for finished(); duringRun sees each clip start.
    Reports run(ExportRun& run, const std::function<void(ExportRun&, int)>& duringRun = {}) {
        Reports r;
        QObject::connect(&run, &ExportRun::clipStarted, [&](int index) {
            r.started << index;
            if (duringRun) {
                duringRun(run, index);
            }
        });
        QObject::connect(&run, &ExportRun::clipFinished, [&](int index, const ExportRun::ClipResult& result) {
            r.finished.insert(index, result);
        });
        QObject::connect(&run, &ExportRun::joinStarted, [&] { r.joinStarted = true; });
        QObject::connect(&run, &ExportRun::joinFinished,
                         [&](const ExportRun::JoinResult& result) { r.joined = result; });
        QObject::connect(&run, &ExportRun::finished, [&](const ExportRun::Summary& summary) {
            r.summary = summary;
            r.workspaceAtEnd = QDir(path("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            r.toolsAtEnd = testsupport::runningChildTools("ffmpeg");
        });
        run.start();
        EXPECT_TRUE(waitUntil([&] { return r.summary.has_value(); }, 120000));
        return r;
    }

    QStringList outputEntries() const {
        QStringList entries =
            QDir(path("out"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }

    static double durationOf(const QString& file) {
        const auto out = testsupport::runTool(
            "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
        return out ? out->trimmed().toDouble() : 0;
    }

    QTemporaryDir root_;
    FFmpegService ffmpeg_;

    static inline QTemporaryDir* clips_ = nullptr;
    static inline QString shortClip_;
    static inline QString longClip_;
};

// Names are given in list order, past files already in the folder (a dangling link too) and past the names
// the run gave out itself; a dry run, which writes nothing, names the same.
TEST_F(ExportRunTest, NamesFollowTheListPastTakenNamesInARealAndADryRun) {
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        QDir(path("out")).removeRecursively();
        QDir(path("src")).removeRecursively();
        QDir(root_.path()).mkpath("out");
        QDir(root_.path()).mkpath("src");
        QFile kept(path("out/x_graded.mp4"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("not ours");
        kept.close();
        ASSERT_TRUE(QFile::link(path("out/gone.mp4"), path("out/y_graded.mp4")));

        ExportPlan p = plan({clip("x.mov"), clip("y.mp4"), clip("x.mkv")});
        QStringList recorded;
        if (dry) {
            p.recorder = [&](const QString&, const QStringList& arguments, const QString&) {
                recorded << arguments.last();
            };
        }
        ExportRun exportRun(std::move(p), ffmpeg_);
        const Reports r = run(exportRun);

        const QStringList expected{path("out/x_graded-2.mp4"), path("out/y_graded-2.mp4"),
                                   path("out/x_graded-3.mp4")};
        ASSERT_EQ(r.finished.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.finished.value(i).outcome, ExportRun::ClipOutcome::converted) << i;
            EXPECT_EQ(r.finished.value(i).output, expected.at(i)) << i;
        }
        EXPECT_EQ(r.summary->succeeded, 3);
        EXPECT_EQ(r.summary->statusText(), "Done: converted 3 clips.");
        QFile check(path("out/x_graded.mp4"));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "not ours");
        if (dry) {
            EXPECT_EQ(recorded, expected);
            EXPECT_EQ(outputEntries(), (QStringList{"x_graded.mp4", "y_graded.mp4"}));
        } else {
            EXPECT_EQ(outputEntries(), (QStringList{"x_graded-2.mp4", "x_graded-3.mp4", "x_graded.mp4",
                                                    "y_graded-2.mp4", "y_graded.mp4"}));
            EXPECT_NEAR(durationOf(expected.at(2)), 1.0, 0.15);
        }
    }
}

// A clip dropped before its turn is not converted, its part stays out of the join and the summary does not
// count it; the joined video is the other two.
TEST_F(ExportRunTest, ADroppedClipIsLeftOutOfTheJoinAndItsSummary) {
    const QList<ClipItem> clips{clip("a.mp4"), clip("b.mp4"), clip("c.mp4")};
    ExportRun exportRun(plan(clips, true), ffmpeg_);
    exportRun.dropClip(clips.at(1).id);
    const Reports r = run(exportRun);

    EXPECT_EQ(r.started, (QList<int>{0, 2}));
    EXPECT_FALSE(r.finished.contains(1));
    for (const int i : {0, 2}) {
        EXPECT_EQ(r.finished.value(i).outcome, ExportRun::ClipOutcome::partReady) << i;
        EXPECT_TRUE(r.finished.value(i).output.startsWith(path("work"))) << "parts wait in the workspace";
    }
    ASSERT_TRUE(r.joinStarted);
    ASSERT_TRUE(r.joined && r.joined->output);
    EXPECT_EQ(QFileInfo(*r.joined->output).absolutePath(), path("out"));
    EXPECT_TRUE(QFileInfo(*r.joined->output).fileName().startsWith("Loomcut_"));
    EXPECT_NEAR(durationOf(*r.joined->output), 2.0, 0.2);
    EXPECT_EQ(r.summary->succeeded, 2);
    EXPECT_EQ(r.summary->failed, 0);
    EXPECT_TRUE(r.summary->combined);
    EXPECT_EQ(r.summary->statusText(), "Done: combined 2 clips into one video.");
    EXPECT_EQ(outputEntries(), QStringList{QFileInfo(*r.joined->output).fileName()});
    EXPECT_TRUE(r.workspaceAtEnd.isEmpty()) << r.workspaceAtEnd.join(' ').toStdString();
}

// A part that fails ends the run before the join: the parts already made are not counted as converted and
// none of them is kept.
TEST_F(ExportRunTest, AFailedPartEndsAJoinWithNothingJoinedOrCounted) {
    ClipItem broken = clip("broken.mp4");
    QFile::resize(broken.url.toLocalFile(), 2000);
    ExportRun exportRun(plan({clip("a.mp4"), broken, clip("c.mp4")}, true), ffmpeg_);
    const Reports r = run(exportRun);

    EXPECT_EQ(r.started, (QList<int>{0, 1}));
    EXPECT_EQ(r.finished.value(0).outcome, ExportRun::ClipOutcome::partReady);
    EXPECT_EQ(r.finished.value(1).outcome, ExportRun::ClipOutcome::failed);
    EXPECT_FALSE(r.finished.value(1).error.isEmpty());
    EXPECT_FALSE(r.joinStarted);
    EXPECT_EQ(r.summary->succeeded, 0);
    EXPECT_EQ(r.summary->failed, 1);
    EXPECT_EQ(r.summary->statusText(), "Finished: 0 succeeded, 1 failed.");
    EXPECT_TRUE(outputEntries().isEmpty());
    EXPECT_TRUE(r.workspaceAtEnd.isEmpty()) << r.workspaceAtEnd.join(' ').toStdString();
}

// A failure ends the run unless the plan goes on: then every other clip is converted and the summary names
// the clips that failed. A join ends at the failure either way.
TEST_F(ExportRunTest, AFailedClipEndsTheRunUnlessItGoesOnButAJoinAlwaysEnds) {
    struct Case {
        bool keepGoing;
        bool combine;
        QList<int> started;
        int succeeded;
        QString status;
    };
    const Case cases[] = {
        {false, false, {0, 1}, 1, "Finished: 1 succeeded, 1 failed."},
        {true, false, {0, 1, 2, 3}, 3, "Finished: 3 succeeded, 1 failed. Failed: broken.mp4."},
        {true, true, {0, 1}, 0, "Finished: 0 succeeded, 1 failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keepGoing " << c.keepGoing << ", combine " << c.combine);
        QDir(path("src")).removeRecursively();
        QDir(path("out")).removeRecursively();
        QDir(root_.path()).mkpath("src");
        QDir(root_.path()).mkpath("out");
        ClipItem broken = clip("broken.mp4");
        QFile::resize(broken.url.toLocalFile(), 2000);
        ExportPlan p = plan({clip("a.mp4"), broken, clip("c.mp4"), clip("d.mp4")}, c.combine);
        p.settings.keepGoing = c.keepGoing;
        ExportRun exportRun(p, ffmpeg_);
        const Reports r = run(exportRun);

        EXPECT_EQ(r.started, c.started);
        EXPECT_EQ(r.finished.value(1).outcome, ExportRun::ClipOutcome::failed);
        EXPECT_EQ(r.summary->succeeded, c.succeeded);
        EXPECT_EQ(r.summary->failed, 1);
        EXPECT_EQ(r.summary->left, c.combine ? 3 : 4 - c.succeeded - 1);
        EXPECT_EQ(r.summary->statusText(), c.status);
        QStringList expected;
        if (!c.combine) {
            for (const int index : c.started) {
                if (index != 1) {
                    expected << QStringList{"a", "broken", "c", "d"}.at(index) + "_graded.mp4";
                }
            }
        }
        EXPECT_EQ(outputEntries(), expected);
        EXPECT_TRUE(r.workspaceAtEnd.isEmpty()) << r.workspaceAtEnd.join(' ').toStdString();
    }
}

// A stop ends the clip converting now, starts no other and no join, and the run has let go of its tool and
// its working files by the time it says it has finished.
TEST_F(ExportRunTest, AStopEndsTheRunAfterItsToolAndFilesAreGone) {
    ExportRun exportRun(plan({clip("long.mp4", true), clip("b.mp4")}, true), ffmpeg_);
    bool stopAsked = false;
    QObject::connect(&exportRun, &ExportRun::clipProgress, [&](int, double fraction) {
        if (fraction > 0 && !stopAsked) {
            stopAsked = true;
            exportRun.stop();
        }
    });
    const Reports r = run(exportRun);

    ASSERT_TRUE(stopAsked);
    EXPECT_TRUE(exportRun.isStopped());
    EXPECT_EQ(r.started, QList<int>{0});
    EXPECT_EQ(r.finished.value(0).outcome, ExportRun::ClipOutcome::stopped);
    EXPECT_FALSE(r.joinStarted);
    EXPECT_TRUE(r.summary->stopped);
    EXPECT_EQ(r.summary->statusText(), "Conversion stopped.");
    EXPECT_EQ(r.toolsAtEnd, 0);
    EXPECT_TRUE(r.workspaceAtEnd.isEmpty()) << r.workspaceAtEnd.join(' ').toStdString();
    EXPECT_TRUE(outputEntries().isEmpty());
}

} // namespace
