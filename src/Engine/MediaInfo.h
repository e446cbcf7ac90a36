#pragma once

#include <QString>

#include <optional>

// What probing a clip tells us; what the file does not say is absent. width and height are as displayed:
// swapped for a rotation of 90 or 270, because ffmpeg turns the picture upright in every conversion and
// still.
struct MediaInfo {
    std::optional<double> duration;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> codecName;
    std::optional<QString> pixFmt;
    std::optional<double> fps;
    bool hasVideo = false;
    bool hasAudio = false;
    int rotation = 0;   // clockwise display rotation: 0, 90, 180 or 270
    QString colorSpace; // the YUV matrix the stream is tagged with, as ffprobe names it; empty when untagged
    // The video stream's frames as its container counts them (MP4 and QuickTime do, Matroska does not).
    std::optional<qint64> frameCount;

    bool operator==(const MediaInfo&) const = default;
};
