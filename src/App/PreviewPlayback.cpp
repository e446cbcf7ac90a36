/*
 * Keeps three records of the playhead in step: the clock, the player's position and the fraction
 * stored in the clip. A move sets the clock first, then seeks the player or, for a clip that is
 * not playable, asks for a still; persistPlayhead() reads the clock, so it has to come after the
 * move it should store. Player reports return through handlePlayerTime(), which moves the clock
 * until the out point, then stops or hands over to play-all. Play-all goes from clip to clip by
 * changing the selection and setting playAllAfterLoad_ before showSelection().
 */
#include "App/PreviewController.h"

#include "App/ClipList.h"
#include "App/PreviewClock.h"

#include <algorithm>
#include <cmath>

// Playback of the selected clip inside its trim window, scrubbing, the playhead each clip remembers, and
// play-all over the list.

void PreviewController::persistPlayhead() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    // A fraction of the whole file, not of the trim window: 30 s into a 120 s clip stores 0.25
    // wherever its points are.
    const double fraction = std::clamp(clock_->seconds() / *clip->duration, 0.0, 1.0);
    hooks_.editClip(clip->id, [fraction](ClipItem& c) { c.previewFraction = fraction; });
}

// Works as persistPlayhead() does, but on shownClip(), which need not be the selected clip.
void PreviewController::storeLeftPlayhead() {
    const auto clip = shownClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    const double fraction = std::clamp(clock_->seconds() / *clip->duration, 0.0, 1.0);
    hooks_.editClip(clip->id, [fraction](ClipItem& c) { c.previewFraction = fraction; });
}

void PreviewController::showClockPosition() {
    if (clock_->isPlayable()) {
        player_->seek(clock_->seconds());
    } else {
        scheduleFrameExtract(true);
    }
}

void PreviewController::restorePlayhead() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration) {
        return;
    }
    clock_->setSeconds(clip->playheadInWindow());
    // Written straight back, so a place that playheadInWindow() moved is also corrected in the
    // clip.
    persistPlayhead();
    showClockPosition();
}

void PreviewController::keepPlayheadInsidePoints() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration) {
        return;
    }
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // std::clamp needs ordered bounds, hence the max in case the out point lies before the in
    // point.
    const double position = std::clamp(clock_->seconds(), in, std::max(in, out));
    // Up to a millisecond off counts as in place and costs no seek or new still.
    if (std::abs(position - clock_->seconds()) > 0.001) {
        clock_->setSeconds(position);
        showClockPosition();
        persistPlayhead();
    }
    // With the out point pulled from 10 to 6 while playing at 8, the clock lands on 6 and playback
    // pauses here; false leaves play-all's flags alone.
    if (clock_->isPlaying() && position >= out - 0.05) {
        pausePlayback(false);
    }
}

void PreviewController::startPlayback() {
    const auto clip = selectedClip();
    if (!clock_->isPlayable() || hooks_.isConverting() || !clip) {
        return;
    }
    hooks_.pauseOtherPlayer();
    consumedPlayAllAdvance_ = false;
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // For a window of 2 to 10, a start below 2.02 or from 9.95 on goes back to 2; otherwise a
    // start at the end would be stopped by its first report.
    if (clock_->seconds() < in + 0.02 || clock_->seconds() >= out - 0.05) {
        clock_->setSeconds(in);
        persistPlayhead();
        player_->seek(in);
    }
    player_->play();
    clock_->setIsPlaying(true);
}

void PreviewController::pausePlayback(bool stopPlayAll) {
    player_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    if (stopPlayAll) {
        endPlayAll();
    }
}

void PreviewController::togglePlayback() {
    if (clock_->isPlaying()) {
        pausePlayback(true);
    } else {
        startPlayback();
    }
}

void PreviewController::endPlayAll() {
    setPlayingAll(false);
    playAllAfterLoad_ = false;
    consumedPlayAllAdvance_ = false;
}

