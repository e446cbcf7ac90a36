#include "App/AppModel.h"

#include "App/ClipList.h"
#include "App/LookController.h"
#include "App/TrimSession.h"

#include "App/LiveGrade.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipPieces.h"
#include "Export/ExportJobs.h"
#include "Export/ExportRun.h"

#include <QDir>
#include <QSettings>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

// The conversion run as the window sees it: the model builds the plan from its state, and the run's reports
// become clip statuses, texts, the overall fraction and the selection.

void AppModel::startConversion() {
    QList<QUuid> ids;
    for (const ClipItem& clip : std::as_const(clips())) {
        ids << clip.id;
    }
    startRun(ids);
}

bool AppModel::canRetryFailedClips() const {
    if (!canConvert()) {
        return false;
    }
    // Offered while a failed clip of the last run is still in the list, and something would convert.
    bool failed = false;
    bool usable = false;
    for (const ClipItem& clip : clips()) {
        if (retryClipIDs_.contains(clip.id)) {
            failed = failed || clip.status == ClipStatus::failed;
            usable = usable || !clip.isUnusable();
        }
    }
    return failed && usable;
}

bool AppModel::canConvertRemaining() const {
    // A join is one video of every clip: there is no rest of it to convert.
    if (!canConvert() || settings_.concatenateClips) {
        return false;
    }
    const auto done = [](const ClipItem& clip) { return clip.status == ClipStatus::done; };
    return std::any_of(clips().cbegin(), clips().cend(), done) &&
           std::any_of(clips().cbegin(), clips().cend(),
                       [&](const ClipItem& clip) { return !done(clip) && !clip.isUnusable(); });
}

void AppModel::convertRemaining() {
    if (!canConvertRemaining()) {
        return;
    }
    QList<QUuid> ids;
    for (const ClipItem& clip : std::as_const(clips())) {
        if (clip.status != ClipStatus::done) {
            ids << clip.id;
        }
    }
    startRun(ids);
}

void AppModel::retryFailedClips() {
    if (!canRetryFailedClips()) {
        return;
    }
    QList<QUuid> ids;
    // In list order, as it stands now.
    for (const ClipItem& clip : std::as_const(clips())) {
        if (retryClipIDs_.contains(clip.id)) {
            ids << clip.id;
        }
    }
    startRun(ids);
}

bool AppModel::canStopAfterCurrentClip() const {
    return isConverting_ && exportRun_ && !exportRun_->isFinishingRunning() && !exportRun_->isStopped() &&
           !exportRun_->plan().combines();
}

void AppModel::stopAfterCurrentClip() {
    if (!canStopAfterCurrentClip()) {
        return;
    }
    exportRun_->finishRunning();
    setStatusMessage(runningClips_.size() == 1
                         ? tr("Finishing the running clip…")
                         : tr("Finishing the %1 running clips…").arg(runningClips_.size()));
    emit runCommandsChanged();
}

int AppModel::automaticJobs() const {
    return ExportJobs::automaticJobs(clips(), ExportJobs::availableCores());
}

void AppModel::setConversionEstimate(QString text) {
    publish(conversionEstimate_, std::move(text), &AppModel::conversionEstimateChanged);
}

namespace {

// The line that names the clips a run leaves out and why: "2 clips left out: empty.mp4 is empty: …".
QString leftOutNote(const QList<ClipItem>& clips) {
    if (clips.isEmpty()) {
        return {};
    }
    QStringList reasons;
    for (const ClipItem& clip : clips) {
        const QString reason = clip.errorMessage.value_or(QString());
        // The engine's texts name the file; one that does not gets the name in front.
        reasons << (reason.contains(clip.name) ? reason : AppModel::tr("%1: %2").arg(clip.name, reason));
    }
    const QString count = clips.size() == 1 ? AppModel::tr("1 clip left out:")
                                            : AppModel::tr("%1 clips left out:").arg(clips.size());
    return count + u' ' + reasons.join(u' ');
}

} // namespace

