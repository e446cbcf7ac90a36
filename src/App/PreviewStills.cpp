#include "App/PreviewController.h"

#include "App/ClipList.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipEditing.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

// The still of a clip the player cannot show (or while it loads): ffmpeg extracts the frame at the
// playhead and the still grader grades it.

namespace {

constexpr int stillWidth = 1280;

} // namespace

void PreviewController::cancelStillTask() {
    if (stillTask_) {
        stillTask_->cancel();
        stillTask_.reset();
    }
}

void PreviewController::dropStills() {
    publish(sourceStill_, std::optional<QImage>(), &PreviewController::sourceStillChanged);
    publish(gradedStill_, std::optional<QImage>(), &PreviewController::gradedStillChanged);
    parts_.grader.sourceImage.reset();
}

void PreviewController::followLUTTable() {
    showLiveGrade();
    if (parts_.look.lutURL() && !clock_->isPlayable() && !sourceStill_) {
        scheduleFrameExtract(false);
    }
}

void PreviewController::scheduleFrameExtract(bool force) {
    cancelStillTask();
    if (!enabled_) {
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
        if (shownClipID_ == clip->id && duration > 0) {
            fraction = std::clamp(clock_->seconds() / duration, 0.0, 1.0);
        }
    }
    stillTask_ = makeCancelToken();
    runFrameExtract(id, url, duration, fraction, force, stillTask_);
}

QCoro::Task<void> PreviewController::runFrameExtract(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                                     double duration, double fraction, bool force,
                                                     CancelTokenPtr task) {
    // A burst of requests (scrubbing, trimming) ends in one extraction after the burst.
    const QPointer<PreviewController> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(force ? 40 : 20));
    if (!self || task->isCancelled()) {
        co_return;
    }
    co_await extractSourceFrame(clipID, url, duration, fraction, force, task);
}

QCoro::Task<void> PreviewController::extractSourceFrame(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                                        double duration, double fraction, bool force,
                                                        CancelTokenPtr task) {
    if (!clipID || !url || clock_->isPlayable()) {
        co_return;
    }
    const QPointer<PreviewController> self(this);
    const QDir workspace(parts_.workspace);
    const QString frameFile =
        workspace.filePath(clipID->toString(QUuid::WithoutBraces) + QStringLiteral("-source.png"));
    // Only this request may say whether a still is being made; a newer one has taken over otherwise.
    const auto finish = [this, task] {
        if (stillTask_ == task) {
            setMakingStill(false);
        }
    };

    if (!force && QFile::exists(frameFile)) {
        if (!task->isCancelled()) {
            installStill(frameFile);
        }
        finish();
        co_return;
    }

    setMakingStill(true);
    const double time =
        duration <= 0.4 ? 0.0 : std::clamp(duration * fraction, 0.0, std::max(0.0, duration - 0.04));
    // ffmpeg writes beside the still and the still is replaced only by a whole image: a stopped run
    // leaves no half-written picture for a later request to reuse.
    // A name of its own: a stopped request still ending removes its own part file, never the one that the
    // request which took over is writing.
    const QString partFile =
        workspace.filePath(clipID->toString(QUuid::WithoutBraces) + QStringLiteral("-source-part-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    // Brought to progressive SDR as the export brings it.
    const auto clip = parts_.clips.find(*clipID);
    const QStringList sourceFilters = clip ? ClipEditing::sourceFilters(*clip) : QStringList();
    FFmpegService* service = &parts_.ffmpeg;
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
    if (hooks_.selectedClipID() == clipID) {
        // Neither the player nor ffmpeg can read it (its file has gone, say): the preview says why
        // instead of waiting for a picture that never comes.
        hooks_.showStatus(result.error().message(), clipID);
        if (shownClipID_ == clipID && !clock_->isPlayable()) {
            setProblem(result.error().message());
        }
    }
    finish();
}

bool PreviewController::installStill(const QString& path) {
    const std::optional<QImage> image = PixelImage::load(path);
    if (!image) {
        return false; // an undecodable file leaves the previous still on screen
    }
    publish(sourceStill_, image, &PreviewController::sourceStillChanged);
    parts_.grader.sourceImage = image;
    refreshGradedStill();
    return true;
}

void PreviewController::refreshGradedStill() {
    const Grade& grade = liveGrade_->grade();
    if (!parts_.look.lutURL() && grade.isNeutralForPreview()) {
        publish(gradedStill_, sourceStill_, &PreviewController::gradedStillChanged);
        return;
    }
    if (std::optional<QImage> graded = parts_.grader.render(grade, gradeChoice())) {
        publish(gradedStill_, std::move(graded), &PreviewController::gradedStillChanged);
    } else if (sourceStill_) {
        publish(gradedStill_, sourceStill_, &PreviewController::gradedStillChanged);
    }
}
