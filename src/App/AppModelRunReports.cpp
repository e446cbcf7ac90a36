#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/FileManager.h"
#include "App/LiveGrade.h"
#include "Export/ExportRun.h"

// The run's reports as the window shows them: clip statuses, the status line, the overall fraction and
// the selection, which follows the run.

// The status line names the clip started last, and how many more are converting beside it.
void AppModel::showRunningClips() {
    if (!exportRun_ || exportRun_->isFinishingRunning() || runningClips_.isEmpty()) {
        return;
    }
    const int position = indexOfClip(runningClips_.last());
    if (position < 0) {
        return;
    }
    const QString name = clips().at(position).name;
    const qsizetype others = runningClips_.size() - 1;
    if (exportRun_->plan().combines()) {
        setStatusMessage(others > 0 ? tr("Preparing %1 and %2 more…").arg(name).arg(others)
                                    : tr("Preparing %1…").arg(name));
    } else {
        setStatusMessage(others > 0 ? tr("Converting %1 and %2 more…").arg(name).arg(others)
                                    : tr("Converting %1…").arg(name));
    }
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
    publish(liveGradeClipID_, std::optional<QUuid>(planned.id), &AppModel::liveGradeClipChanged);
    liveGrade_->setGrade(clips().at(position).grade);
    runningClips_.removeAll(planned.id);
    runningClips_ << planned.id;
    showRunningClips();
}

void AppModel::runClipFinished(int index, const ExportRun::ClipResult& result, double runFraction) {
    const QUuid id = exportRun_->plan().clips.at(index).id;
    runningClips_.removeAll(id);
    showRunningClips();
    switch (result.outcome) {
    case ExportRun::ClipOutcome::converted:
    case ExportRun::ClipOutcome::partReady:
        editClip(id, [&](ClipItem& c) {
            // A part is not done until the join is.
            const bool done = result.outcome == ExportRun::ClipOutcome::converted;
            c.status = done ? ClipStatus::done : ClipStatus::converting;
            c.progress = 1;
            c.notice = result.notice.isEmpty() ? std::nullopt : std::optional<QString>(result.notice);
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
            clipList_->edit(planned.id, [&](ClipItem& clip) {
                clip.status = ClipStatus::done;
                clip.progress = 1;
                clip.outputURL = joined;
            });
        }
        setConversionFraction(1);
    } else if (!result.stopped) {
        setErrorMessage(result.error);
        // The join's own clips failed with it; a clip added during the run was never part of it.
        for (const ClipItem& planned : exportRun_->plan().clips) {
            clipList_->edit(planned.id, [&](ClipItem& clip) {
                if (clip.status != ClipStatus::failed) {
                    clip.status = ClipStatus::failed;
                    clip.errorMessage = result.error;
                }
            });
        }
    }
}

void AppModel::runFinished(const ExportRun::Summary& summary) {
    // Parts converted for a join that never happened are not results: those clips are ready again.
    clipList_->editEach([](ClipItem& clip) {
        if (clip.status == ClipStatus::converting) {
            clip.status = ClipStatus::ready;
            clip.progress = 0;
        }
    });
    // What a retry takes up: the clips of this run that did not come out, when something failed.
    if (summary.failed > 0 && !summary.stopped) {
        for (const ClipItem& planned : exportRun_->plan().clips) {
            const int position = indexOfClip(planned.id);
            if (position >= 0 && clips().at(position).status != ClipStatus::done) {
                retryClipIDs_ << planned.id;
            }
        }
    }
    runningClips_.clear();
    setIsConverting(false);
    setConversionEstimate({});
    setStatusMessage(leftOutNote_.isEmpty() ? summary.statusText()
                                            : summary.statusText() + u' ' + leftOutNote_);
    exportRun_.clear();
    emit runCommandsChanged();
    // The selection followed the run without reloading the preview, which kept the cores for the
    // encoders; now the preview shows the clip that is selected instead of the one the run began on.
    if (selectedClipID_ && previewClipID_ != selectedClipID_) {
        loadSelectedPreview();
    }
    emit conversionRunFinished();
}

void AppModel::forgetRemovedClips() {
    dropRemovedClipsFromRun();
    if (statusClipID_ && indexOfClip(*statusClipID_) < 0) {
        setStatusMessage(std::nullopt);
    }
    // Retry Failed Clips may have lost the clips it was for.
    emit runCommandsChanged();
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
    setConversionEstimate({});
    setIsConverting(false);
    setStatusMessage(tr("Conversion stopped."));
}

void AppModel::revealOutput() {
    if (outputFolder_) {
        FileManager::showFolder(*outputFolder_, this, [this, folder = *outputFolder_] {
            setStatusMessage(tr("No file manager was found to show %1.").arg(folder.toLocalFile()));
        });
    }
}
