#pragma once

#include "Models/AudioTrack.h"
#include "Models/VideoColour.h"

#include <QList>
#include <QString>

#include <optional>

// What probing a clip tells us; what the file does not say is absent. width and height are as displayed:
// swapped for a rotation of 90 or 270, because ffmpeg turns the picture upright in every conversion and
// still.
struct MediaInfo {
    // Where the duration came from: many files (browser recordings) give none in their header.
    enum class DurationSource { none, container, stream, packets };

    std::optional<double> duration;
    DurationSource durationSource = DurationSource::none;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> codecName;
    std::optional<QString> pixFmt;
    // The rate everything that needs "the clip's rate" uses: the nominal one, unless that is a time-base
    // artefact (far above the real average, or above any camera's rate), then the real average.
    std::optional<double> fps;
    std::optional<double> nominalFps; // r_frame_rate
    std::optional<double> averageFps; // avg_frame_rate
    bool hasVideo = false;
    bool hasAudio = false;
    // A single picture (a PNG, a JPEG, a cover image) rather than a moving one.
    bool isStillImage = false;
    QList<AudioTrack> audioTracks;
    // The data tracks (by their number among the data tracks) that an MP4 carries as they are: GPS and
    // sensor telemetry of action cameras ("gpmd"). Others, of codecs an MP4 has no tag for, are left out.
    QList<int> carriedDataTracks;
    // The clip's starting timecode ("01:00:00:00", ";" before the frames when drop-frame); empty if none.
    QString timecode;
    int rotation = 0;   // clockwise display rotation: 0, 90, 180 or 270
    QString colorSpace; // the YUV matrix the stream is tagged with, as ffprobe names it; empty when untagged
    // The video stream's frames as its container counts them (MP4 and QuickTime do, Matroska does not).
    std::optional<qint64> frameCount;
    VideoColour colour;

    bool operator==(const MediaInfo&) const = default;

    static QString durationSourceName(DurationSource source);
};
