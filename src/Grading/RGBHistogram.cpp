/*
 * Counts the red, green and blue bytes of a picture and turns a count into a share of its pixels;
 * QImage input is first brought to the byte layout that the counting loop reads.
 */
#include "Grading/RGBHistogram.h"

RGBHistogram RGBHistogram::ofRGBA(const uchar* pixels, int width, int height, int bytesPerLine) {
    RGBHistogram histogram;
    // A null image arrives here with width 0 and yields the empty histogram.
    if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerLine < width * 4) {
        return histogram;
    }
    for (int y = 0; y < height; ++y) {
        const uchar* p = pixels + std::ptrdiff_t(y) * bytesPerLine;
        for (int x = 0; x < width; ++x, p += 4) {
            ++histogram.counts[0][p[0]];
            ++histogram.counts[1][p[1]];
            ++histogram.counts[2][p[2]];
        }
    }
    histogram.pixels = std::uint64_t(width) * std::uint64_t(height);
    return histogram;
}

RGBHistogram RGBHistogram::of(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBX8888);
    return ofRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()));
}

double RGBHistogram::share(int channel, int value) const {
    // An empty histogram answers 0 rather than dividing by zero.
    if (pixels == 0 || channel < 0 || channel > 2 || value < 0 || value > 255) {
        return 0;
    }
    return double(counts[std::size_t(channel)][std::size_t(value)]) / double(pixels);
}
