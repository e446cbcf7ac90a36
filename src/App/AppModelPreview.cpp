#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/LookController.h"
#include "App/PreviewController.h"

#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipEditing.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

// Grade editing and the preview of the selected clip: live in the main player when it plays, otherwise a
// still that ffmpeg extracts and the still grader grades.

namespace {

constexpr int stillWidth = 1280;

} // namespace

void AppModel::setSourcePreview(std::optional<QImage> image) {
    publish(sourcePreview_, std::move(image), &AppModel::sourcePreviewChanged);
}

void AppModel::setGradedPreview(std::optional<QImage> image) {
    publish(gradedPreview_, std::move(image), &AppModel::gradedPreviewChanged);
}

void AppModel::setIsPreviewing(bool value) {
    publish(isPreviewing_, value, &AppModel::isPreviewingChanged);
}

bool AppModel::isPreviewPlayable() const {
    return clock_->isPlayable();
}

void AppModel::commitLiveGrade() {
    // The values belong to the clip they were copied from, which the selection may have left already (a
    // reload follows it), and they must not land in another clip.
    if (!liveGradeClipID_) {
        return;
    }
    editClip(*liveGradeClipID_, [this](ClipItem& clip) { clip.grade = liveGrade_->grade(); });
}

void AppModel::followCommittedGrade(const std::optional<ClipItem>& before) {
    if (!liveGradeClipID_) {
        return;
    }
    const int index = indexOfClip(*liveGradeClipID_);
    if (index < 0) {
        return;
    }
    const ClipItem& now = clips().at(index);
    // A plain reorder keeps values still being dragged; a new committed grade replaces them.
    if (before && before->grade == now.grade) {
        return;
    }
    liveGrade_->setGrade(now.grade);
    pushLiveGradeToPreview();
}

void AppModel::pushLiveGradeToPreview() {
    preview_->showGrade({liveGrade_->grade(), grader_->lut(), previewGradeChoice()});
    if (!clock_->isPlayable()) {
        refreshFallbackStill();
    }
}

void AppModel::resetAdjustments() {
    liveGrade_->setGrade(Grade{});
    commitLiveGrade();
    pushLiveGradeToPreview();
}

void AppModel::applyAdjustmentsToAll() {
    commitLiveGrade();
    clipList_->editEach([&](ClipItem& clip) {
        const ClipItem before = clip;
        clip.grade = liveGrade_->grade();
        ClipEditing::clearCheckIfChanged(before, clip);
    });
    setStatusMessage(tr("Adjustments applied to all clips."));
}

void AppModel::loadSelectedPreview() {
    // The live grade is about to be replaced from the stored clip: values still on the sliders go there
    // first, whatever made the preview reload.
    commitLiveGrade();
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    // A clip opens at its own remembered playhead, so the one being left keeps where it was.
    storeLeftPlayhead();
    cancelPreviewTask();
    setIsPreviewing(false);

    const auto clip = selectedClip();
    if (!clip) {
        clearPreview();
        return;
    }
    if (previewClipID_ != clip->id) {
        // Nothing of the clip being left may stay on screen when this one cannot be shown.
        dropStills();
    }
    publish(previewClipID_, std::optional<QUuid>(clip->id), &AppModel::previewClipChanged);
    clock_->setSeconds(playAllAfterLoad_ ? clip->effectiveInPoint() : clip->playheadInWindow());
    publish(liveGradeClipID_, std::optional<QUuid>(clip->id), &AppModel::liveGradeClipChanged);
    liveGrade_->setGrade(clip->grade);
    const bool autoplay = playAllAfterLoad_;
    playAllAfterLoad_ = false;
    // Nothing plays while the clip loads.
    clock_->setIsPlayable(false);
    if (clip->isUnusable()) {
        // Nothing of it can be shown: the player lets go of the previous clip, and the reason shows.
        ++previewLoadSerial_;
        previewPlayer_->unload();
        setPreviewProblem(clip->errorMessage);
        if (autoplay && isPlayingAll_) {
            playNextInSequence(); // skipped, as a clip that fails to load is
        }
        return;
    }
    setPreviewProblem(std::nullopt);
    if (!previewEnabled_) {
        return;
    }
    finishPreviewLoad(clip->id, clip->url, autoplay, ++previewLoadSerial_);
}

