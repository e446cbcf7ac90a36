/*
 * Maps codecs and quality presets to their text and back, and rates a frame size at a bitrate.
 * Reading text back walks the lists of cases and compares with rawValue, so a case must be in both
 * to be found.
 */
#include "EncodeSettings.h"

#include <algorithm>
#include <cmath>

QString rawValue(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264:
        return QStringLiteral("H.264");
    case VideoCodec::hevc:
        return QStringLiteral("HEVC");
    }
    return {};
}

QString rawValue(QualityPreset quality) {
    switch (quality) {
    case QualityPreset::high:
        return QStringLiteral("High");
    case QualityPreset::balanced:
        return QStringLiteral("Balanced");
    case QualityPreset::small:
        return QStringLiteral("Small file");
    }
    return {};
}

QList<VideoCodec> allVideoCodecs() {
    return {VideoCodec::h264, VideoCodec::hevc};
}

QList<QualityPreset> allQualityPresets() {
    return {QualityPreset::high, QualityPreset::balanced, QualityPreset::small};
}

// The match is exact, case included: "hevc" finds nothing.
std::optional<VideoCodec> videoCodecFromRawValue(const QString& text) {
    for (VideoCodec codec : allVideoCodecs()) {
        if (rawValue(codec) == text) {
            return codec;
        }
    }
    return std::nullopt;
}

std::optional<QualityPreset> qualityPresetFromRawValue(const QString& text) {
    for (QualityPreset quality : allQualityPresets()) {
        if (rawValue(quality) == text) {
            return quality;
        }
    }
    return std::nullopt;
}

namespace {

// Megabits per second for each million pixels of the frame.
double bitrateFactor(QualityPreset quality, VideoCodec codec) {
    const bool h264 = codec == VideoCodec::h264;
    switch (quality) {
    case QualityPreset::high:
        return h264 ? 9.0 : 6.5;
    case QualityPreset::balanced:
        return h264 ? 5.5 : 3.8;
    case QualityPreset::small:
        return h264 ? 3.2 : 2.2;
    }
    return 1.0;
}

} // namespace

qint64 bitrateKbps(QualityPreset quality, int width, int height, VideoCodec codec) {
    // Widened to 64 bits before multiplying, so large frames do not overflow int.
    const qint64 pixels = qint64(std::max(width, 1280)) * qint64(std::max(height, 720));
    // 1920 × 1080 at high in H.264: 2.0736 × 9.0 × 1000 rounds to 18662 kbps.
    return std::llround(double(pixels) / 1'000'000.0 * bitrateFactor(quality, codec) * 1000.0);
}
