#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <vector>

// An RGBA image of 32-bit floats, the stored 8-bit values divided by 255, rows packed without padding.
// Values may leave 0 … 1 while grading; converting back to a QImage clamps and rounds them.
class FloatImage {
public:
    FloatImage() = default;
    FloatImage(int width, int height);

    // Any QImage format, read as non-premultiplied RGBA without colour conversion.
    static FloatImage fromQImage(const QImage& image);
    // An 8-bit value's float, by the value: the one division every reader of 8-bit pictures shares.
    static const std::array<float, 256>& byteToFloat();
    // Format_RGBA8888; each value clamped to 0 … 1 and rounded to 8 bits.
    QImage toQImage() const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool isNull() const { return width_ <= 0 || height_ <= 0; }
    std::size_t floatCount() const { return pixels_.size(); }

    float* pixels() { return pixels_.data(); }
    const float* pixels() const { return pixels_.data(); }
    float* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_) * 4; }
    const float* row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_) * 4; }

    bool operator==(const FloatImage&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<float> pixels_;
};
