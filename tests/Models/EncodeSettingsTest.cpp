/*
 * Pins the default encode settings, the texts that stand for codecs and presets, and the bitrate
 * worked out from frame size, quality and codec.
 */
#include "Models/EncodeSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(EncodeSettings, DefaultsAndRawValues) {
    const EncodeSettings settings;
    EXPECT_EQ(settings.codec, VideoCodec::hevc);
    EXPECT_EQ(settings.quality, QualityPreset::high);
    EXPECT_TRUE(settings.copyAudio);
    EXPECT_FALSE(settings.removeAudio);
    EXPECT_FALSE(settings.concatenateClips);

    EXPECT_EQ(rawValue(VideoCodec::h264), QStringLiteral("H.264"));
    EXPECT_EQ(rawValue(QualityPreset::small), QStringLiteral("Small file"));
    EXPECT_EQ(videoCodecFromRawValue(QStringLiteral("HEVC")), VideoCodec::hevc);
    // Lookup is exact: another case or a shortened text gives no value.
    EXPECT_EQ(videoCodecFromRawValue(QStringLiteral("hevc")), std::nullopt);
    EXPECT_EQ(qualityPresetFromRawValue(QStringLiteral("Balanced")), QualityPreset::balanced);
    EXPECT_EQ(qualityPresetFromRawValue(QStringLiteral("Small")), std::nullopt);
}

// The figures fit a rate per pixel, rounded: 1920 x 1080 x 0.009 is 18662.4, so 18662. Width
// counts as at least 1280 and height as at least 720, each by itself. So 640x480 and 0x0 both give
// 8294, while upright 720x1280 counts as 1280x1280 and gives 14746.
TEST(EncodeSettings, BitrateRule) {
    struct Case {
        int width;
        int height;
        QualityPreset quality;
        VideoCodec codec;
        qint64 kbps;
    };
    const Case cases[] = {
        {1920, 1080, QualityPreset::high, VideoCodec::h264, 18662},
        {1920, 1080, QualityPreset::high, VideoCodec::hevc, 13478},
        {1920, 1080, QualityPreset::balanced, VideoCodec::hevc, 7880},
        {1920, 1080, QualityPreset::small, VideoCodec::h264, 6636},
        {3840, 2160, QualityPreset::balanced, VideoCodec::hevc, 31519},
        {640, 480, QualityPreset::high, VideoCodec::h264, 8294},
        {640, 480, QualityPreset::small, VideoCodec::hevc, 2028},
        {720, 1280, QualityPreset::high, VideoCodec::h264, 14746},
        {0, 0, QualityPreset::high, VideoCodec::h264, 8294},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitrateKbps(c.quality, c.width, c.height, c.codec), c.kbps) << c.width << "x" << c.height;
    }
}

} // namespace
