#include "Grading/WatermarkImage.h"

#include "Grading/PixelImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool looksLikeSvg(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) {
        return true;
    }
    const QByteArray format = QImageReader::imageFormat(path);
    return format == "svg" || format == "svgz";
}

std::optional<WatermarkGraphic> loadSvg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    WatermarkGraphic graphic;
    graphic.svgData = file.readAll();
    QSvgRenderer renderer;
    if (graphic.svgData.isEmpty() || !renderer.load(graphic.svgData) || !renderer.isValid()) {
        return std::nullopt;
    }
    graphic.svgSize = renderer.defaultSize();
    if (graphic.svgSize.width() <= 0 || graphic.svgSize.height() <= 0) {
        return std::nullopt;
    }
    return graphic;
}

} // namespace

namespace WatermarkImage {

std::optional<WatermarkGraphic> load(const QString& path) {
    // Only regular files: reading a pipe or a device could block for ever.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    if (looksLikeSvg(path)) {
        if (auto svg = loadSvg(path)) {
            return svg;
        }
    }
    auto bitmap = PixelImage::load(path);
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) {
        return std::nullopt;
    }
    WatermarkGraphic graphic;
    graphic.bitmap = std::move(*bitmap);
    return graphic;
}

QSizeF pixelSize(const WatermarkGraphic& image) {
    if (!image.isVector() && image.bitmap.width() >= 1 && image.bitmap.height() >= 1) {
        return QSizeF(image.bitmap.width(), image.bitmap.height());
    }
    const QSize points = image.isVector() ? image.svgSize : QSize();
    return QSizeF(std::max(1, points.width()), std::max(1, points.height()));
}

QSize rasterPixelSize(const WatermarkGraphic& image, int maxDimension) {
    const QSizeF size = pixelSize(image);
    const double longSide = std::max(size.width(), size.height());
    const double target = image.isVector() ? double(maxDimension) : std::min(double(maxDimension), longSide);
    const double scale = longSide > 0 ? target / longSide : 1.0;
    auto side = [&](double length) {
        const double rounded = std::round(length * scale);
        return rounded >= 2 ? int(std::min(rounded, double(INT_MAX))) : 2;
    };
    return QSize(side(size.width()), side(size.height()));
}

std::optional<QByteArray> pngData(const WatermarkGraphic& image, QSizeF pixels) {
    // Also false for NaN.
    if (!(pixels.width() >= 1 && pixels.height() >= 1) || pixels.width() > INT_MAX ||
        pixels.height() > INT_MAX) {
        return std::nullopt;
    }
    const int width = int(pixels.width());
    const int height = int(pixels.height());
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return std::nullopt;
    }
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        if (!painter.isActive()) {
            return std::nullopt;
        }
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRectF target(0, 0, width, height);
        if (image.isVector()) {
            QSvgRenderer renderer(image.svgData);
            if (!renderer.isValid()) {
                return std::nullopt;
            }
            renderer.render(&painter, target);
        } else if (!image.bitmap.isNull()) {
            // Area-averaged scaling keeps a shrunk logo clean; drawing then only composites.
            const QImage scaled =
                image.bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(target, scaled.isNull() ? image.bitmap : scaled);
        } else {
            return std::nullopt;
        }
    }
    const QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (rgba.isNull() || !buffer.open(QIODevice::WriteOnly) || !rgba.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace WatermarkImage
