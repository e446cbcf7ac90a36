#include "Views/FileDrop.h"

#include "Models/FileNameOrder.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace {

QList<QUrl> localFiles(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            files << url;
        }
    }
    return files;
}

QList<QUrl> videosInside(const QString& folder) {
    QList<QUrl> videos;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (MediaType::isVideo(entry.fileName())) {
            videos << QUrl::fromLocalFile(entry.absoluteFilePath());
        }
    }
    FileDrop::sortByFileName(videos);
    return videos;
}

} // namespace

bool FileDrop::accepts(const QMimeData* data) {
    return !localFiles(data).isEmpty();
}

void FileDrop::sortByFileName(QList<QUrl>& urls) {
    FileNameOrder::sort(urls);
}

QList<QUrl> FileDrop::loadURLs(const QMimeData* data) {
    QList<QUrl> dropped = localFiles(data);
    for (QUrl& url : dropped) {
        // A folder's URL may end in a slash, which leaves it without a file name to sort by.
        url = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
    sortByFileName(dropped);
    QList<QUrl> files;
    for (const QUrl& url : std::as_const(dropped)) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) {
            files << videosInside(info.absoluteFilePath());
        } else {
            files << url;
        }
    }
    return files;
}