QStringList AppModel::playerFiltersFor(QUuid clipID) const {
    for (const ClipItem& clip : clips()) {
        if (clip.id == clipID) {
            return ClipEditing::playerFilters(clip);
        }
    }
    return {};
}

QCoro::Task<void> AppModel::finishPreviewLoad(QUuid clipID, QUrl url, bool autoplay, quint64 serial) {
    const QPointer<AppModel> self(this);
    ClipPreviewPlayer* player = previewPlayer_;
    const bool loaded = co_await player->load(url, playerFiltersFor(clipID));
    // Without a live view (no OpenGL here) a playable clip is shown as stills all the same.
    const bool ok = loaded && livePreviewAvailable_;
    // The user moved on (or the same clip was loaded again) while this load ran.
    if (!self || serial != previewLoadSerial_ || selectedClipID_ != clipID) {
        co_return;
    }
    clock_->setIsPlayable(ok);
    // Not over a run's own status: a load that ends late would hide "Preparing…"; the next load says it.
    if (ok && !player->hasAudioOutput() && !noAudioOutputReported_ && !exporter_->isConverting()) {
        if (const auto clip = selectedClip(); clip && clip->hasAudio) {
            // Said once: the user learns why there is no sound without being told again on every clip.
            noAudioOutputReported_ = true;
            setStatusMessage(tr("No audio output was found: clips play without sound."));
        }
    }
    pushLiveGradeToPreview();
    previewPlayer_->seek(clock_->seconds());
    if (autoplay && isPlayingAll_) {
        if (ok) {
            startPlayback();
        } else {
            playNextInSequence();
        }
    } else if (!ok) {
        scheduleFrameExtract(true);
    }
}

void AppModel::livePreviewLUTFailed() {
    setErrorMessage(tr("The live preview could not use this LUT, so it shows the clip without the grade. "
                       "The export still applies it."));
}

void AppModel::cancelPreviewTask() {
    if (previewTask_) {
        previewTask_->cancel();
        previewTask_.reset();
    }
}

void AppModel::clearPreview() {
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    cancelPreviewTask();
    ++previewLoadSerial_;
    previewPlayer_->unload();
    publish(previewClipID_, std::optional<QUuid>(), &AppModel::previewClipChanged);
    clock_->setIsPlayable(false);
    clock_->setSeconds(0);
    dropStills();
    setIsPreviewing(false);
    setPreviewProblem(std::nullopt);
}

void AppModel::dropStills() {
    setSourcePreview(std::nullopt);
    setGradedPreview(std::nullopt);
    grader_->sourceImage.reset();
    sourceFrameURL_.reset();
}

void AppModel::scheduleFrameExtract(bool force) {
    cancelPreviewTask();
    if (!previewEnabled_) {
        return;
    }
    const auto clip = selectedClip();
    std::optional<QUuid> id;
    std::optional<QUrl> url;
    double duration = 0;
    double fraction = 0.2;
    if (clip) {
        id = clip->id;
        url = clip->url;
        duration = clip->duration.value_or(0);
        fraction = clip->previewFraction;
        // The still is of the playhead as it is now: a scrub stores its place only when it ends, and a
        // move stores it after asking for the still.
        if (previewClipID_ == clip->id && duration > 0) {
            fraction = std::clamp(clock_->seconds() / duration, 0.0, 1.0);
        }
    }
    previewTask_ = makeCancelToken();
    runFrameExtract(id, url, duration, fraction, force, previewTask_);
}

