/*
 * Connects a trim session to the model's clip, player and clock. The session reaches the model
 * through hooks that capture it, and is created with the model as parent. Each change of points
 * comes back through pointsChanged, which brings the main playhead inside the new trim range.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"

#include "App/PreviewClock.h"
#include "App/TrimSession.h"

#include <algorithm>
#include <cmath>

TrimSession* AppModel::makeTrimSession(const ClipPreviewPlayer::MpvOptions& playerOptions) {
    TrimSession::Hooks hooks;
    hooks.selectedClip = [this] { return selectedClip(); };
    hooks.selectedClipReadable = [this] { return !previewProblem_; };
    hooks.isConverting = [this] { return exporter_->isConverting(); };
    hooks.playerFilters = [this](QUuid id) { return playerFiltersFor(id); };
    hooks.stopMainPlayback = [this] { pausePlayback(true); };
    hooks.holdMainPlayer = [this] {
        previewPlayer_->pause();
        clock_->setIsPlaying(false);
        persistPlayhead();
    };
    hooks.setSelectedPoints = [this](double in, std::optional<double> out) {
        return editSelectedClip([&](ClipItem& c) {
            c.inPoint = in;
            c.outPoint = out;
        });
    };
    auto* session = new TrimSession(std::move(hooks), this, playerOptions);
    connect(session, &TrimSession::pointsChanged, this, &AppModel::applyTrimToMainPreview);
    return session;
}

// Without a known duration there is no range to hold the playhead to, so nothing moves.
void AppModel::applyTrimToMainPreview() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration) {
        return;
    }
    const double in = clip->effectiveInPoint();
    const double out = clip->effectiveOutPoint();
    // The inner max keeps the bounds in order, which std::clamp requires.
    const double position = std::clamp(clock_->seconds(), in, std::max(in, out));
    // Differences up to a millisecond count as no move and cause no seek.
    if (std::abs(position - clock_->seconds()) > 0.001) {
        clock_->setSeconds(position);
        if (clock_->isPlayable()) {
            previewPlayer_->seek(position);
        } else {
            scheduleFrameExtract(true);
        }
        persistPlayhead();
    }
    // With an out point of 8.0, playback at 7.96 pauses here.
    if (clock_->isPlaying() && position >= out - 0.05) {
        previewPlayer_->pause();
        clock_->setIsPlaying(false);
        persistPlayhead();
    }
}
