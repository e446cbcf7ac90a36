/*
 * Converts between 8-bit QImage pixels and float RGBA values in 0 to 1. fromQImage() reads through
 * a look-up table and toQImage() clamps and rounds back, so an unedited picture returns with the
 * same bytes.
 */
#include "Services/FloatImage.h"

#include <array>
#include <cstdint>

namespace {

const std::array<float, 256>& byteToFloat()
{
    // Built once on first use; C++ makes that initialisation thread-safe.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i) {
            values[std::size_t(i)] = float(i) / 255.0f;
        }
        return values;
    }();
    return table;
}

// NaN goes to 0 so that a broken grade value can never index past a table or wrap a byte.
std::uint8_t toByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return std::uint8_t(clamped * 255.0f + 0.5f);
}

} // namespace

// One non-positive side makes both 0, so a null image has a single form. The pixel count reads
// width_ and height_, which must therefore be declared before pixels_.
FloatImage::FloatImage(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0)
    , height_(width > 0 && height > 0 ? height : 0)
    , pixels_(std::size_t(width_) * std::size_t(height_) * 4)
{
}

FloatImage FloatImage::fromQImage(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // RGBA8888 fixes the byte order on any platform and keeps alpha unpremultiplied.
    const QImage rgba = image.format() == QImage::Format_RGBA8888 ? image
                                                                    : image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        return {};
    }
    FloatImage result(rgba.width(), rgba.height());
    const auto& table = byteToFloat();
    const std::size_t rowValues = std::size_t(result.width_) * 4;
    for (int y = 0; y < result.height_; ++y) {
        // Rows are fetched one by one because a QImage's line stride may exceed width × 4 bytes.
        const uchar* in = rgba.constScanLine(y);
        float* out = result.row(y);
        for (std::size_t i = 0; i < rowValues; ++i) {
            out[i] = table[in[i]];
        }
    }
    return result;
}

QImage FloatImage::toQImage() const
{
    if (isNull()) {
        return {};
    }
    QImage image(width_, height_, QImage::Format_RGBA8888);
    if (image.isNull()) {
        return {};
    }
    const std::size_t rowValues = std::size_t(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        const float* in = row(y);
        uchar* out = image.scanLine(y);
        for (std::size_t i = 0; i < rowValues; ++i) {
            out[i] = toByte(in[i]);
        }
    }
    return image;
}
