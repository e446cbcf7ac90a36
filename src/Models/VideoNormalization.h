#pragma once

// The common frame size, rate and audio layout that every part of a join is converted to.
struct VideoNormalization {
    int width = 0;
    int height = 0;
    double fps = 0;
    bool includeAudio = false; // every part then carries stereo audio, silence where the clip has none

    bool operator==(const VideoNormalization&) const = default;
};
