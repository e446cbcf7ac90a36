#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Which files are taken as clips, LUTs and watermarks, by lower-cased extension.
namespace MediaType {

const QSet<QString>& videoExtensions();
const QSet<QString>& lutExtensions();
const QSet<QString>& watermarkExtensions();

bool isVideo(const QString& path);
bool isLUT(const QString& path);
bool isWatermark(const QString& path);
inline bool isVideo(const QUrl& url) {
    return isVideo(url.path());
}
inline bool isLUT(const QUrl& url) {
    return isLUT(url.path());
}
inline bool isWatermark(const QUrl& url) {
    return isWatermark(url.path());
}

} // namespace MediaType
