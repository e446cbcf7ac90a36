/*
 * Runs a second player and clock over the selected clip's whole file and passes new in and out
 * points to the clip through hooks_. Loading is asynchronous: load() pauses, marks the clock not
 * playable and starts finishLoad(), which drops its result if the session, the window, the
 * selection or the serial has moved on meanwhile. Moves set the clock first and then seek the
 * player, while player reports reach the clock only during playback outside a drag.
 */
#include "App/TrimSession.h"

#include "App/PreviewClock.h"
#include "Export/ClipEditing.h"
#include "Player/ClipPreviewPlayer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

// The player and the clock get the session as their parent, so Qt deletes them with it and the
// references hold for its lifetime.
TrimSession::TrimSession(Hooks hooks, QObject* parent, const ClipPreviewPlayer::MpvOptions& playerOptions)
    : QObject(parent)
    , player_(*new ClipPreviewPlayer(false, this, playerOptions))
    , clock_(*new PreviewClock(this))
    , hooks_(std::move(hooks)) {
    connect(&player_, &ClipPreviewPlayer::timeReported, this, &TrimSession::handlePlayerTime);
    connect(&player_, &ClipPreviewPlayer::ended, this, &TrimSession::handlePlaybackEnded);
}

void TrimSession::requestWindow() {
    // A clip that cannot be read has no frames to set points on.
    if (!hooks_.selectedClip() || !hooks_.selectedClipReadable()) {
        return;
    }
    hooks_.stopMainPlayback();
    // Counted before the signal, so a slot that reads windowRequests() already sees this request.
    ++windowRequests_;
    emit windowRequested();
}

void TrimSession::appeared() {
    // Set before load(), which unloads instead when the window is not visible.
    visible_ = true;
    load();
}

void TrimSession::followSelection() {
    if (visible_) {
        load();
    }
}

void TrimSession::load() {
    pausePlayback();
    const auto clip = hooks_.selectedClip();
    if (!visible_ || !clip) {
        unload();
        return;
    }
    // The clock keeps its position across clips where it fits.
    double seconds = std::max(0.0, clock_.seconds());
    // A position of 30 s carried over to a 12 s clip becomes 12.
    if (clip->duration) {
        seconds = std::min(seconds, *clip->duration);
    }
    clock_.setSeconds(seconds);
    // Nothing plays while the clip loads.
    clock_.setIsPlayable(false);
    // Returns at the first wait inside; the id and URL go by value, so they outlive this call's
    // clip.
    finishLoad(clip->id, clip->url, ++loadSerial_);
}

QCoro::Task<void> TrimSession::finishLoad(QUuid clipID, QUrl url, quint64 serial) {
    const QPointer<TrimSession> self(this);
    const bool ok = co_await player_.load(url, hooks_.playerFilters(clipID));
    // self is tested first, because the other members are gone if the session was destroyed during
    // the wait.
    if (!self || serial != loadSerial_ || !visible_) {
        co_return;
    }
    // Fetched afresh, as the clip may have been edited or deselected while the file loaded.
    const auto clip = hooks_.selectedClip();
    if (!clip || clip->id != clipID) {
        co_return;
    }
    clock_.setIsPlayable(ok);
    if (clip->duration && *clip->duration > 0) {
        clock_.setSeconds(std::min(*clip->duration, clock_.seconds()));
    }
    if (ok) {
        player_.seek(clock_.seconds());
    }
}

void TrimSession::unload() {
    // Makes a load still under way stale, so its answer cannot mark the emptied clock playable.
    ++loadSerial_;
    player_.unload();
    clock_.setIsPlayable(false);
    clock_.setSeconds(0);
}

void TrimSession::disappeared() {
    visible_ = false;
    pausePlayback();
    unload();
}

void TrimSession::pausePlayback() {
    player_.pause();
    clock_.setIsPlaying(false);
}

void TrimSession::togglePlayback() {
    if (clock_.isPlaying()) {
        pausePlayback();
    } else {
        startPlayback();
    }
}

void TrimSession::startPlayback() {
    const auto clip = hooks_.selectedClip();
    if (!clock_.isPlayable() || hooks_.isConverting() || !clip) {
        return;
    }
    hooks_.holdMainPlayer();
    // In a 10 s clip, starting from 9.96 or later begins again at 0, which is how playing after
    // the end restarts.
    if (clip->duration && *clip->duration > 0 && clock_.seconds() >= *clip->duration - 0.04) {
        clock_.setSeconds(0);
        player_.seek(0);
    }
    player_.play();
    clock_.setIsPlaying(true);
}

