#include "AppModelTestSupport.h"

using testsupport::ClipSpec;
using testsupport::waitUntil;

namespace {

ClipSpec slowSpec() {
    ClipSpec spec;
    spec.seconds = 12;
    spec.width = 640;
    spec.height = 360;
    return spec;
}

} // namespace

// Clips side by side in the window's model: several converting at once, stopped, stopped after the running
// ones, and retried.
class BatchRun : public AppModelTest {
protected:
    void setJobs(int jobs) {
        EncodeSettings settings = model->settings();
        settings.jobs = jobs;
        model->setSettings(settings);
    }
    int converting() const { return int(statuses().count(ClipStatus::converting)); }
    void expectNothingLeft() {
        for (const QString& entry : outputEntries()) {
            EXPECT_FALSE(entry.startsWith('.')) << "partial file left: " << entry.toStdString();
        }
        EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0);
    }
};

TEST_F(BatchRun, AStopWithThreeClipsRunningEndsEveryToolAndLeavesNoPartialFile) {
    addAndProbe({clip("a.mp4", slowSpec()), clip("b.mp4", slowSpec()), clip("c.mp4", slowSpec()),
                 clip("d.mp4", slowSpec())});
    setJobs(3);
    const int before = runsFinished;
    model->startConversion();
    ASSERT_TRUE(
        waitUntil([&] { return converting() == 3 && testsupport::runningChildTools("ffmpeg") == 3; }, 60000));
    EXPECT_EQ(statuses().last(), ClipStatus::ready);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Converting c.mp4 and 2 more…"));
    model->cancelConversion();
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 30000));
    EXPECT_EQ(statuses(), QList<ClipStatus>(4, ClipStatus::ready));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Conversion stopped."));
    EXPECT_EQ(outputEntries(), QStringList());
    EXPECT_FALSE(model->canRetryFailedClips());
    expectNothingLeft();
}

TEST_F(BatchRun, StopAfterCurrentClipFinishesTheRunningClipsWholeAndStartsNoOther) {
    QStringList paths;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}) {
        paths << clip(QString::fromLatin1(name), slowSpec());
    }
    addAndProbe(paths);
    setJobs(2);
    const int before = runsFinished;
    model->startConversion();
    ASSERT_TRUE(waitUntil([&] { return converting() == 2; }, 60000));
    ASSERT_TRUE(model->canStopAfterCurrentClip());
    model->stopAfterCurrentClip();
    EXPECT_FALSE(model->canStopAfterCurrentClip());
    EXPECT_TRUE(model->isConverting());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finishing the 2 running clips…"));
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 120000));

    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done, ClipStatus::ready,
                                             ClipStatus::ready, ClipStatus::ready}));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4"}));
    EXPECT_EQ(model->statusMessage(),
              QStringLiteral("Stopped after the running clips: 2 converted, 3 left."));
    // Whole: as long as their sources.
    const auto duration = testsupport::runTool(QStringLiteral("ffprobe"),
                                               {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "csv=p=0", QDir(outputDir()).filePath("b_graded.mp4")});
    ASSERT_TRUE(duration);
    EXPECT_NEAR(duration->trimmed().toDouble(), 12.0, 0.1);
    expectNothingLeft();
}

TEST_F(BatchRun, RetryConvertsOnlyTheClipsThatDidNotComeOut) {
    const QString broken = file("b.mp4", QByteArray(2048, 'x'));
    addAndProbe({clip("a.mp4"), broken, clip("c.mp4")});
    setJobs(3);
    EXPECT_FALSE(model->canRetryFailedClips());
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::done}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 2 succeeded, 1 failed."));
    ASSERT_TRUE(model->canRetryFailedClips());
    const QUrl first = *model->clips().at(0).outputURL;

    // The file is mended (copied over from a good clip); the retry takes up only that clip.
    QFile::remove(broken);
    ASSERT_TRUE(QFile::copy(sourcePath("c.mp4"), broken));
    int started = 0;
    QObject::connect(model.get(), &AppModel::statusMessageChanged, [&] {
        started += model->statusMessage().value_or(QString()).startsWith("Converting ") ? 1 : 0;
    });
    const int before = runsFinished;
    model->retryFailedClips();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_GT(runsFinished, before);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));
    EXPECT_EQ(model->clips().at(0).outputURL, first);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 1 clip."));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    EXPECT_FALSE(model->canRetryFailedClips());
    expectNothingLeft();
}

// One at a time a failure keeps the later clips from starting; the retry takes them up too.
TEST_F(BatchRun, RetryAfterAFailureOneAtATimeIncludesTheClipsItKeptFromStarting) {
    const QString broken = file("b.mp4", QByteArray(2048, 'x'));
    addAndProbe({clip("a.mp4"), broken, clip("c.mp4")});
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::ready}));
    ASSERT_TRUE(model->canRetryFailedClips());
    QFile::remove(broken);
    ASSERT_TRUE(QFile::copy(sourcePath("c.mp4"), broken));
    model->retryFailedClips();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 2 clips."));
}

TEST_F(BatchRun, TheEstimateIsPublishedWhileConvertingAndClearedAfter) {
    // Each clip reports its progress over 5 s, past the time the estimate takes to settle.
    testsupport::PacedFFmpeg paced(10, 0.5);
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    setJobs(2);
    QStringList estimates;
    QObject::connect(model.get(), &AppModel::conversionEstimateChanged, [&] {
        if (!model->conversionEstimate().isEmpty()) {
            estimates << model->conversionEstimate();
        }
    });
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), QList<ClipStatus>(2, ClipStatus::done));
    ASSERT_FALSE(estimates.isEmpty()) << "no estimate during a run of several seconds";
    EXPECT_TRUE(estimates.last().contains(QStringLiteral("\u00d7 real time")))
        << estimates.last().toStdString();
    EXPECT_TRUE(estimates.last().contains(QStringLiteral(" left"))) << estimates.last().toStdString();
    EXPECT_EQ(model->conversionEstimate(), QString());
}
