#include "App/AppModel.h"
#include "App/FileManager.h"

#include "App/ExportRun.h"
#include "App/LiveGrade.h"
#include "Engine/FFmpegService.h"

#include <QDir>

// The conversion run as the window sees it: the model builds the plan from its state, and the run's reports
// become clip statuses, texts, the overall fraction and the selection.

Result<std::optional<WatermarkOverlay>> AppModel::preparedExportWatermark() {
    if (!watermark_.url) {
        return std::optional<WatermarkOverlay>();
    }
    const Result<WatermarkOverlay> overlay = preparedWatermarkOverlay();
    if (!overlay.ok()) {
        return overlay.error();
    }
    return std::optional<WatermarkOverlay>(overlay.value());
}

void AppModel::startConversion() {
    if (!canConvert() || !outputFolder_) {
        return;
    }
    commitLiveGrade();
    pausePlayback(true);
    pauseTrimPlayback();

    const QString folder = outputFolder_->toLocalFile();
    QDir().mkpath(folder); // a failure shows up as each clip's own error

    setIsConverting(true);
    setConversionFraction(0);
    setErrorMessage(std::nullopt);
    for (ClipItem& clip : clips_) {
        clip.status = ClipStatus::ready;
        clip.progress = 0;
        clip.errorMessage.reset();
    }
    emit clipsChanged();

    if (exportRun_) {
        // A run still ending after a stop reports to no one.
        exportRun_->disconnect(this);
        exportRun_->stop();
        exportRun_.clear();
    }

    launchRun(folder, ++runStartSerial_);
}

QCoro::Task<void> AppModel::launchRun(QString folder, quint64 serial) {
    // The LUT is read again before any clip: a file that cannot be read stops the run here, and never
    // reaches ffmpeg.
    QPointer<AppModel> self(this);
    const Result<std::optional<QString>> lut = co_await preparedLUTPath();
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
        emit conversionRunFinished();
        co_return;
    }
    ExportPlan plan;
    plan.lutPath = lut.value();
    const auto overlay = preparedExportWatermark();
    if (!overlay.ok()) {
        setIsConverting(false);
        setErrorMessage(overlay.error().message());
        setStatusMessage(tr("Could not prepare the watermark."));
        emit conversionRunFinished();
        co_return;
    }
    plan.watermark = overlay.value();
    plan.clips = clips_;
    plan.settings = settings_;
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
    });
    connect(run, &ExportRun::clipFinished, this, &AppModel::runClipFinished);
    connect(run, &ExportRun::joinStarted, this, [this] { setStatusMessage(tr("Combining clips…")); });
    connect(run, &ExportRun::joinProgress, this, &AppModel::setConversionFraction);
    connect(run, &ExportRun::joinFinished, this, &AppModel::runJoinFinished);
    connect(run, &ExportRun::finished, this, &AppModel::runFinished);
    run->start();
}

void AppModel::runClipStarted(int index) {
    const ClipItem& planned = exportRun_->plan().clips.at(index);
    const int position = indexOfClip(planned.id);
    if (position < 0) {
        return;
    }
    editClip(planned.id, [](ClipItem& c) {
        c.status = ClipStatus::converting;
        c.progress = 0;
    });
    // The selection follows the run without reloading the preview; the sliders show the clip it is on
    // (whose values were committed when the run started).
    setSelectedClipID(planned.id);
    liveGradeClipID_ = planned.id;
    liveGrade_->setGrade(clips_.at(position).grade);
    const QString name = clips_.at(position).name;
    setStatusMessage(exportRun_->plan().combines() ? tr("Preparing %1…").arg(name)
                                                   : tr("Converting %1…").arg(name));
}

void AppModel::runClipFinished(int index, const ExportRun::ClipResult& result, double runFraction) {
    const QUuid id = exportRun_->plan().clips.at(index).id;
    switch (result.outcome) {
    case ExportRun::ClipOutcome::converted:
    case ExportRun::ClipOutcome::partReady:
        editClip(id, [&](ClipItem& c) {
            // A part is not done until the join is.
            const bool done = result.outcome == ExportRun::ClipOutcome::converted;
            c.status = done ? ClipStatus::done : ClipStatus::converting;
            c.progress = 1;
            if (done) {
                c.outputURL = QUrl::fromLocalFile(result.output);
            }
        });
        setConversionFraction(runFraction);
        break;
    case ExportRun::ClipOutcome::stopped:
        editClip(id, [](ClipItem& c) {
            c.status = ClipStatus::ready;
            c.progress = 0;
        });
        break;
    case ExportRun::ClipOutcome::failed:
        if (editClip(id, [&](ClipItem& c) {
                c.status = ClipStatus::failed;
                c.errorMessage = result.error;
            })) {
            setErrorMessage(result.error);
        }
        break;
    case ExportRun::ClipOutcome::dropped:
        break;
    }
}

void AppModel::runJoinFinished(const ExportRun::JoinResult& result) {
    if (result.output) {
        const QUrl joined = QUrl::fromLocalFile(*result.output);
        for (const ClipItem& planned : exportRun_->plan().clips) {
            if (const int position = indexOfClip(planned.id); position >= 0) {
                ClipItem& clip = clips_[position];
                clip.status = ClipStatus::done;
                clip.progress = 1;
                clip.outputURL = joined;
            }
        }
        emit clipsChanged();
        setConversionFraction(1);
    } else if (!result.stopped) {
        setErrorMessage(result.error);
        for (ClipItem& clip : clips_) {
            if (clip.status != ClipStatus::failed) {
                clip.status = ClipStatus::failed;
                clip.errorMessage = result.error;
            }
        }
        emit clipsChanged();
    }
}

void AppModel::runFinished(const ExportRun::Summary& summary) {
    // Parts converted for a join that never happened are not results: those clips are ready again.
    bool settled = false;
    for (ClipItem& clip : clips_) {
        if (clip.status == ClipStatus::converting) {
            clip.status = ClipStatus::ready;
            clip.progress = 0;
            settled = true;
        }
    }
    if (settled) {
        emit clipsChanged();
    }
    setIsConverting(false);
    setStatusMessage(summary.statusText());
    exportRun_.clear();
    emit conversionRunFinished();
}

void AppModel::dropRemovedClipsFromRun() {
    if (!exportRun_) {
        return;
    }
    for (const ClipItem& planned : exportRun_->plan().clips) {
        if (indexOfClip(planned.id) < 0) {
            exportRun_->dropClip(planned.id);
        }
    }
}

void AppModel::cancelConversion() {
    if (exportRun_) {
        exportRun_->stop();
    }
    setIsConverting(false);
    setStatusMessage(tr("Conversion stopped."));
}

void AppModel::revealOutput() {
    if (outputFolder_) {
        FileManager::showFolder(*outputFolder_, this);
    }
}
