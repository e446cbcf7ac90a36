#pragma once

#include <QString>

// What probing a clip tells us. width and height are as displayed: swapped for a rotation of 90 or 270,
// because ffmpeg turns the picture upright in every conversion and still.
struct MediaInfo {
    double duration = 0;
    int width = 0;
    int height = 0;
    QString codecName = QStringLiteral("unknown");
    QString pixFmt;
    double fps = 24;
    bool hasAudio = false;
    int rotation = 0;   // clockwise display rotation: 0, 90, 180 or 270
    QString colorSpace; // the YUV matrix the stream is tagged with, as ffprobe names it; empty when untagged

    bool operator==(const MediaInfo&) const = default;
};
