/*
 * Moves the clock, the player and the playhead stored in the clip together. User actions set the
 * clock and seek the player, or ask for a still when the clip is not playable; during playback the
 * player's reports move the clock until the out point. There playback stops, or play-all selects
 * the next clip and lets loadSelectedPreview start it. Playheads are stored as fractions of the
 * whole clip, not of its trim window.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"

#include "App/TrimSession.h"

#include "App/PreviewClock.h"

#include <algorithm>

// Playback of the selected clip inside its trim window, scrubbing, the playhead each clip remembers, and
// play-all over the list.

void AppModel::persistPlayhead() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    // Three seconds into a 12-second clip is stored as 0.25. The early return above keeps a
    // missing or zero duration out of the division.
    const double fraction = std::clamp(clock_->seconds() / *clip->duration, 0.0, 1.0);
    editSelectedClip([fraction](ClipItem& c) { c.previewFraction = fraction; });
}

// Writes to the clip the preview still shows, since the selection may already be on another. It
// has to run before previewClipID_ and the clock change to the new clip.
void AppModel::storeLeftPlayhead() {
    if (!previewClipID_) {
        return;
    }
    const int index = indexOfClip(*previewClipID_);
    if (index < 0) {
        return;
    }
    const auto& duration = clips().at(index).duration;
    if (!duration || *duration <= 0) {
        return;
    }
    const double fraction = std::clamp(clock_->seconds() / *duration, 0.0, 1.0);
    editClip(*previewClipID_, [fraction](ClipItem& c) { c.previewFraction = fraction; });
}

void AppModel::restoreSelectedPlayhead() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration) {
        return;
    }
    clock_->setSeconds(clip->playheadInWindow());
    // Stores the position just taken, so the clip and the clock agree.
    persistPlayhead();
    if (clock_->isPlayable()) {
        previewPlayer_->seek(clock_->seconds());
    } else {
        scheduleFrameExtract(true);
    }
}

void AppModel::startPlayback() {
    const auto clip = selectedClip();
    if (!clock_->isPlayable() || exporter_->isConverting() || !clip) {
        return;
    }
    // One player plays at a time.
    trim_->pausePlayback();
    consumedPlayAllAdvance_ = false;
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // With a window of 2 to 10 seconds, playback resumes from 5, but starts again at 2 from 2.01
    // or 9.97. Otherwise play at the out point would end almost at once.
    if (clock_->seconds() < in + 0.02 || clock_->seconds() >= out - 0.05) {
        clock_->setSeconds(in);
        persistPlayhead();
        previewPlayer_->seek(in);
    }
    previewPlayer_->play();
    clock_->setIsPlaying(true);
}

// Without stopPlayAll the play-all state survives the pause.
void AppModel::pausePlayback(bool stopPlayAll) {
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    if (stopPlayAll) {
        setIsPlayingAll(false);
        playAllAfterLoad_ = false;
        consumedPlayAllAdvance_ = false;
    }
}

void AppModel::updatePreviewTime(double value) {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // The value counts from the in point: in a window of 4 to 10 seconds, 1.5 gives 5.5, and 8 is
    // held at 10.
    const double position = std::min(out, std::max(in, in + value));
    clock_->setSeconds(position);
    if (clock_->isPlayable()) {
        // While dragging, landing near the spot is enough.
        previewPlayer_->seek(position);
    } else {
        scheduleFrameExtract(true);
    }
    if (!isScrubbing_) {
        persistPlayhead(); // a drag stores its playhead once, at the end
    }
}

void AppModel::beginScrubbing() {
    if (clock_->isPlaying()) {
        previewPlayer_->pause();
        // From here handlePlayerTime ignores reports, so they cannot pull the playhead away from
        // the drag. endScrubbing does not resume playback.
        clock_->setIsPlaying(false);
    }
    isScrubbing_ = true;
    clock_->setIsScrubbing(true);
}

void AppModel::endScrubbing() {
    isScrubbing_ = false;
    clock_->setIsScrubbing(false);
    if (clock_->isPlayable()) {
        previewPlayer_->seek(clock_->seconds());
    } else {
        scheduleFrameExtract(true);
    }
    persistPlayhead();
}

void AppModel::handlePlayerTime(double seconds) {
    if (!clock_->isPlaying() || isScrubbing_) {
        return; // a report that was on its way when playback paused
    }
    const auto clip = selectedClip();
    const double in = clip ? clip->effectiveInPoint() : 0.0;
    // With no clip selected the out point equals the report, so the first report ends playback.
    const double out = clip ? clip->effectiveOutPoint() : seconds;
    const double position = std::min(std::max(seconds, in), std::max(in, out));
    // For an out point of 10, a report of 9.95 only moves the clock, while 9.98 counts as the end.
    if (position < out - 0.03) {
        clock_->setSeconds(position);
        return;
    }
    // The out point, allowing for the report interval: the player itself would play on to the file's end.
    if (isPlayingAll_) {
        finishClipForPlayAll();
        return;
    }
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    clock_->setSeconds(out);
    previewPlayer_->seek(out);
    persistPlayhead();
}

void AppModel::finishClipForPlayAll() {
    if (isPlayingAll_) {
        // The report at the out point and the end of the file both arrive for one clip: advance once.
        if (!consumedPlayAllAdvance_) {
            // Stays set until startPlayback, startPlayAll or a pause that ends play-all clears it.
            consumedPlayAllAdvance_ = true;
            playNextInSequence();
        }
        return;
    }
    previewPlayer_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    const auto clip = selectedClip();
    if (clip && clip->duration) {
        clock_->setSeconds(clip->effectiveOutPoint());
        persistPlayhead();
    }
}

void AppModel::playNextInSequence() {
    const auto index = selectedIndex();
    if (!isPlayingAll_ || !index) {
        pausePlayback(true);
        return;
    }
    // Has to precede the change of selection, because persistPlayhead writes to whichever clip is
    // selected.
    persistPlayhead();
    if (*index + 1 < clips().size()) {
        commitLiveGrade();
        // Directly: selecting through selectClip would end the sequence.
        setSelectedClipID(clips().at(*index + 1).id);
        // loadSelectedPreview reads and clears this flag, so it is set before that call; it opens
        // the clip at its in point and plays it once loaded.
        playAllAfterLoad_ = true;
        trim_->followSelection();
        loadSelectedPreview();
        return;
    }
    // The last clip has ended: play-all is over, and the playhead rests at the out point.
    pausePlayback(true);
    const auto clip = selectedClip();
    if (clip && clip->duration) {
        clock_->setSeconds(clip->effectiveOutPoint());
        persistPlayhead();
    }
}

void AppModel::startPlayAll() {
    if (clips().isEmpty() || exporter_->isConverting()) {
        return;
    }
    setIsPlayingAll(true);
    consumedPlayAllAdvance_ = false;
    // A copy, so the edits made below cannot change it.
    const ClipItem first = clips().first();
    if (selectedClipID_ == first.id) {
        clock_->setSeconds(first.effectiveInPoint());
        persistPlayhead();
        if (clock_->isPlayable()) {
            previewPlayer_->seek(clock_->seconds());
            startPlayback();
        } else {
            // The first clip is still loading or cannot play; loading it again either starts it or
            // skips to the next.
            playAllAfterLoad_ = true;
            loadSelectedPreview();
        }
        return;
    }
    commitLiveGrade();
    setSelectedClipID(first.id);
    playAllAfterLoad_ = true;
    trim_->followSelection();
    loadSelectedPreview();
}
