#pragma once

#include <QString>

// One audio track of a clip, as the probe finds it. What the file does not say is empty or 0.
struct AudioTrack {
    QString codecName;
    int channels = 0;
    QString channelLayout; // as ffmpeg names it: "mono", "stereo", "5.1(side)"; empty when unknown
    QString language;      // the track's language tag; empty when untagged
    QString title;

    bool operator==(const AudioTrack&) const = default;
};
