#include "Export/ClipEditing.h"

#include "Engine/FilterGraph.h"

#include <algorithm>

namespace ClipEditing {

void applyProbe(ClipItem& clip, const Result<MediaInfo>& result) {
    if (!result.ok()) {
        clip.errorMessage = result.error().message();
        return;
    }
    const MediaInfo& info = result.value();
    // A clip counts as probed once it has a duration, so a length the file does not give is taken as 0:
    // such a clip is converted whole, without trimming and without a progress fraction.
    const double duration = info.duration.value_or(0);
    clip.duration = duration;
    // Unknown facts stay unknown; the run chooses its own frame and rate for them.
    clip.width = info.width;
    clip.height = info.height;
    clip.codecName = info.codecName;
    clip.fps = info.fps;
    clip.frameCount = info.frameCount;
    clip.colorSpace = info.colorSpace;
    clip.colour = info.colour;
    clip.hasAudio = info.hasAudio;
    clip.audioTracks = info.audioTracks;
    clip.timecode = info.timecode;
    clip.carriedDataTracks = info.carriedDataTracks;
    clip.errorMessage.reset();
    if (clip.outPoint && *clip.outPoint > duration) {
        clip.outPoint = duration;
    }
    const double limit = std::max(0.0, duration - ClipItem::minimumTrimWindow);
    if (clip.inPoint > limit) {
        clip.inPoint = limit;
    }
}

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

void clearCheckIfChanged(const ClipItem& before, ClipItem& clip) {
    if (clip.status != ClipStatus::done) {
        return;
    }
    // The points as the export reads them: an out point set at the very end is no change.
    if (clip.grade == before.grade && clip.effectiveInPoint() == before.effectiveInPoint() &&
        clip.effectiveOutPoint() == before.effectiveOutPoint()) {
        return;
    }
    clip.status = ClipStatus::ready;
    clip.progress = 0;
    clip.notice.reset();
}

QStringList sourceFilters(const ClipItem& clip) {
    return filters::sourceFilters(clip.colorSpace, clip.colour, clip.width.value_or(0),
                                  clip.height.value_or(0));
}

QStringList playerFilters(const ClipItem& clip) {
    QStringList filters = sourceFilters(clip);
    filters.removeIf([](const QString& filter) { return filter.startsWith(QLatin1String("setparams=")); });
    return filters;
}

} // namespace ClipEditing
