/*
 * Carries an export from its plan to its closing summary. start() enters run(), which fixes the
 * output names, launches up to jobs_ workers and waits for them; each worker loops through
 * takeNext(), convert() and record() until no clip may start. A combining plan then joins the
 * collected parts, and finished() comes last. The workers are coroutines sharing the run's members
 * without locks, taking turns where they suspend. Since a signal handler or a wait may see the run
 * deleted, `self` is tested before members are touched again.
 */
#include "Export/ExportRun.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/FFmpegService.h"
#include "Engine/GradeBaker.h"
#include "Export/ExportFiles.h"
#include "Export/ExportJobs.h"
#include "Models/VideoNormalization.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace ExportFiles;

namespace {

// Removes a folder when the scope ends, or earlier when asked.
class RemoveFolderOnExit {
public:
    explicit RemoveFolderOnExit(QString path)
        : path_(std::move(path)) {}
    ~RemoveFolderOnExit() { removeNow(); }
    RemoveFolderOnExit(const RemoveFolderOnExit&) = delete;
    RemoveFolderOnExit& operator=(const RemoveFolderOnExit&) = delete;

    void removeNow() {
        // An empty path means there is nothing to remove; QDir would take it for the current
        // directory. Clearing it afterwards makes the destructor's second call harmless.
        if (!path_.isEmpty()) {
            QDir(path_).removeRecursively();
            path_.clear();
        }
    }

private:
    QString path_;
};

} // namespace

QString ExportRun::Summary::statusText() const {
    QString counts = countsText();
    // Failed names appear only when the run was not stopped. A single short output is quoted in
    // full, while several are reduced to a number to keep the line short.
    if (!stopped && !failedClips.isEmpty()) {
        counts += u' ' + tr("Failed: %1.").arg(failedClips.join(QStringLiteral(", ")));
    }
    if (stopped || shortOutputs.isEmpty()) {
        return counts;
    }
    if (shortOutputs.size() == 1) {
        return counts + u' ' + shortOutputs.first() + u'.';
    }
    return counts + u' ' + tr("%1 clips came out incomplete.").arg(QString::number(shortOutputs.size()));
}

QString ExportRun::Summary::countsText() const {
    if (stopped) {
        return tr("Conversion stopped.");
    }
    // Tested before the plain failure count, so that a run ended early also reports the clips it
    // left.
    if (endedEarly) {
        if (failed > 0) {
            return tr("Stopped after the running clips: %1 converted, %2 failed, %3 left.")
                .arg(QString::number(succeeded), QString::number(failed), QString::number(left));
        }
        return tr("Stopped after the running clips: %1 converted, %2 left.")
            .arg(QString::number(succeeded), QString::number(left));
    }
    if (failed > 0) {
        return tr("Finished: %1 succeeded, %2 failed.")
            .arg(QString::number(succeeded), QString::number(failed));
    }
    // For a join, succeeded holds the number of parts that went into the one file.
    if (succeeded > 0 && combined) {
        return tr("Done: combined %1 clips into one video.").arg(QString::number(succeeded));
    }
    if (succeeded == 1) {
        return tr("Done: converted 1 clip.");
    }
    if (succeeded > 1) {
        return tr("Done: converted %1 clips.").arg(QString::number(succeeded));
    }
    // Reached when nothing succeeded or failed, for instance when every clip was dropped.
    return tr("Conversion stopped.");
}

