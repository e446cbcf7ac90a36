#include "Grading/PixelImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>

namespace PixelImage {

std::optional<QImage> load(const QString& path) {
    // Only regular files: reading a pipe or a device could block for ever.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QImageReader reader(path);
    // The first image exactly as stored: no orientation or colour-space handling, so grading sees the
    // stored values.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (image.pixelFormat().typeInterpretation() == QPixelFormat::FloatingPoint) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull()) {
            return std::nullopt;
        }
    }
    return image;
}

} // namespace PixelImage
