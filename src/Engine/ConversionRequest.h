#pragma once

#include "Engine/FFmpegOutput.h"
#include "Engine/MediaInfo.h"
#include "Models/EncodeSettings.h"
#include "Models/Grade.h"
#include "Models/VideoNormalization.h"
#include "Models/WatermarkOverlay.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Everything one clip conversion needs. width and height are the source's displayed size.
struct ConversionRequest {
    QString input;
    QString output;
    std::optional<QString> lutPath;
    Grade grade;
    EncodeSettings settings;
    double duration = 0; // of the output: the trimmed length when trimming; the base of progress
    double startTime = 0;
    bool trim = false;
    int width = 0, height = 0;
    bool hasAudio = false;
    // The clip's audio tracks as probed; empty when unknown, which is taken as one track of unknown
    // kind (copied when it may be, else stereo AAC).
    QList<AudioTrack> audioTracks;
    // Data tracks (by number among the clip's data tracks) copied into the output of a whole clip.
    QList<int> dataTracks;
    // The timecode of the output's first frame; empty when the clip has none.
    QString timecode;
    std::optional<VideoNormalization> normalization;
    std::optional<WatermarkOverlay> watermark;
    // The source's colour space as ffprobe names it; empty when untagged.
    QString colorSpace;
    // The rest of how the source's pixels are read: HDR, range, depth, fields.
    VideoColour colour;
    // A cube baked from the grade's RGB stages (GradeBaker), looked up in their place.
    std::optional<QString> bakedCube;
    // Where the finished file goes when a file of the output's name appeared while ffmpeg wrote.
    ffmpegoutput::NameIfTaken nameIfTaken;
    // Given the probe of the finished file that showed it whole, so that its length and frames need no
    // probe of their own.
    std::function<void(const MediaInfo& written)> onWritten;
};
