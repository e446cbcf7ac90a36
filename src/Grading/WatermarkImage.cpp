/*
 * Reads a watermark file into a graphic and later draws that graphic into a PNG. read checks the
 * file's kind and size, tries the vector path when the file looks like an SVG, and otherwise
 * decodes a bitmap; a failure comes back as the text for the user. The resulting graphic holds
 * either SVG data or a bitmap, and isVector decides between them when it is sized and drawn.
 * pixelSize feeds rasterPixelSize, whose result is a size that pngData can draw at.
 */
#include "Grading/WatermarkImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixelFormat>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The suffix settles it first; a file under another name is judged by the format Qt detects.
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
    // Empty data must be refused, because isVector tells a vector from a bitmap by svgData not
    // being empty.
    if (graphic.svgData.isEmpty() || !renderer.load(graphic.svgData) || !renderer.isValid()) {
        return std::nullopt;
    }
    graphic.svgSize = renderer.defaultSize();
    if (graphic.svgSize.width() <= 0 || graphic.svgSize.height() <= 0) {
        return std::nullopt;
    }
    return graphic;
}

struct Text {
    Q_DECLARE_TR_FUNCTIONS(WatermarkImage)
};

QString notAnImage() {
    return Text::tr("Could not read that watermark. Use a PNG or SVG with transparency.");
}

std::variant<QImage, QString> readBitmap(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QImageReader reader(path);
    // The stored pixels as they are, as for the stills.
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        return notAnImage();
    }
    // Invalid when the format cannot tell its size before decoding; the picture is then read at
    // full size.
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > WatermarkImage::largestReadSide) {
        // A picture of 8192 × 2048 is read as 4096 × 1024.
        reader.setScaledSize(stored.scaled(WatermarkImage::largestReadSide, WatermarkImage::largestReadSide,
                                           Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull() && stored.isValid()) {
        // Four bytes a pixel, in the megabytes that Qt's limit counts in: 20000 × 10000 needs
        // about 763.
        const double megabytes = double(stored.width()) * double(stored.height()) * 4 / (1024 * 1024);
        if (megabytes > QImageReader::allocationLimit()) {
            return Text::
                tr("The watermark “%1” is %2 × %3 pixels, more than can be read in this format. Save it as "
                   "a PNG, or at most %4 pixels a side.")
                    .arg(name)
                    .arg(stored.width())
                    .arg(stored.height())
                    .arg(WatermarkImage::largestReadSide);
        }
        // Both texts go in with one arg call, so a %2 in the file name is not taken for a place to
        // fill.
        return Text::tr("The watermark “%1” could not be read: %2").arg(name, reader.errorString());
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return notAnImage();
    }
    if (image.pixelFormat().typeInterpretation() == QPixelFormat::FloatingPoint) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    return image;
}

} // namespace

namespace WatermarkImage {

std::variant<WatermarkGraphic, QString> read(const QString& path) {
    const QFileInfo info(path);
    // Only regular files: reading a pipe or a device could block for ever.
    if (!info.isFile()) {
        return Text::tr("The watermark “%1” could not be opened.").arg(info.fileName());
    }
    if (info.size() > maximumFileBytes) {
        return Text::tr("The watermark “%1” is %2 MB, and a watermark file may be at most %3 MB.")
            .arg(info.fileName())
            .arg(info.size() / (1024 * 1024))
            .arg(maximumFileBytes / (1024 * 1024));
    }
    // A file that fails as an SVG still gets a try as a bitmap, whose message is the one returned.
    if (looksLikeSvg(path)) {
        if (auto svg = loadSvg(path)) {
            return *svg;
        }
    }
    auto bitmap = readBitmap(path);
    if (auto* failure = std::get_if<QString>(&bitmap)) {
        return *failure;
    }
    WatermarkGraphic graphic;
    graphic.bitmap = std::get<QImage>(std::move(bitmap));
    return graphic;
}

std::optional<WatermarkGraphic> load(const QString& path) {
    auto graphic = read(path);
    if (auto* image = std::get_if<WatermarkGraphic>(&graphic)) {
        return std::move(*image);
    }
    return std::nullopt;
}

// A graphic with neither bitmap nor SVG data counts as 1 × 1, so callers can divide by a side.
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
    // With maxDimension 2048, a 4000 × 1000 bitmap becomes 2048 × 512 and an 800 × 600 one stays,
    // while a 100 × 50 SVG grows to 2048 × 1024.
    const double target = image.isVector() ? double(maxDimension) : std::min(double(maxDimension), longSide);
    const double scale = longSide > 0 ? target / longSide : 1.0;
    auto side = [&](double length) {
        const double rounded = std::round(length * scale);
        // Limited before the cast, since converting a double beyond int's range is undefined.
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
    // Fractions are cut off: 100.9 gives 100.
    const int width = int(pixels.width());
    const int height = int(pixels.height());
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return std::nullopt;
    }
    // A new QImage holds uninitialised memory, which would show through wherever the watermark is
    // transparent.
    canvas.fill(Qt::transparent);
    {
        // The painter must end before the canvas is read below, hence the inner block.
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
            // If scaling fails, drawImage stretches the bitmap to the target itself.
            painter.drawImage(target, scaled.isNull() ? image.bitmap : scaled);
        } else {
            return std::nullopt;
        }
    }
    // PNG stores colour not multiplied by alpha, so the premultiplied canvas is converted first.
    const QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (rgba.isNull() || !buffer.open(QIODevice::WriteOnly) || !rgba.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace WatermarkImage
