#pragma once

#include <QImage>

#include <array>
#include <cstdint>

// How many pixels of a picture take each of the 256 code values, per channel, and how much of it is
// clipped: the measure a grade is judged by when the eye cannot tell crushed shadows from dark ones.
struct RGBHistogram {
    // A channel counts as clipped when more than this share of the pixels sits at 0 or at 255.
    static constexpr double clipShare = 0.005;

    std::array<std::array<std::uint32_t, 256>, 3> counts{};
    std::uint64_t pixels = 0;

    // Rows of 4-byte pixels, red first (the fourth byte is ignored).
    static RGBHistogram ofRGBA(const uchar* pixels, int width, int height, int bytesPerLine);
    // Any picture, converted as needed.
    static RGBHistogram of(const QImage& image);

    // The share of pixels at `value` in `channel` (0 red, 1 green, 2 blue).
    double share(int channel, int value) const;
    bool clipsHighlights(int channel) const { return share(channel, 255) > clipShare; }
    bool clipsShadows(int channel) const { return share(channel, 0) > clipShare; }
    bool clipsHighlights() const { return clipsHighlights(0) || clipsHighlights(1) || clipsHighlights(2); }
    bool clipsShadows() const { return clipsShadows(0) || clipsShadows(1) || clipsShadows(2); }

    bool operator==(const RGBHistogram&) const = default;
};