// Playback stopped here stays stopped: endScrubbing() seeks but does not play.
void TrimSession::beginScrubbing() {
    if (clock_.isPlaying()) {
        pausePlayback();
    }
    scrubbing_ = true;
    clock_.setIsScrubbing(true);
}

void TrimSession::endScrubbing() {
    scrubbing_ = false;
    clock_.setIsScrubbing(false);
    player_.seek(clock_.seconds());
}

void TrimSession::setPlayhead(double seconds) {
    const auto clip = hooks_.selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    movePlayhead(std::clamp(seconds, 0.0, *clip->duration));
}

void TrimSession::stepFrames(int frames) {
    const auto clip = hooks_.selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    pausePlayback();
    const double duration = *clip->duration;
    // The probe reports 24 frames/s when the file names no rate.
    const double fps = clip->fps && *clip->fps > 0 ? *clip->fps : 24.0;
    // A paused precise seek shows the first frame at or after the time, so that is the frame on show; the
    // slack absorbs times that are a frame's own time up to rounding.
    constexpr double slack = 1e-3;
    // At 25 frames/s a clock at 1.01 gives 25.25, so frame 26 is on show and a step of 1 lands on
    // frame 27 at 1.08 s. A clock at 1.04 gives 26 less the slack, which still rounds up to 26.
    const double shown = std::ceil(std::max(0.0, clock_.seconds()) * fps - slack);
    const double last = std::floor(duration * fps + slack);
    const double frame = std::clamp(shown + frames, 0.0, last);
    // The slack can round the last frame up to a time just past the end, so the duration caps it.
    movePlayhead(std::min(frame / fps, duration));
}

void TrimSession::stepSeconds(double seconds) {
    const auto clip = hooks_.selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    pausePlayback();
    movePlayhead(std::clamp(clock_.seconds() + seconds, 0.0, *clip->duration));
}

void TrimSession::handlePlayerTime(double seconds) {
    // A late report would otherwise pull the clock off the place where it was paused or dragged.
    if (!clock_.isPlaying() || scrubbing_) {
        return;
    }
    // The player previews the whole file; it does not stop at the out point.
    const auto clip = hooks_.selectedClip();
    if (clip && clip->duration) {
        clock_.setSeconds(std::min(std::max(seconds, 0.0), std::max(*clip->duration, 0.0)));
    } else {
        clock_.setSeconds(seconds);
    }
}

void TrimSession::handlePlaybackEnded() {
    pausePlayback();
    const auto clip = hooks_.selectedClip();
    if (clip && clip->duration) {
        clock_.setSeconds(*clip->duration);
    }
}

void TrimSession::movePlayhead(double seconds) {
    clock_.setSeconds(seconds);
    // With the window closed only the clock moves.
    if (visible_) {
        player_.seek(seconds);
    }
}

void TrimSession::setInPoint(double seconds, bool allowPush) {
    auto clip = hooks_.selectedClip();
    // Works on a copy of the clip; if the point is refused, nothing reaches the list, the playhead
    // or the listeners.
    if (!clip || !ClipEditing::setInPoint(*clip, seconds, allowPush)) {
        return;
    }
    // Both points are passed on, since a push may have moved the other one too.
    hooks_.setSelectedPoints(clip->inPoint, clip->outPoint);
    movePlayhead(clip->inPoint);
    emit pointsChanged();
}

void TrimSession::setOutPoint(double seconds, bool allowPush) {
    auto clip = hooks_.selectedClip();
    if (!clip || !ClipEditing::setOutPoint(*clip, seconds, allowPush)) {
        return;
    }
    hooks_.setSelectedPoints(clip->inPoint, clip->outPoint);
    // Relies on setOutPoint() leaving an out point in the clip whenever it returns true.
    movePlayhead(*clip->outPoint);
    emit pointsChanged();
}

// No out point stands for the full length. Unlike the two setters, this leaves the playhead where
// it is.
void TrimSession::reset() {
    if (hooks_.setSelectedPoints(0, std::nullopt)) {
        emit pointsChanged();
    }
}
