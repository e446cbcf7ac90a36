#include "MediaType.h"

#include <QFileInfo>

namespace MediaType {

const QSet<QString>& videoExtensions() {
    // What ffmpeg decodes, by the names cameras, phones and editors give it; a file of another name is
    // still a clip when the probe finds a picture in it. (.braw is not here: ffmpeg cannot decode it.)
    static const QSet<QString> set{"mp4", "mov",  "m4v", "mkv", "avi",  "mxf", "mts",  "m2ts", "m2t", "ts",
                                   "mpg", "mpeg", "m2v", "vob", "webm", "wmv", "asf",  "insv", "ogv", "3gp",
                                   "3g2", "flv",  "dv",  "264", "h264", "265", "hevc", "y4m"};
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
