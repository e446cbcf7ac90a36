#include "App/AppModel.h"

#include "App/PreviewClock.h"
#include "Export/ClipEditing.h"

#include <algorithm>
#include <cmath>

double AppModel::minimumTrimGap(double duration) {
    return ClipEditing::minimumTrimGap(duration);
}

void AppModel::showTrimEditor() {
    // A clip that cannot be read has no frames to set points on.
    if (!selectedClip() || previewProblem_) {
        return;
    }
    pausePlayback(true);
    publish(trimWindowToken_, trimWindowToken_ + 1, &AppModel::trimWindowTokenChanged);
}

void AppModel::trimEditorAppeared() {
    trimEditorVisible_ = true;
    loadTrimPreview();
}

void AppModel::loadTrimPreview() {
    pauseTrimPlayback();
    const auto clip = selectedClip();
    if (!trimEditorVisible_ || !clip) {
        ++trimLoadSerial_;
        trimPlayer_->unload();
        trimClock_->setIsPlayable(false);
        trimClock_->setSeconds(0);
        return;
    }
    // The trim clock keeps its position across clips where it fits.
    double seconds = std::max(0.0, trimClock_->seconds());
    if (clip->duration) {
        seconds = std::min(seconds, *clip->duration);
    }
    trimClock_->setSeconds(seconds);
    // Nothing plays while the clip loads.
    trimClock_->setIsPlayable(false);
    finishTrimLoad(clip->id, clip->url, ++trimLoadSerial_);
}

QCoro::Task<void> AppModel::finishTrimLoad(QUuid clipID, QUrl url, quint64 serial) {
    const QPointer<AppModel> self(this);
    ClipPreviewPlayer* player = trimPlayer_;
    const bool ok = co_await player->load(url, playerFiltersFor(clipID));
    if (!self || serial != trimLoadSerial_ || !trimEditorVisible_ || selectedClipID_ != clipID) {
        co_return;
    }
    trimClock_->setIsPlayable(ok);
    const auto clip = selectedClip();
    if (clip && clip->duration && *clip->duration > 0) {
        trimClock_->setSeconds(std::min(*clip->duration, trimClock_->seconds()));
    }
    if (ok) {
        trimPlayer_->seek(trimClock_->seconds());
    }
}

void AppModel::trimEditorDisappeared() {
    trimEditorVisible_ = false;
    pauseTrimPlayback();
    ++trimLoadSerial_;
    trimPlayer_->unload();
    trimClock_->setIsPlayable(false);
    trimClock_->setSeconds(0);
}

void AppModel::pauseTrimPlayback() {
    trimPlayer_->pause();
    trimClock_->setIsPlaying(false);
}

void AppModel::toggleTrimPlayback() {
    if (trimClock_->isPlaying()) {
        pauseTrimPlayback();
    } else {
        startTrimPlayback();
    }
}

void AppModel::startTrimPlayback() {
    const auto clip = selectedClip();
    if (!trimClock_->isPlayable() || isConverting_ || !clip) {
        return;
    }
    // One player plays at a time.
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    if (clip->duration && *clip->duration > 0 && trimClock_->seconds() >= *clip->duration - 0.04) {
        trimClock_->setSeconds(0);
        trimPlayer_->seek(0);
    }
    trimPlayer_->play();
    trimClock_->setIsPlaying(true);
}

void AppModel::beginTrimScrubbing() {
    if (trimClock_->isPlaying()) {
        pauseTrimPlayback();
    }
    isTrimScrubbing_ = true;
    trimClock_->setIsScrubbing(true);
}

void AppModel::endTrimScrubbing() {
    isTrimScrubbing_ = false;
    trimClock_->setIsScrubbing(false);
    trimPlayer_->seek(trimClock_->seconds());
}

void AppModel::setTrimPlayhead(double seconds) {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    moveTrimPlayhead(std::clamp(seconds, 0.0, *clip->duration));
}

void AppModel::stepTrimFrames(int frames) {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    pauseTrimPlayback();
    const double duration = *clip->duration;
    // The probe reports 24 frames/s when the file names no rate.
    const double fps = clip->fps && *clip->fps > 0 ? *clip->fps : 24.0;
    // A paused precise seek shows the first frame at or after the time, so that is the frame on show; the
    // slack absorbs times that are a frame's own time up to rounding.
    constexpr double slack = 1e-3;
    const double shown = std::ceil(std::max(0.0, trimClock_->seconds()) * fps - slack);
    const double last = std::floor(duration * fps + slack);
    const double frame = std::clamp(shown + frames, 0.0, last);
    moveTrimPlayhead(std::min(frame / fps, duration));
}

void AppModel::stepTrimSeconds(double seconds) {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    pauseTrimPlayback();
    moveTrimPlayhead(std::clamp(trimClock_->seconds() + seconds, 0.0, *clip->duration));
}

void AppModel::handleTrimPlayerTime(double seconds) {
    if (!trimClock_->isPlaying() || isTrimScrubbing_) {
        return;
    }
    // The trim player previews the whole file; it does not stop at the out point.
    const auto clip = selectedClip();
    if (clip && clip->duration) {
        trimClock_->setSeconds(std::min(std::max(seconds, 0.0), std::max(*clip->duration, 0.0)));
    } else {
        trimClock_->setSeconds(seconds);
    }
}

void AppModel::handleTrimPlaybackEnded() {
    pauseTrimPlayback();
    const auto clip = selectedClip();
    if (clip && clip->duration) {
        trimClock_->setSeconds(*clip->duration);
    }
}

void AppModel::moveTrimPlayhead(double seconds) {
    trimClock_->setSeconds(seconds);
    if (trimEditorVisible_) {
        trimPlayer_->seek(seconds);
    }
}

void AppModel::applyTrimToMainPreview() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration) {
        return;
    }
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    const double position = std::clamp(clock_->seconds(), in, std::max(in, out));
    if (std::abs(position - clock_->seconds()) > 0.001) {
        clock_->setSeconds(position);
        if (clock_->isPlayable()) {
            previewPlayer_->seek(position);
        } else {
            scheduleFrameExtract(true);
        }
        persistPlayhead();
    }
    if (clock_->isPlaying() && position >= out - 0.05) {
        previewPlayer_->pause();
        clock_->setIsPlaying(false);
        persistPlayhead();
    }
}

void AppModel::updateInPoint(double seconds, bool allowPush) {
    auto clip = selectedClip();
    if (!clip || !ClipEditing::setInPoint(*clip, seconds, allowPush)) {
        return;
    }
    editSelectedClip([&](ClipItem& c) {
        c.inPoint = clip->inPoint;
        c.outPoint = clip->outPoint;
    });
    moveTrimPlayhead(clip->inPoint);
    applyTrimToMainPreview();
}

void AppModel::updateOutPoint(double seconds, bool allowPush) {
    auto clip = selectedClip();
    if (!clip || !ClipEditing::setOutPoint(*clip, seconds, allowPush)) {
        return;
    }
    editSelectedClip([&](ClipItem& c) {
        c.inPoint = clip->inPoint;
        c.outPoint = clip->outPoint;
    });
    moveTrimPlayhead(*clip->outPoint);
    applyTrimToMainPreview();
}

void AppModel::resetTrim() {
    const bool edited = editSelectedClip([](ClipItem& c) {
        c.inPoint = 0;
        c.outPoint.reset();
    });
    if (edited) {
        applyTrimToMainPreview();
    }
}
