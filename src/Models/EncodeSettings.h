#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class VideoCodec { h264, hevc };

enum class QualityPreset { high, balanced, small };

// Shown to the user; also the identity of each case in pickers.
QString rawValue(VideoCodec codec);
QString rawValue(QualityPreset quality);
std::optional<VideoCodec> videoCodecFromRawValue(const QString& text);
std::optional<QualityPreset> qualityPresetFromRawValue(const QString& text);
QList<VideoCodec> allVideoCodecs();
QList<QualityPreset> allQualityPresets();

// Video bitrate for a frame size: frames smaller than 1280 x 720 are rated as that size (each axis on its
// own).
qint64 bitrateKbps(QualityPreset quality, int width, int height, VideoCodec codec);

struct EncodeSettings {
    VideoCodec codec = VideoCodec::hevc;
    QualityPreset quality = QualityPreset::high;
    bool copyAudio = true;
    bool removeAudio = false;
    bool concatenateClips = false;
    // With HEVC, PQ and HLG clips keep their transfer, 10 bits and HDR10 metadata instead of becoming SDR.
    bool keepHdr = false;
    // Clips converted at once; 0 lets the run choose from the machine's cores and the clips' size.
    int jobs = 0;
    // A clip that fails leaves the others to convert instead of ending the run (a join still needs all).
    bool keepGoing = false;

    bool operator==(const EncodeSettings&) const = default;
};
