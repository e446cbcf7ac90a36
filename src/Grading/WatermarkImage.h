#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

// A watermark as loaded from its file: a bitmap, or an SVG kept as a vector so that it can be rendered
// sharply at any size.
struct WatermarkGraphic {
    QImage bitmap;      // bitmap files
    QByteArray svgData; // SVG files
    QSize svgSize;      // the SVG's natural size in points

    bool isVector() const { return !svgData.isEmpty(); }
};

// Loads the user's PNG or SVG watermark and rasterises it into the PNG that ffmpeg overlays.
namespace WatermarkImage {

// Larger files are refused before they are read.
constexpr qint64 maximumFileBytes = 256LL * 1024 * 1024;
// Bitmaps larger than this on their longer side are scaled down while they are read: the export never
// rasterises above 2048 pixels, and the full picture of a large one would not fit Qt's image limit.
constexpr int largestReadSide = 4096;

// The image, or why it cannot be used, in the user's words. Safe on any thread.
std::variant<WatermarkGraphic, QString> read(const QString& path);
// Nothing when the file is not an image.
std::optional<WatermarkGraphic> load(const QString& path);

// Pixels of a bitmap; the natural size in points of a vector image. Each side at least 1.
QSizeF pixelSize(const WatermarkGraphic& image);

// The size to rasterise at for export: bitmaps only shrink to fit maxDimension, SVGs always fill it.
// Each side at least 2.
QSize rasterPixelSize(const WatermarkGraphic& image, int maxDimension);

// A PNG of the image stretched to `pixels`, transparency kept; nothing when it cannot be made.
std::optional<QByteArray> pngData(const WatermarkGraphic& image, QSizeF pixels);

} // namespace WatermarkImage
