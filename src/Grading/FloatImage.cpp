/*
 * Moves pictures between 8-bit QImage storage and packed RGBA floats. fromQImage brings a picture
 * to Format_RGBA8888 and divides each byte by 255; toQImage clamps, scales and rounds the floats
 * back to bytes. Both work row by row, because QImage scan lines may carry padding that the float
 * rows lack. Where SSE2 is available, a vector loop takes sixteen values at a time and the scalar
 * loop finishes the row, so the two must agree to the bit.
 */
#include "Grading/FloatImage.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// NaN goes to 0 so that a broken grade value can never index past a table or wrap a byte.
std::uint8_t toByte(float value) {
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // The cast truncates, so adding 0.5 first rounds half up: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255, so the byte cannot wrap.
    return std::uint8_t(clamped * 255.0f + 0.5f);
}

} // namespace

const std::array<float, 256>& FloatImage::byteToFloat() {
    // Built once on the first call; the returned reference stays valid until the program ends.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i) {
            values[std::size_t(i)] = float(i) / 255.0f;
        }
        return values;
    }();
    return table;
}

// One side of zero or less makes both zero, so a negative size never becomes a huge pixel count.
// Otherwise all values start at 0.
FloatImage::FloatImage(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0)
    , height_(width > 0 && height > 0 ? height : 0)
    , pixels_(std::size_t(width_) * std::size_t(height_) * 4) {}

FloatImage FloatImage::fromQImage(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    const QImage rgba =
        image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
    // A failed conversion yields a null image, passed on as an empty FloatImage.
    if (rgba.isNull()) {
        return {};
    }
    FloatImage result(rgba.width(), rgba.height());
    const auto& table = byteToFloat();
    const std::size_t rowValues = std::size_t(result.width_) * 4;
    for (int y = 0; y < result.height_; ++y) {
        const uchar* in = rgba.constScanLine(y);
        float* out = result.row(y);
        std::size_t i = 0;
#if defined(__SSE2__)
        // Sixteen values at a time; dividing (not multiplying by 1/255) gives exactly the table's values.
        const __m128i none = _mm_setzero_si128();
        const __m128 divisor = _mm_set1_ps(255.0f);
        for (; i + 16 <= rowValues; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // Interleaving with zero bytes widens 8 bits to 16, and below 16 to 32, keeping the
            // values in order.
            const __m128i low = _mm_unpacklo_epi8(bytes, none);
            const __m128i high = _mm_unpackhi_epi8(bytes, none);
            _mm_storeu_ps(out + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, none)), divisor));
            _mm_storeu_ps(out + i + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, none)), divisor));
            _mm_storeu_ps(out + i + 8, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, none)), divisor));
            _mm_storeu_ps(out + i + 12, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, none)), divisor));
        }
#endif
        for (; i < rowValues; ++i) {
            out[i] = table[in[i]];
        }
    }
    return result;
}

QImage FloatImage::toQImage() const {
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
        std::size_t i = 0;
#if defined(__SSE2__)
        // The same clamp (NaN to 0), scale and round half up as toByte, sixteen values at a time.
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 full = _mm_set1_ps(255.0f);
        const __m128 half = _mm_set1_ps(0.5f);
        auto bytes4 = [&](const float* v) {
            // _mm_max_ps returns its second operand when one is NaN, so zero must stay second.
            const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(v), zero), one);
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, full), half));
        };
        for (; i + 16 <= rowValues; i += 16) {
            // The packs saturate, but values are already 0 … 255 and pass unchanged.
            const __m128i low = _mm_packs_epi32(bytes4(in + i), bytes4(in + i + 4));
            const __m128i high = _mm_packs_epi32(bytes4(in + i + 8), bytes4(in + i + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
        }
#endif
        // A width of 5 has 20 values: 16 are done above, 4 here.
        for (; i < rowValues; ++i) {
            out[i] = toByte(in[i]);
        }
    }
    return image;
}
