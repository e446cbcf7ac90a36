/*
 * Runs real conversions through the window's model and checks what several clips at once leave
 * behind: row states, status texts, output files and running tools. The usual path is to add and
 * probe clips, choose how many convert at once, start the run, wait for the model to report its
 * end, then compare everything with what is expected. A file overwritten after probing makes a
 * clip fail in the run itself, while one that is bad from the start is marked by the probe and
 * left out. Later tests drive retry, the remaining clips, the cleared check and the time estimate
 * from those same states.
 */
#include "AppModelTestSupport.h"

#include "App/LiveGrade.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"

#include <functional>

using testsupport::ClipSpec;
using testsupport::waitUntil;

namespace {

// Twelve seconds of video per clip keeps a conversion going long enough for a test to see it
// running and act on it before it ends.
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
    // Changes the job count on a copy of the current settings, so the other encode settings keep
    // their values. Call it before starting the run it is meant for.
    void setJobs(int jobs) {
        EncodeSettings settings = model->exporter().settings();
        settings.jobs = jobs;
        model->exporter().setSettings(settings);
    }
    int converting() const { return int(statuses().count(ClipStatus::converting)); }
    // Looks once and does not wait, so call it only after the run has ended. A partial output is
    // recognised by its leading dot; finished files such as a_graded.mp4 have none.
    void expectNothingLeft() {
        for (const QString& entry : outputEntries()) {
            EXPECT_FALSE(entry.startsWith('.')) << "partial file left: " << entry.toStdString();
        }
        EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0);
    }
};

// Four clips with three jobs leave one waiting, so the stop has to deal with running and unstarted
// clips together.
TEST_F(BatchRun, AStopWithThreeClipsRunningEndsEveryToolAndLeavesNoPartialFile) {
    addAndProbe({clip("a.mp4", slowSpec()), clip("b.mp4", slowSpec()), clip("c.mp4", slowSpec()),
                 clip("d.mp4", slowSpec())});
    setJobs(3);
    // Read before the start, so that the later wait sees the end of this run and not of an earlier
    // one.
    const int before = runsFinished;
    model->exporter().start();
    // Waits for the rows and the processes together: the stop must meet three live ffmpeg
    // processes, not merely three rows marked as converting.
    ASSERT_TRUE(
        waitUntil([&] { return converting() == 3 && testsupport::runningChildTools("ffmpeg") == 3; }, 60000));
    EXPECT_EQ(statuses().last(), ClipStatus::ready);
    // With a, b and c running, the message names the last of them and counts the others: 3 running
    // gives "c.mp4 and 2 more".
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Converting c.mp4 and 2 more…"));
    model->exporter().cancel();
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 30000));
    // A stopped clip goes back to ready instead of failed, which is why no retry is offered below.
    EXPECT_EQ(statuses(), QList<ClipStatus>(4, ClipStatus::ready));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Conversion stopped."));
    EXPECT_EQ(outputEntries(), QStringList());
    EXPECT_FALSE(model->exporter().canRetryFailedClips());
    expectNothingLeft();
}