ExportRun::ExportRun(ExportPlan plan, FFmpegService& ffmpeg, QObject* parent)
    : QObject(parent)
    , plan_(std::move(plan))
    , ffmpeg_(ffmpeg) {
    // The plan's baker stays its owner's, while one made here is a child of the run and goes with
    // it. The random folder name keeps the cubes of runs sharing a workspace apart.
    baker_ = plan_.baker
                 ? plan_.baker
                 : new GradeBaker(ffmpeg_.runner(),
                                  plan_.workspace.isEmpty()
                                      ? QString()
                                      : QDir(plan_.workspace)
                                            .filePath(QStringLiteral("bake-") +
                                                      QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                  GradeBaker::modeFromEnvironment(), this);
    // The parts of a join share the first clip's frame: even, as the encoders need, and never empty.
    if (!plan_.clips.isEmpty()) {
        const ClipItem& first = plan_.clips.first();
        const int width = first.width.value_or(1920);
        const int height = first.height.value_or(1080);
        // Rounds down to even: 1081 becomes 1080, and 1 becomes 0, which the lower bound raises to
        // 2.
        width_ = std::max(width - width % 2, 2);
        height_ = std::max(height - height % 2, 2);
    }
    // A dry run runs nothing: its commands are recorded one after another, in list order.
    jobs_ = plan_.recorder ? 1 : ExportJobs::jobsFor(plan_.jobs, plan_.clips, ExportJobs::availableCores());
    // Both lists are indexed like plan_.clips, so they need an entry for each clip before any
    // index is used.
    fractions_ = QList<double>(plan_.clips.size(), 0.0);
    outputs_ = QStringList(plan_.clips.size(), QString());
}

ExportRun::~ExportRun() {
    token_->cancel();
}

void ExportRun::start() {
    if (started_) {
        return;
    }
    started_ = true;
    run();
}

void ExportRun::stop() {
    token_->cancel();
}

void ExportRun::finishRunning() {
    // Only sets a flag that takeNext() reads; no token is cancelled, so conversions under way go
    // on.
    finishRunning_ = true;
}

QString ExportRun::estimateText() const {
    return clock_.isValid() ? estimate_.text(now()) : QString();
}

void ExportRun::dropClip(const QUuid& id) {
    // Recorded before the cancel, so that convert() finds the clip dropped when it resumes and
    // reports that instead of a stop. A clip still waiting for its cube has no entry in running_;
    // convert() checks dropped_ after that wait.
    dropped_.insert(id);
    if (const auto found = running_.constFind(id); found != running_.cend()) {
        found.value()->cancel();
    }
    for (qsizetype i = 0; i < plan_.clips.size(); ++i) {
        if (plan_.clips.at(i).id == id) {
            estimate_.skip(int(i));
            // Counted as passed, so that the run's fraction still reaches the end.
            fractions_[i] = 1;
        }
    }
}

double ExportRun::runFraction() const {
    // The join is one extra step: with 4 clips all converted, the fraction is 4 / 5 = 0.8 until
    // the join moves it on. The minimum of 1 avoids dividing by zero for an empty plan.
    const double total = double(std::max<qsizetype>(plan_.clips.size(), 1) + (plan_.combines() ? 1 : 0));
    double sum = 0;
    for (const double fraction : fractions_) {
        sum += fraction;
    }
    return sum / total;
}

void ExportRun::decideNames(const QString& joinFolder) {
    for (qsizetype i = 0; i < plan_.clips.size(); ++i) {
        if (isDropped(int(i))) {
            continue;
        }
        // Parts are named by index, so clip 7 becomes 007.mp4 and equal source names cannot clash.
        outputs_[i] = plan_.combines() ? QDir(joinFolder).filePath(QString::asprintf("%03d.mp4", int(i)))
                                       : clipOutputPath(plan_.clips.at(i), plan_.folder, claimed_);
        // Claimed at once, before the file exists: two sources called A.mov get A_graded.mp4 and
        // A_graded-2.mp4.
        claimed_.insert(outputs_.at(i));
    }
}

QCoro::Task<void> ExportRun::run() {
    const QPointer<ExportRun> self(this);
    const bool combine = plan_.combines();
    const QString joinFolder =
        combine
            ? QDir(plan_.workspace)
                  .filePath(QStringLiteral("concat-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
            : QString();
    // A dry run leaves the folder: the recorded commands write their parts there.
    RemoveFolderOnExit joinFolderCleanup(plan_.recorder ? QString() : joinFolder);
    if (combine) {
        QDir().mkpath(joinFolder); // a failure shows up as the first part's own error
    }
    if (!plan_.recorder) {
        // What a killed or crashed run left here goes; a running program's files are left alone.
        ffmpegoutput::removeAbandonedWorkingFiles(plan_.folder);
    }

    // Must precede the workers, because convert() reads its path from outputs_.
    decideNames(joinFolder);
    summary_.combined = combine;
    QList<double> lengths;
    for (const ClipItem& clip : plan_.clips) {
        lengths << playedLength(clip);
    }
    clock_.start();
    estimate_.start(lengths, now());

    std::vector<QCoro::Task<void>> workers;
    // Never more workers than clips: 3 clips with 16 jobs get 3. An empty plan gets one worker,
    // which finds nothing and ends.
    const int count = std::min<int>(jobs_, std::max<int>(int(plan_.clips.size()), 1));
    for (int w = 0; w < count; ++w) {
        // A QCoro task runs as soon as it is called, up to its first suspension, so clips can
        // start inside this loop.
        workers.push_back(worker(self));
    }
    // Awaiting them one by one waits for all: a worker already done answers at once.
    for (QCoro::Task<void>& task : workers) {
        co_await std::move(task);
        if (!self) {
            co_return;
        }
    }

    int planned = 0;
    for (qsizetype i = 0; i < plan_.clips.size(); ++i) {
        // Counted after the workers are done, because clips may have been dropped meanwhile.
        planned += isDropped(int(i)) ? 0 : 1;
    }
    // Of 5 clips with one dropped during its conversion, 4 are planned and 4 parts suffice; a part
    // lost to a failure or stop leaves the numbers unequal and no join is made.
    const bool everyPart = !parts_.isEmpty() && parts_.size() == planned;
    if (combine && everyPart && !failed_ && !token_->isCancelled()) {
        emit joinStarted();
        // The estimate starts afresh with the join as its single item, as long as all the clips
        // together.
        estimate_.start({std::accumulate(lengths.cbegin(), lengths.cend(), 0.0)}, now());
        // parts_ is a map keyed by index, so values() gives list order whichever part finished
        // first.
        const JoinResult joined = co_await join(parts_.values(), self);
        if (!self) {
            co_return;
        }
        if (joined.output) {
            // Parts are counted only here, since they are worth nothing without the join. A
            // stopped join adds to neither count, which leaves its clips in `left`.
            summary_.succeeded = int(parts_.size());
        } else if (!joined.stopped) {
            summary_.failed = int(parts_.size());
        }
        emit joinFinished(joined);
    }
    // The run lets go of its files before it says it has ended; a dry run's commands still read them.
    joinFolderCleanup.removeNow();
    if (!plan_.recorder) {
        baker_->removeFiles();
    }
    summary_.stopped = token_->isCancelled();
    int notStarted = 0;
    for (qsizetype i = 0; i < plan_.clips.size(); ++i) {
        if (!isDropped(int(i)) && !startedClips_.contains(int(i))) {
            ++notStarted;
        }
    }
    // Of 5 planned clips with 3 converted and 1 failed, 1 is left.
    summary_.left = planned - summary_.succeeded - summary_.failed;
    // A request that came when the last clip had already started cut nothing off, so it does not
    // count as ending early.
    summary_.endedEarly = finishRunning_ && notStarted > 0 && !failed_;
    // Kept last: a handler may delete the run, and no member is used after it.
    emit finished(summary_);
}

int ExportRun::takeNext() {
    // Asked before each clip, so a stop, a failure that ends the run or a wish to finish takes
    // effect at the next one. The result -1 ends the worker.
    if (token_->isCancelled() || failed_ || finishRunning_) {
        return -1;
    }
    while (next_ < plan_.clips.size() && isDropped(next_)) {
        ++next_;
    }
    if (next_ >= plan_.clips.size()) {
        return -1;
    }
    startedClips_.insert(next_);
    // There is no suspension between choosing the index and moving past it, so two workers cannot
    // take the same clip.
    return next_++;
}

QCoro::Task<void> ExportRun::worker(QPointer<ExportRun> self) {
    for (int index = takeNext(); index >= 0; index = takeNext()) {
        emit clipStarted(index);
        if (!self) {
            co_return;
        }
        const ClipResult result = co_await convert(index, self);
        if (!self) {
            co_return;
        }
        // Recorded before the signal, so that runFraction() includes this clip, and before the
        // next takeNext(), which must see a failure.
        record(index, result);
        emit clipFinished(index, result, runFraction());
        if (!self) {
            co_return;
        }
    }
}

void ExportRun::record(int index, const ClipResult& result) {
    if (!result.notice.isEmpty()) {
        summary_.shortOutputs << plan_.clips.at(index).name + u' ' + result.notice;
    }
    switch (result.outcome) {
    case ClipOutcome::converted:
        ++summary_.succeeded;
        fractions_[index] = 1;
        break;
    case ClipOutcome::partReady:
        // Not added to succeeded yet; run() does that once the join is made.
        parts_.insert(index, result.output);
        fractions_[index] = 1;
        break;
    case ClipOutcome::failed:
        ++summary_.failed;
        // Stays false when the plan goes on after failures; only then is the name listed, as the
        // run carries on past the clip.
        failed_ = plan_.stopsOnFailure();
        if (!failed_) {
            summary_.failedClips << plan_.clips.at(index).name;
        }
        fractions_[index] = 1;
        estimate_.skip(index);
        if (plan_.combines()) {
            // No join will be made of the others: their parts would only be thrown away.
            for (const CancelTokenPtr& token : std::as_const(running_)) {
                // The cancelled parts come back as stopped, so they do not raise the failure
                // count.
                token->cancel();
            }
        }
        break;
    case ClipOutcome::stopped:
        // A stop of the whole run, or of a part after another failed: nothing new starts either way.
        estimate_.skip(index);
        break;
    case ClipOutcome::dropped:
        // dropClip() has already filled the clip's fraction and skipped it in the estimate.
        break;
    }
    // From here no new clip starts, so the waiting ones are skipped in the estimate too and add no
    // time to it.
    if (failed_ || finishRunning_ || token_->isCancelled()) {
        for (qsizetype i = 0; i < plan_.clips.size(); ++i) {
            if (!startedClips_.contains(int(i))) {
                estimate_.skip(int(i));
            }
        }
    }
}
