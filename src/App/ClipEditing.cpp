/*
 * Applies probe results and trim edits to a clip. Both setters refuse a clip without a positive
 * duration, and keep a minimum gap between the points by moving either the other point or the one
 * being set.
 */
#include "App/ClipEditing.h"

#include <algorithm>

namespace ClipEditing {

void applyProbe(ClipItem& clip, const Result<MediaInfo>& result) {
    if (!result.ok()) {
        // A failed probe changes only the message; earlier media details and trim points stay.
        clip.errorMessage = result.error().message();
        return;
    }
    const MediaInfo& info = result.value();
    clip.duration = info.duration;
    clip.width = info.width;
    clip.height = info.height;
    clip.codecName = info.codecName;
    clip.fps = info.fps;
    clip.colorSpace = info.colorSpace;
    clip.hasAudio = info.hasAudio;
    clip.errorMessage.reset();
    if (clip.outPoint && *clip.outPoint > info.duration) {
        clip.outPoint = info.duration;
    }
    // For a clip shorter than the minimum window the limit is 0, so the in point returns to the
    // start.
    const double limit = std::max(0.0, info.duration - ClipItem::minimumTrimWindow);
    if (clip.inPoint > limit) {
        clip.inPoint = limit;
    }
}

// Half the duration, within limits: 0.06 s halves to 0.03, which is raised to 0.04.
double minimumTrimGap(double duration) {
    return std::clamp(duration * 0.5, 0.04, ClipItem::minimumTrimWindow);
}

bool setInPoint(ClipItem& clip, double seconds, bool allowPush) {
    if (!clip.duration || *clip.duration <= 0) {
        return false;
    }
    const double duration = *clip.duration;
    const double gap = minimumTrimGap(duration);
    double in = std::min(std::max(seconds, 0.0), duration - gap);
    const double out = clip.effectiveOutPoint();
    if (in > out - gap) {
        // Pushing moves the out point along; otherwise the in point stops one gap before it.
        if (allowPush) {
            clip.outPoint = std::min(in + gap, duration);
        } else {
            in = std::max(0.0, out - gap);
        }
    }
    clip.inPoint = in;
    return true;
}

bool setOutPoint(ClipItem& clip, double seconds, bool allowPush) {
    if (!clip.duration || *clip.duration <= 0) {
        return false;
    }
    const double duration = *clip.duration;
    const double gap = minimumTrimGap(duration);
    // An out point below one gap is raised to it, leaving room for the in point at 0.
    double out = std::min(duration, std::max(seconds, gap));
    const double in = clip.effectiveInPoint();
    if (out < in + gap) {
        if (allowPush) {
            clip.inPoint = std::max(0.0, out - gap);
        } else {
            out = std::min(in + gap, duration);
        }
    }
    clip.outPoint = out; // present even at the full length
    return true;
}

} // namespace ClipEditing