QCoro::Task<void> AppModel::runFrameExtract(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                            double duration, double fraction, bool force,
                                            CancelTokenPtr task) {
    // A burst of requests (scrubbing, trimming) ends in one extraction after the burst.
    const QPointer<AppModel> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(force ? 40 : 20));
    if (!self || task->isCancelled()) {
        co_return;
    }
    co_await extractSourceFrame(clipID, url, duration, fraction, force, task);
}

QCoro::Task<void> AppModel::extractSourceFrame(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                               double duration, double fraction, bool force,
                                               CancelTokenPtr task) {
    if (!clipID || !url || clock_->isPlayable()) {
        co_return;
    }
    const QPointer<AppModel> self(this);
    const QString frameFile =
        QDir(workspace_).filePath(clipID->toString(QUuid::WithoutBraces) + QStringLiteral("-source.png"));
    // Only this request may say whether a still is being made; a newer one has taken over otherwise.
    const auto finish = [this, task] {
        if (previewTask_ == task) {
            setIsPreviewing(false);
        }
    };

    if (!force && QFile::exists(frameFile)) {
        if (!task->isCancelled()) {
            installStill(frameFile);
        }
        finish();
        co_return;
    }

    setIsPreviewing(true);
    const double time =
        duration <= 0.4 ? 0.0 : std::clamp(duration * fraction, 0.0, std::max(0.0, duration - 0.04));
    // ffmpeg writes beside the still and the still is replaced only by a whole image: a stopped run
    // leaves no half-written picture for a later request to reuse.
    // A name of its own: a stopped request still ending removes its own part file, never the one that the
    // request which took over is writing.
    const QString partFile =
        QDir(workspace_)
            .filePath(clipID->toString(QUuid::WithoutBraces) + QStringLiteral("-source-part-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    // Brought to progressive SDR as the export brings it.
    QStringList sourceFilters;
    for (const ClipItem& clip : clips()) {
        if (clip.id == *clipID) {
            sourceFilters = ClipEditing::sourceFilters(clip);
        }
    }
    FFmpegService* service = ffmpeg_;
    const Result<void> result =
        co_await service->extractFrame(url->toLocalFile(), time, partFile, stillWidth, task, sourceFilters);
    if (!self) {
        co_return;
    }
    if (result.ok()) {
        if (task->isCancelled()) {
            QFile::remove(partFile);
            finish();
            co_return;
        }
        QFile::remove(frameFile);
        if (QFile::rename(partFile, frameFile)) {
            installStill(frameFile);
        } else {
            QFile::remove(partFile);
        }
        finish();
        co_return;
    }
    QFile::remove(partFile);
    if (task->isCancelled() || result.error().isCancelled()) {
        finish();
        co_return;
    }
    if (selectedClipID_ == clipID) {
        // Neither the player nor ffmpeg can read it (its file has gone, say): the preview says why
        // instead of waiting for a picture that never comes.
        setStatusMessage(result.error().message(), clipID);
        if (previewClipID_ == clipID && !clock_->isPlayable()) {
            setPreviewProblem(result.error().message());
        }
    }
    finish();
}

bool AppModel::installStill(const QString& path) {
    const std::optional<QImage> image = PixelImage::load(path);
    if (!image) {
        return false; // an undecodable file leaves the previous still on screen
    }
    sourceFrameURL_ = path;
    setSourcePreview(image);
    grader_->sourceImage = image;
    refreshFallbackStill();
    return true;
}

void AppModel::refreshFallbackStill() {
    const Grade& grade = liveGrade_->grade();
    if (!look_->lutURL() && grade.isNeutralForPreview()) {
        setGradedPreview(sourcePreview_);
        return;
    }
    if (std::optional<QImage> graded = grader_->render(grade, previewGradeChoice())) {
        setGradedPreview(std::move(graded));
    } else if (sourcePreview_) {
        setGradedPreview(sourcePreview_);
    }
}