// Covers both halves of a gentle stop: the two running clips finish whole, and a second run then
// converts the three that were left.
TEST_F(BatchRun, StopAfterCurrentClipFinishesTheRunningClipsWholeAndStartsNoOther) {
    QStringList paths;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}) {
        paths << clip(QString::fromLatin1(name), slowSpec());
    }
    addAndProbe(paths);
    setJobs(2);
    const int before = runsFinished;
    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return converting() == 2; }, 60000));
    ASSERT_TRUE(model->exporter().canStopAfterCurrentClip());
    // The checks up to the next wait run straight after this call, so they see its immediate
    // effect: the command is withdrawn and the message changes while the conversion goes on.
    model->exporter().stopAfterCurrentClip();
    EXPECT_FALSE(model->exporter().canStopAfterCurrentClip());
    EXPECT_TRUE(model->exporter().isConverting());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finishing the 2 running clips…"));
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 120000));

    // Clips start in list order, so with two jobs a and b are the running ones and c, d and e stay
    // ready.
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
    // The sources are 12 s long; an encode cut short by the stop would fall outside the 0.1 s
    // tolerance.
    EXPECT_NEAR(duration->trimmed().toDouble(), 12.0, 0.1);
    expectNothingLeft();

    // The rest, and only the rest: the converted clips get no second copy.
    ASSERT_TRUE(model->exporter().canConvertRemaining());
    // Kept so that the second run can be shown not to have given the first clip a new output.
    const QUrl first = *model->clips().at(0).outputURL;
    model->exporter().convertRemaining();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>(5, ClipStatus::done));
    EXPECT_EQ(model->clips().at(0).outputURL, first);
    EXPECT_EQ(outputEntries(),
              (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4", "d_graded.mp4", "e_graded.mp4"}));
    // The message counts this run alone: 5 clips less the 2 already converted makes 3.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 3 clips."));
    EXPECT_FALSE(model->exporter().canConvertRemaining());
}

// Clips that probing found unusable are marked before any run and left out of it; the others all convert,
// even one at a time, where a failure would stop the run.
TEST_F(BatchRun, ClipsFoundUnusableAreLeftOutWithANoteAndTheRestConverts) {
    // Five clips, two of them bad from the start: one file has no bytes at all, the other holds
    // 2048 bytes that are no video.
    addAndProbe({clip("a.mp4"), file("empty.mp4", {}), clip("c.mp4"),
                 file("broken.mp4", QByteArray(2048, 'x')), clip("e.mp4")});
    const QList<ClipStatus> marked{ClipStatus::ready, ClipStatus::failed, ClipStatus::ready,
                                   ClipStatus::failed, ClipStatus::ready};
    EXPECT_EQ(statuses(), marked);
    // The reasons are taken from the rows because the status line must repeat them word for word.
    // A missing reason becomes an empty string, which fails the checks below instead of reading an
    // empty optional.
    const QString emptyReason = model->clips().at(1).errorMessage.value_or(QString());
    const QString brokenReason = model->clips().at(3).errorMessage.value_or(QString());
    EXPECT_TRUE(emptyReason.startsWith(QStringLiteral("empty.mp4 "))) << emptyReason.toStdString();
    EXPECT_TRUE(brokenReason.startsWith(QStringLiteral("broken.mp4 "))) << brokenReason.toStdString();

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::done,
                                             ClipStatus::failed, ClipStatus::done}));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "c_graded.mp4", "e_graded.mp4"}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 3 clips. 2 clips left out: ") +
                                          emptyReason + u' ' + brokenReason);
    // The rows say why; no alert interrupts the run, and there is nothing a retry could do.
    EXPECT_EQ(model->clips().at(1).errorMessage, emptyReason);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->exporter().canRetryFailedClips());
    EXPECT_FALSE(model->exporter().canConvertRemaining());

    // Nothing usable asked for: no run, only the note.
    model->selectClip(model->clips().at(1).id);
    // Each removal shifts the later rows, so the indexes are not those of the first list. From a,
    // empty, c, broken, e: removing 0 leaves empty, c, broken, e; removing 1 leaves empty, broken,
    // e; removing 2 leaves empty, broken.
    model->removeClip(model->clips().at(0).id);
    model->removeClip(model->clips().at(1).id);
    model->removeClip(model->clips().at(2).id);
    ASSERT_EQ(model->clips().size(), 2);
    model->exporter().start();
    // Checked without waiting: the start must return with no run under way.
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_EQ(model->statusMessage(),
              QStringLiteral("2 clips left out: ") + emptyReason + u' ' + brokenReason);
    expectNothingLeft();
}

TEST_F(BatchRun, RetryConvertsOnlyTheClipsThatDidNotComeOut) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    // Damaged after it was read: the failure comes from the run itself.
    const QString broken = file("b.mp4", QByteArray(2048, 'x'));
    // Three jobs for three clips let all of them start, so the failure of b does not hold back c.
    setJobs(3);
    EXPECT_FALSE(model->exporter().canRetryFailedClips());
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::done}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 2 succeeded, 1 failed."));
    ASSERT_TRUE(model->exporter().canRetryFailedClips());
    const QUrl first = *model->clips().at(0).outputURL;

    // The file is mended (copied over from a good clip); the retry takes up only that clip.
    QFile::remove(broken);
    // The damaged file had to be removed first, because QFile::copy does not overwrite an existing
    // file.
    ASSERT_TRUE(QFile::copy(sourcePath("c.mp4"), broken));
    // Counts the status messages that announce converting. A retry that also took up a or c could
    // raise it above one.
    int started = 0;
    QObject::connect(model.get(), &AppModel::statusMessageChanged, [&] {
        started += model->statusMessage().value_or(QString()).startsWith("Converting ") ? 1 : 0;
    });
    const int before = runsFinished;
    model->exporter().retryFailedClips();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_GT(runsFinished, before);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));
    // An unchanged URL, together with the three file names below, shows that a was not converted a
    // second time.
    EXPECT_EQ(model->clips().at(0).outputURL, first);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 1 clip."));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    EXPECT_FALSE(model->exporter().canRetryFailedClips());
    expectNothingLeft();
}

// One at a time a failure keeps the later clips from starting; the retry takes them up too, but not the
// clip that cannot be read.
TEST_F(BatchRun, RetryAfterAFailureOneAtATimeIncludesTheClipsItKeptFromStarting) {
    // Two kinds of failure in one list: unreadable.mp4 fails its probe, while b.mp4 probes well
    // and is damaged afterwards, so it fails in the run.
    addAndProbe({clip("a.mp4"), file("unreadable.mp4", QByteArray(2048, 'x')), clip("b.mp4"), clip("c.mp4")});
    const QString broken = file("b.mp4", QByteArray(2048, 'x'));
    // Starts with a space because it is appended to the summary of the run.
    const QString note =
        QStringLiteral(" 1 clip left out: ") + model->clips().at(1).errorMessage.value_or(QString());
    ASSERT_TRUE(convert());
    // The run follows the list: a converts, the unreadable clip is passed over, b fails, and c is
    // left ready without having started.
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::failed,
                                             ClipStatus::ready}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 1 succeeded, 1 failed.") + note);
    ASSERT_TRUE(model->exporter().canRetryFailedClips());
    QFile::remove(broken);
    ASSERT_TRUE(QFile::copy(sourcePath("c.mp4"), broken));
    // Takes up b, which failed, and c, which was held back; hence the "converted 2 clips" at the
    // end.
    model->exporter().retryFailedClips();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(),
              (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::done, ClipStatus::done}));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    // The clip left out was never part of the run, so the retry has nothing to say of it.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 2 clips."));
}

