#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/FileManager.h"

// The run's reports as the window shows them: clip statuses, the status line, the overall fraction and
// the selection, which follows the run.

void ExportController::connectRun(ExportRun* run) {
    connect(run, &ExportRun::finished, run, &QObject::deleteLater);
    connect(run, &ExportRun::clipStarted, this, &ExportController::runClipStarted);
    connect(run, &ExportRun::clipProgress, this, [this](int index, double fraction, double runFraction) {
        if (clips_.edit(exportRun_->plan().clips.at(index).id, [&](ClipItem& c) { c.progress = fraction; })) {
            setConversionFraction(runFraction);
        }
        setConversionEstimate(exportRun_->estimateText());
    });
    connect(run, &ExportRun::clipFinished, this, &ExportController::runClipFinished);
    connect(run, &ExportRun::joinStarted, this, [this] { hooks_.showStatus(tr("Combining clips…")); });
    connect(run, &ExportRun::joinProgress, this, [this](double runFraction) {
        setConversionFraction(runFraction);
        setConversionEstimate(exportRun_->estimateText());
    });
    connect(run, &ExportRun::joinFinished, this, &ExportController::runJoinFinished);
    connect(run, &ExportRun::finished, this, &ExportController::runFinished);
}

// The status line names the clip started last, and how many more are converting beside it.
void ExportController::showRunningClips() {
    if (!exportRun_ || exportRun_->isFinishingRunning() || runningClips_.isEmpty()) {
        return;
    }
    const int position = clips_.rowOf(runningClips_.last());
    if (position < 0) {
        return;
    }
    const QString name = clips_.at(position).name;
    const qsizetype others = runningClips_.size() - 1;
    if (exportRun_->plan().combines()) {
        hooks_.showStatus(others > 0 ? tr("Preparing %1 and %2 more…").arg(name).arg(others)
                                     : tr("Preparing %1…").arg(name));
    } else {
        hooks_.showStatus(others > 0 ? tr("Converting %1 and %2 more…").arg(name).arg(others)
                                     : tr("Converting %1…").arg(name));
    }
}

void ExportController::runClipStarted(int index) {
    const QUuid id = exportRun_->plan().clips.at(index).id;
    if (clips_.rowOf(id) < 0) {
        return;
    }
    clips_.edit(id, [](ClipItem& c) {
        c.status = ClipStatus::converting;
        c.progress = 0;
    });
    // The selection follows the run without reloading the preview; the sliders show the clip it is on
    // (whose values were committed when the run started).
    hooks_.followClip(clips_.at(clips_.rowOf(id)));
    runningClips_.removeAll(id);
    runningClips_ << id;
    showRunningClips();
}

void ExportController::runClipFinished(int index, const ExportRun::ClipResult& result, double runFraction) {
    const QUuid id = exportRun_->plan().clips.at(index).id;
    runningClips_.removeAll(id);
    showRunningClips();
    switch (result.outcome) {
    case ExportRun::ClipOutcome::converted:
    case ExportRun::ClipOutcome::partReady:
        clips_.edit(id, [&](ClipItem& c) {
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
        clips_.edit(id, [](ClipItem& c) {
            c.status = ClipStatus::ready;
            c.progress = 0;
        });
        break;
    case ExportRun::ClipOutcome::failed:
        if (clips_.edit(id, [&](ClipItem& c) {
                c.status = ClipStatus::failed;
                c.errorMessage = result.error;
            })) {
            hooks_.showError(result.error);
        }
        break;
    case ExportRun::ClipOutcome::dropped:
        break;
    }
}

void ExportController::runJoinFinished(const ExportRun::JoinResult& result) {
    if (result.output) {
        const QUrl joined = QUrl::fromLocalFile(*result.output);
        for (const ClipItem& planned : exportRun_->plan().clips) {
            clips_.edit(planned.id, [&](ClipItem& clip) {
                clip.status = ClipStatus::done;
                clip.progress = 1;
                clip.outputURL = joined;
            });
        }
        setConversionFraction(1);
    } else if (!result.stopped) {
        hooks_.showError(result.error);
        // The join's own clips failed with it; a clip added during the run was never part of it.
        for (const ClipItem& planned : exportRun_->plan().clips) {
            clips_.edit(planned.id, [&](ClipItem& clip) {
                if (clip.status != ClipStatus::failed) {
                    clip.status = ClipStatus::failed;
                    clip.errorMessage = result.error;
                }
            });
        }
    }
}

void ExportController::runFinished(const ExportRun::Summary& summary) {
    // Parts converted for a join that never happened are not results: those clips are ready again.
    clips_.editEach([](ClipItem& clip) {
        if (clip.status == ClipStatus::converting) {
            clip.status = ClipStatus::ready;
            clip.progress = 0;
        }
    });
    // What a retry takes up: the clips of this run that did not come out, when something failed.
    if (summary.failed > 0 && !summary.stopped) {
        for (const ClipItem& planned : exportRun_->plan().clips) {
            const int position = clips_.rowOf(planned.id);
            if (position >= 0 && clips_.at(position).status != ClipStatus::done) {
                retryClipIDs_ << planned.id;
            }
        }
    }
    runningClips_.clear();
    setIsConverting(false);
    setConversionEstimate({});
    hooks_.showStatus(leftOutNote_.isEmpty() ? summary.statusText()
                                             : summary.statusText() + u' ' + leftOutNote_);
    exportRun_.clear();
    emit runCommandsChanged();
    hooks_.runEnded();
    emit conversionRunFinished();
}

void ExportController::forgetRemovedClips() {
    if (exportRun_) {
        for (const ClipItem& planned : exportRun_->plan().clips) {
            if (clips_.rowOf(planned.id) < 0) {
                exportRun_->dropClip(planned.id);
            }
        }
    }
    // Retry Failed Clips may have lost the clips it was for.
    emit runCommandsChanged();
}

void ExportController::revealOutput() {
    if (outputFolder_) {
        FileManager::showFolder(*outputFolder_, this, [this, folder = *outputFolder_] {
            hooks_.showStatus(tr("No file manager was found to show %1.").arg(folder.toLocalFile()));
        });
    }
}

void ExportController::revealClip(const QUuid& id) {
    const std::optional<ClipItem> clip = clips_.find(id);
    if (!clip || !clip->outputURL) {
        return;
    }
    const QUrl output = *clip->outputURL;
    FileManager::showItem(output, this, [this, output] {
        hooks_.showStatus(tr("No file manager was found to show %1.").arg(output.toLocalFile()));
    });
}
