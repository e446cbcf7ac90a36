#include "App/ExportController.h"

#include "App/ClipList.h"
#include "App/LookController.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipPieces.h"
#include "Export/ExportJobs.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

// The run's commands and options: the plan is built from the list, the look and the options, and the run
// it starts reports back through ExportControllerReports.cpp.

ExportController::ExportController(ClipList& clips, LookController& look, FFmpegService& ffmpeg,
                                   QString workspace, Hooks hooks, QObject* parent)
    : QObject(parent)
    , clips_(clips)
    , look_(look)
    , ffmpeg_(ffmpeg)
    , workspace_(std::move(workspace))
    , hooks_(std::move(hooks)) {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty()) {
        outputFolder_ = QUrl::fromLocalFile(QDir(movies).filePath(QStringLiteral("Loomcut")));
    }
    connect(&clips_, &QAbstractItemModel::rowsRemoved, this, &ExportController::forgetRemovedClips);
    connect(&clips_, &QAbstractItemModel::modelReset, this, &ExportController::forgetRemovedClips);
}

ExportController::~ExportController() {
    // Its tools stop while the engine that runs them is still there; what it reports now reaches no one.
    if (exportRun_) {
        exportRun_->disconnect(this);
        exportRun_->stop();
    }
}

void ExportController::setOutputFolder(std::optional<QUrl> folder) {
    publish(outputFolder_, std::move(folder), &ExportController::outputFolderChanged);
}

void ExportController::chooseOutputFolder() {
    if (isConverting_ || !hooks_.choose) {
        return;
    }
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::folder;
    request.purpose = FileChooserRequest::Purpose::outputFolder;
    request.canCreateDirectories = true;
    request.prompt = tr("Choose");
    request.message = tr("Folder for converted clips");
    const auto urls = hooks_.choose(request);
    if (urls && !urls->isEmpty()) {
        setOutputFolder(urls->first());
    }
}

void ExportController::setSettings(EncodeSettings settings) {
    publish(settings_, settings, &ExportController::settingsChanged);
    if (encoderHintShown_) {
        showEncoderHint();
    }
}

int ExportController::automaticJobs() const {
    return ExportJobs::automaticJobs(clips_.clips(), ExportJobs::availableCores());
}

void ExportController::setIsConverting(bool value) {
    look_.setLocked(value);
    publish(isConverting_, value, &ExportController::isConvertingChanged);
}

void ExportController::setConversionFraction(double value) {
    publish(conversionFraction_, value, &ExportController::conversionFractionChanged);
}

void ExportController::setConversionEstimate(QString text) {
    publish(conversionEstimate_, std::move(text), &ExportController::conversionEstimateChanged);
}

bool ExportController::canConvert() const {
    return !clips_.isEmpty() && outputFolder_.has_value() && !isConverting_;
}

void ExportController::start() {
    QList<QUuid> ids;
    for (const ClipItem& clip : clips_.clips()) {
        ids << clip.id;
    }
    startRun(ids);
}

bool ExportController::canRetryFailedClips() const {
    if (!canConvert()) {
        return false;
    }
    // Offered while a failed clip of the last run is still in the list, and something would convert.
    bool failed = false;
    bool usable = false;
    for (const ClipItem& clip : clips_.clips()) {
        if (retryClipIDs_.contains(clip.id)) {
            failed = failed || clip.status == ClipStatus::failed;
            usable = usable || !clip.isUnusable();
        }
    }
    return failed && usable;
}

bool ExportController::canConvertRemaining() const {
    // A join is one video of every clip: there is no rest of it to convert.
    if (!canConvert() || settings_.concatenateClips) {
        return false;
    }
    const QList<ClipItem>& clips = clips_.clips();
    const auto done = [](const ClipItem& clip) { return clip.status == ClipStatus::done; };
    return std::any_of(clips.cbegin(), clips.cend(), done) &&
           std::any_of(clips.cbegin(), clips.cend(),
                       [&](const ClipItem& clip) { return !done(clip) && !clip.isUnusable(); });
}

