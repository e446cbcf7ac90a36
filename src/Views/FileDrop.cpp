#include "Views/FileDrop.h"

#include "Models/MediaType.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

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

// Runs of digits compare by their value, the text between them by the user's collation: clip2 before
// clip10. QCollator's own numeric mode is not there under every locale (not under C), so the numbers are
// taken apart here.
int compareNames(const QCollator& collator, const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a.at(i).isDigit();
        const bool digitB = b.at(j).isDigit();
        qsizetype endA = i;
        while (endA < a.size() && a.at(endA).isDigit() == digitA) {
            ++endA;
        }
        qsizetype endB = j;
        while (endB < b.size() && b.at(endB).isDigit() == digitB) {
            ++endB;
        }
        const QStringView runA = QStringView(a).mid(i, endA - i);
        const QStringView runB = QStringView(b).mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            qsizetype zerosA = 0;
            while (zerosA + 1 < runA.size() && runA.at(zerosA) == QLatin1Char('0')) {
                ++zerosA;
            }
            qsizetype zerosB = 0;
            while (zerosB + 1 < runB.size() && runB.at(zerosB) == QLatin1Char('0')) {
                ++zerosB;
            }
            const QStringView valueA = runA.mid(zerosA);
            const QStringView valueB = runB.mid(zerosB);
            order = valueA.size() != valueB.size() ? (valueA.size() < valueB.size() ? -1 : 1)
                                                   : valueA.compare(valueB);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0) {
            return order;
        }
        i = endA;
        j = endB;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

bool FileDrop::accepts(const QMimeData* data) {
    return !localFiles(data).isEmpty();
}

void FileDrop::sortByFileName(QList<QUrl>& urls) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(urls.begin(), urls.end(), [&collator](const QUrl& a, const QUrl& b) {
        return compareNames(collator, a.fileName(), b.fileName()) < 0;
    });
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
