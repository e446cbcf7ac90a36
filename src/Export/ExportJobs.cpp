#include "Export/ExportJobs.h"

#include "Grading/GradePipeline.h"

#include <algorithm>
#include <cmath>

namespace ExportJobs {

int availableCores() {
    return GradePipeline::availableThreads();
}

// Measured with x264 and x265 at the fast preset on a 15-core machine (docs/PERFORMANCE.md): a 720p clip
// keeps 1.7 to 1.9 cores busy, a 1080p clip 2.1 to 2.4; larger frames spread wider inside the encoder.
double coresPerClip(int width, int height) {
    const qint64 pixels = qint64(std::max(width, 1)) * std::max(height, 1);
    if (pixels <= qint64(1280) * 720) {
        return 2.0;
    }
    if (pixels <= qint64(1920) * 1080) {
        return 2.5;
    }
    return 4.0;
}

int automaticJobs(const QList<ClipItem>& clips, int cores) {
    if (clips.isEmpty()) {
        return 1;
    }
    // The largest frame of the batch decides, so that a run of mixed clips never crowds the big ones.
    double perClip = 0;
    for (const ClipItem& clip : clips) {
        perClip = std::max(perClip, coresPerClip(clip.width.value_or(1920), clip.height.value_or(1080)));
    }
    const int fit = int(std::floor(double(std::max(cores, 1)) / perClip));
    return std::clamp(fit, 1, std::min<int>(int(clips.size()), maximumJobs));
}

int jobsFor(int requested, const QList<ClipItem>& clips, int cores) {
    if (requested >= 1) {
        return std::clamp(requested, 1, maximumJobs);
    }
    return automaticJobs(clips, cores);
}

} // namespace ExportJobs
