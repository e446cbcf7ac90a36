#pragma once

#include "AudioTrack.h"

#include <QList>

// The common frame size, rate and audio layout that every part of a join is converted to.
struct VideoNormalization {
    int width = 0;
    int height = 0;
    double fps = 0;
    bool includeAudio = false; // every part then carries audio, silence where the clip has none
    // The join's audio tracks, each in the layout (and with the tags) of the first clip that has it; empty
    // for one stereo track.
    QList<AudioTrack> audioTracks = {};

    bool operator==(const VideoNormalization&) const = default;
};