// Once the failed rows are gone a retry has nothing to retry; the clips the failure kept from starting
// are the rest to convert.
TEST_F(BatchRun, DeletingTheFailedRowsWithdrawsTheRetryAndLeavesTheRestToConvert) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    // Overwrites b after its probe, so it enters the run as a ready clip and fails there.
    file("b.mp4", QByteArray(2048, 'x'));
    ASSERT_TRUE(convert());
    ASSERT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::ready}));
    ASSERT_TRUE(model->exporter().canRetryFailedClips());
    // Removing a row changes which commands apply, and the controller has to announce that;
    // otherwise a view would go on offering the retry.
    int commandsChanged = 0;
    QObject::connect(&model->exporter(), &ExportController::runCommandsChanged, [&] { ++commandsChanged; });
    model->removeClip(model->clips().at(1).id);
    EXPECT_FALSE(model->exporter().canRetryFailedClips());
    EXPECT_GT(commandsChanged, 0);
    ASSERT_TRUE(model->exporter().canConvertRemaining());
    model->exporter().convertRemaining();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>(2, ClipStatus::done));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "c_graded.mp4"}));
}

// A converted clip keeps its check until what it would export changes: its grade or its trim.
TEST_F(BatchRun, ChangingTheGradeOrTrimOfAConvertedClipClearsItsCheck) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    const QUuid first = model->clips().at(0).id;
    // Each case makes one change to the selected first clip and says whether that clip must lose
    // its check.
    const struct {
        const char* what;
        std::function<void()> change;
        bool clears;
    } cases[] = {
        {"exposure",
         [&] {
             model->preview().liveGrade().setExposure(1.0);
             model->preview().commitLiveGrade();
         },
         true},
        {"in point", [&] { model->trim().setInPoint(0.3); }, true},
        {"out point", [&] { model->trim().setOutPoint(0.7); }, true},
        {"reset adjustments", [&] { model->preview().resetAdjustments(); }, true},
        {"applied to all",
         [&] {
             model->preview().liveGrade().setSaturation(0.5);
             model->preview().applyAdjustmentsToAll();
         },
         true},
        {"playhead", [&] { model->preview().setPosition(0.5); }, false},
        {"out point at the end", [&] { model->trim().setOutPoint(*model->clips().at(0).duration); }, false},
    };
    // Both converted, ungraded and whole, before each change.
    QList<ClipItem> converted = model->clips();
    // The converted state is set by hand, so the test needs no real run.
    for (ClipItem& clip : converted) {
        clip.status = ClipStatus::done;
        clip.progress = 1;
    }
    // Gives the reset case a grade to undo, and differs from the 1.0 that the exposure case sets.
    converted[0].grade.exposure = 0.5;
    for (const auto& c : cases) {
        // Puts both clips back to converted before each case, so no case depends on the one
        // before. The ids come with the copies, so the selection by id still finds the first clip.
        model->setClips(converted);
        model->selectClip(first);
        c.change();
        EXPECT_EQ(model->clips().at(0).status, c.clears ? ClipStatus::ready : ClipStatus::done) << c.what;
        // A remainder needs converted and unconverted clips side by side. Changing one clip gives
        // that; applying to all changes both, so no converted clip is left. The label is compared
        // as a std::string to compare its text and not its address.
        EXPECT_EQ(model->exporter().canConvertRemaining(),
                  c.clears && c.what != std::string("applied to all"))
            << c.what;
    }
}

TEST_F(BatchRun, TheEstimateIsPublishedWhileConvertingAndClearedAfter) {
    // Each clip reports its progress over 5 s, past the time the estimate takes to settle.
    testsupport::PacedFFmpeg paced(10, 0.5);
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    setJobs(2);
    // Gathers only non-empty estimates, so that the clearing at the end does not become the last
    // entry whose text is checked.
    QStringList estimates;
    QObject::connect(&model->exporter(), &ExportController::conversionEstimateChanged, [&] {
        if (!model->exporter().conversionEstimate().isEmpty()) {
            estimates << model->exporter().conversionEstimate();
        }
    });
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), QList<ClipStatus>(2, ClipStatus::done));
    ASSERT_FALSE(estimates.isEmpty()) << "no estimate during a run of several seconds";
    EXPECT_TRUE(estimates.last().contains(QStringLiteral("\u00d7 real time")))
        << estimates.last().toStdString();
    EXPECT_TRUE(estimates.last().contains(QStringLiteral(" left"))) << estimates.last().toStdString();
    // The estimate must be gone when the run is over, or the window would go on showing a time
    // left.
    EXPECT_EQ(model->exporter().conversionEstimate(), QString());
}
