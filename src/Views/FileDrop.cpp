/*
 * Reduces dropped data to its file URLs, sorts them by name, then replaces each folder by the
 * videos directly in it. Sorting comes before expanding, so a folder's videos stay together at its
 * place instead of mixing with the other files.
 */
#include "Views/FileDrop.h"

#include "Export/ClipAdmission.h"
#include "Models/FileNameOrder.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace {

QList<QUrl> fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        // Looks at the URL alone, not at the disk: accepts runs this on every move of a drag.
        if (url.scheme() == QLatin1String("file") && !url.path().isEmpty()) {
            files << url;
        }
    }
    return files;
}

QList<QUrl> videosInside(const QString& folder) {
    QList<QUrl> videos;
    // Lists one level only; the order is left open here because the sort below settles it.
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
    return !fileURLs(data).isEmpty();
}

void FileDrop::sortByFileName(QList<QUrl>& urls) {
    FileNameOrder::sort(urls);
}

QList<QUrl> FileDrop::loadURLs(const QMimeData* data) {
    QList<QUrl> dropped = fileURLs(data);
    for (QUrl& url : dropped) {
        // A folder's URL may end in a slash, which leaves it without a file name to sort by.
        if (const auto path = ClipAdmission::localPath(url)) {
            url = QUrl::fromLocalFile(QFileInfo(*path).absoluteFilePath());
        }
    }
    sortByFileName(dropped);
    return expandFolders(dropped);
}

// Plain files and URLs without a local path pass through unchanged, whatever their type; only a
// folder's contents are filtered for videos. A folder without any adds nothing.
QList<QUrl> FileDrop::expandFolders(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        const auto path = ClipAdmission::localPath(url);
        const QFileInfo info(path.value_or(QString()));
        if (path && info.isDir()) {
            files << videosInside(info.absoluteFilePath());
        } else {
            files << url;
        }
    }
    return files;
}