void PreviewController::setPosition(double value) {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // The value counts from the in point: in a window of 2 to 10, 3 gives 5, and 20 is held at 10.
    clock_->setSeconds(std::min(out, std::max(in, in + value)));
    // While dragging, landing near the spot is enough.
    showClockPosition();
    if (!clock_->isScrubbing()) {
        persistPlayhead(); // a drag stores its playhead once, at the end
    }
}

// Pauses the player directly, because pausePlayback() would also store the playhead, which a drag
// does only at its end.
void PreviewController::beginScrubbing() {
    if (clock_->isPlaying()) {
        player_->pause();
        clock_->setIsPlaying(false);
    }
    clock_->setIsScrubbing(true);
}

void PreviewController::endScrubbing() {
    clock_->setIsScrubbing(false);
    showClockPosition();
    persistPlayhead();
}

void PreviewController::handlePlayerTime(double seconds) {
    if (!clock_->isPlaying() || clock_->isScrubbing()) {
        return; // a report that was on its way when playback paused
    }
    const auto clip = selectedClip();
    const double in = clip ? clip->effectiveInPoint() : 0.0;
    // With no clip the report itself serves as the out point, so the test below fails and playback
    // is not carried on.
    const double out = clip ? clip->effectiveOutPoint() : seconds;
    const double position = std::min(std::max(seconds, in), std::max(in, out));
    // With the out point at 10, a report of 9.96 moves the clock and one of 9.98 ends the clip.
    if (position < out - 0.03) {
        clock_->setSeconds(position);
        return;
    }
    // The out point, allowing for the report interval: the player itself would play on to the file's end.
    if (playingAll_) {
        finishClipForPlayAll();
        return;
    }
    pausePlayback(false);
    clock_->setSeconds(out);
    player_->seek(out);
    // pausePlayback() stored the place before the clock was moved to the out point, so it is
    // stored again.
    persistPlayhead();
}

void PreviewController::finishClipForPlayAll() {
    if (playingAll_) {
        // The report at the out point and the end of the file both arrive for one clip: advance once.
        if (!consumedPlayAllAdvance_) {
            consumedPlayAllAdvance_ = true;
            playNextInSequence();
        }
        return;
    }
    pausePlayback(false);
    holdAtOutPoint();
}

void PreviewController::playNextInSequence() {
    const auto selected = hooks_.selectedClipID();
    // A row of -1 means nothing is selected or the clip has left the list; the sequence then ends.
    const int row = selected ? parts_.clips.rowOf(*selected) : -1;
    if (!playingAll_ || row < 0) {
        pausePlayback(true);
        return;
    }
    // Has to run before the selection moves on, since it writes the clock's position to the
    // selected clip.
    persistPlayhead();
    if (row + 1 < parts_.clips.size()) {
        commitLiveGrade();
        // Not through the model's selectClip, which would end the sequence.
        hooks_.select(parts_.clips.at(row + 1).id);
        playAllAfterLoad_ = true;
        showSelection();
        return;
    }
    pausePlayback(true);
    holdAtOutPoint();
}

// Sets the clock and the stored fraction only; the player is not sent a seek.
void PreviewController::holdAtOutPoint() {
    const auto clip = selectedClip();
    if (clip && clip->duration) {
        clock_->setSeconds(clip->effectiveOutPoint());
        persistPlayhead();
    }
}

void PreviewController::startPlayAll() {
    if (parts_.clips.isEmpty() || hooks_.isConverting()) {
        return;
    }
    setPlayingAll(true);
    consumedPlayAllAdvance_ = false;
    // A copy, so it stays as it was while persistPlayhead() edits the clip in the list.
    const ClipItem first = parts_.clips.at(0);
    if (hooks_.selectedClipID() == first.id) {
        clock_->setSeconds(first.effectiveInPoint());
        persistPlayhead();
        if (clock_->isPlayable()) {
            player_->seek(clock_->seconds());
            startPlayback();
        } else {
            playAllAfterLoad_ = true;
            showSelection();
        }
        return;
    }
    commitLiveGrade();
    hooks_.select(first.id);
    playAllAfterLoad_ = true;
    showSelection();
}
