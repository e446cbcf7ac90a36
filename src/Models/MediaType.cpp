#include "MediaType.h"

#include <QFileInfo>

namespace MediaType {

const QSet<QString>& videoExtensions() {
    static const QSet<QString> set{"mp4",  "mov", "m4v",  "mkv",  "avi", "mxf",  "mts",
                                   "m2ts", "mpg", "mpeg", "webm", "wmv", "insv", "braw"};
    return set;
}

const QSet<QString>& lutExtensions() {
    static const QSet<QString> set{"cube", "3dl", "dat", "m3d", "csp", "spi3d"};
    return set;
}

const QSet<QString>& watermarkExtensions() {
    static const QSet<QString> set{"png", "svg"};
    return set;
}

namespace {

bool hasExtensionIn(const QString& path, const QSet<QString>& set) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && set.contains(suffix);
}

} // namespace

bool isVideo(const QString& path) {
    return hasExtensionIn(path, videoExtensions());
}
bool isLUT(const QString& path) {
    return hasExtensionIn(path, lutExtensions());
}
bool isWatermark(const QString& path) {
    return hasExtensionIn(path, watermarkExtensions());
}

} // namespace MediaType