// The clips of the list with these ids are converted; the others keep what they show. Clips that probing
// found unusable are left out with a note, so that one bad file does not stop the others.
void AppModel::startRun(const QList<QUuid>& requested) {
    if (!canConvert() || !outputFolder_ || requested.isEmpty()) {
        return;
    }
    QList<QUuid> ids;
    QList<ClipItem> leftOut;
    for (const ClipItem& clip : std::as_const(clips())) {
        if (requested.contains(clip.id)) {
            if (clip.isUnusable()) {
                leftOut << clip;
            } else {
                ids << clip.id;
            }
        }
    }
    leftOutNote_ = leftOutNote(leftOut);
    if (ids.isEmpty()) {
        if (!leftOutNote_.isEmpty()) {
            setStatusMessage(leftOutNote_);
        }
        return;
    }
    commitLiveGrade();
    pausePlayback(true);
    trim_->pausePlayback();

    const QString folder = outputFolder_->toLocalFile();
    QDir().mkpath(folder); // a failure shows up as each clip's own error

    setIsConverting(true);
    setConversionFraction(0);
    setConversionEstimate({});
    setErrorMessage(std::nullopt);
    clipList_->editEach([&](ClipItem& clip) {
        if (ids.contains(clip.id)) {
            clip.status = ClipStatus::ready;
            clip.progress = 0;
            clip.errorMessage.reset();
            clip.notice.reset();
        }
    });
    retryClipIDs_.clear();
    runningClips_.clear();

    if (exportRun_) {
        // A run still ending after a stop reports to no one.
        exportRun_->disconnect(this);
        exportRun_->stop();
        exportRun_.clear();
    }

    launchRun(folder, ++runStartSerial_, ids);
}

QCoro::Task<void> AppModel::launchRun(QString folder, quint64 serial, QList<QUuid> ids) {
    // The LUT is read again before any clip: a file that cannot be read stops the run here, and never
    // reaches ffmpeg.
    QPointer<AppModel> self(this);
    const Result<std::optional<QString>> lut = co_await look_->preparedLUTPath();
    if (!self) {
        co_return;
    }
    if (serial != runStartSerial_ || !isConverting_) {
        emit conversionRunFinished(); // stopped, or started again, while the LUT was read
        co_return;
    }
    if (!lut.ok()) {
        setIsConverting(false);
        setErrorMessage(lut.error().message());
        setStatusMessage(tr("Could not prepare the LUT."));
        emit runCommandsChanged();
        emit conversionRunFinished();
        co_return;
    }
    // A watermark chosen a moment ago, too, is what the user means to export with.
    while (look_->isReadingWatermark()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
        if (!self) {
            co_return;
        }
    }
    if (serial != runStartSerial_ || !isConverting_) {
        emit conversionRunFinished();
        co_return;
    }
    ExportPlan plan;
    plan.lutPath = lut.value();
    const auto overlay = look_->preparedExportWatermark();
    if (!overlay.ok()) {
        setIsConverting(false);
        setErrorMessage(overlay.error().message());
        setStatusMessage(tr("Could not prepare the watermark."));
        emit runCommandsChanged();
        emit conversionRunFinished();
        co_return;
    }
    plan.watermark = overlay.value();
    for (const ClipItem& clip : std::as_const(clips())) {
        if (ids.contains(clip.id)) {
            plan.clips << clip;
        }
    }
    plan.settings = settings_;
    plan.jobs = settings_.jobs;
    // Not on the Export card: 1 converts each clip in one ffmpeg, for comparison or a single encoder pass.
    plan.pieces = std::clamp(QSettings().value(QStringLiteral("export/pieces"), 0).toInt(), 0,
                             ClipPieces::maximumPieces);
    plan.folder = folder;
    plan.workspace = workspace_;
    plan.recorder = commandRecorder_;

    auto* run = new ExportRun(std::move(plan), *ffmpeg_, this);
    exportRun_ = run;
    connect(run, &ExportRun::finished, run, &QObject::deleteLater);
    connect(run, &ExportRun::clipStarted, this, &AppModel::runClipStarted);
    connect(run, &ExportRun::clipProgress, this, [this](int index, double fraction, double runFraction) {
        if (editClip(exportRun_->plan().clips.at(index).id, [&](ClipItem& c) { c.progress = fraction; })) {
            setConversionFraction(runFraction);
        }
        setConversionEstimate(exportRun_->estimateText());
    });
    connect(run, &ExportRun::clipFinished, this, &AppModel::runClipFinished);
    connect(run, &ExportRun::joinStarted, this, [this] { setStatusMessage(tr("Combining clips…")); });
    connect(run, &ExportRun::joinProgress, this, [this](double runFraction) {
        setConversionFraction(runFraction);
        setConversionEstimate(exportRun_->estimateText());
    });
    connect(run, &ExportRun::joinFinished, this, &AppModel::runJoinFinished);
    connect(run, &ExportRun::finished, this, &AppModel::runFinished);
    emit runCommandsChanged();
    run->start();
}