void ExportController::convertRemaining() {
    if (!canConvertRemaining()) {
        return;
    }
    QList<QUuid> ids;
    for (const ClipItem& clip : clips_.clips()) {
        if (clip.status != ClipStatus::done) {
            ids << clip.id;
        }
    }
    startRun(ids);
}

void ExportController::retryFailedClips() {
    if (!canRetryFailedClips()) {
        return;
    }
    QList<QUuid> ids;
    // In list order, as it stands now.
    for (const ClipItem& clip : clips_.clips()) {
        if (retryClipIDs_.contains(clip.id)) {
            ids << clip.id;
        }
    }
    startRun(ids);
}

bool ExportController::canStopAfterCurrentClip() const {
    return isConverting_ && exportRun_ && !exportRun_->isFinishingRunning() && !exportRun_->isStopped() &&
           !exportRun_->plan().combines();
}

void ExportController::stopAfterCurrentClip() {
    if (!canStopAfterCurrentClip()) {
        return;
    }
    exportRun_->finishRunning();
    hooks_.showStatus(runningClips_.size() == 1
                          ? tr("Finishing the running clip…")
                          : tr("Finishing the %1 running clips…").arg(runningClips_.size()));
    emit runCommandsChanged();
}

void ExportController::cancel() {
    if (exportRun_) {
        exportRun_->stop();
    }
    setConversionEstimate({});
    setIsConverting(false);
    hooks_.showStatus(tr("Conversion stopped."));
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
        reasons << (reason.contains(clip.name) ? reason
                                               : ExportController::tr("%1: %2").arg(clip.name, reason));
    }
    const QString count = clips.size() == 1 ? ExportController::tr("1 clip left out:")
                                            : ExportController::tr("%1 clips left out:").arg(clips.size());
    return count + u' ' + reasons.join(u' ');
}

} // namespace

// The clips of the list with these ids are converted; the others keep what they show. Clips that probing
// found unusable are left out with a note, so that one bad file does not stop the others.
void ExportController::startRun(const QList<QUuid>& requested) {
    if (!canConvert() || !outputFolder_ || requested.isEmpty()) {
        return;
    }
    QList<QUuid> ids;
    QList<ClipItem> leftOut;
    for (const ClipItem& clip : clips_.clips()) {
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
            hooks_.showStatus(leftOutNote_);
        }
        return;
    }
    hooks_.prepareRun();

    const QString folder = outputFolder_->toLocalFile();
    QDir().mkpath(folder); // a failure shows up as each clip's own error

    setIsConverting(true);
    setConversionFraction(0);
    setConversionEstimate({});
    hooks_.showError(std::nullopt);
    clips_.editEach([&](ClipItem& clip) {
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

void ExportController::refuseRun(const QString& error, const QString& status) {
    setIsConverting(false);
    hooks_.showError(error);
    hooks_.showStatus(status);
    emit runCommandsChanged();
    emit conversionRunFinished();
}

QCoro::Task<void> ExportController::launchRun(QString folder, quint64 serial, QList<QUuid> ids) {
    // The LUT is read again before any clip: a file that cannot be read stops the run here, and never
    // reaches ffmpeg.
    QPointer<ExportController> self(this);
    const Result<std::optional<QString>> lut = co_await look_.preparedLUTPath();
    if (!self) {
        co_return;
    }
    if (serial != runStartSerial_ || !isConverting_) {
        emit conversionRunFinished(); // stopped, or started again, while the LUT was read
        co_return;
    }
    if (!lut.ok()) {
        refuseRun(lut.error().message(), tr("Could not prepare the LUT."));
        co_return;
    }
    // A watermark chosen a moment ago, too, is what the user means to export with.
    while (look_.isReadingWatermark()) {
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
    const auto overlay = look_.preparedExportWatermark();
    if (!overlay.ok()) {
        refuseRun(overlay.error().message(), tr("Could not prepare the watermark."));
        co_return;
    }
    plan.watermark = overlay.value();
    for (const ClipItem& clip : clips_.clips()) {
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

    auto* run = new ExportRun(std::move(plan), ffmpeg_, this);
    exportRun_ = run;
    connectRun(run);
    emit runCommandsChanged();
    run->start();
}
