/*
 * Turns what the user named into one flat list of paths. Names are gathered first, from the
 * arguments and from lists cut up by parse, and only then is each folder replaced by the videos
 * that collect finds in it. A list that cannot be read ends the work before any folder is walked.
 */
#include "InputList.h"
#include "CliOutput.h"

#include "Models/FileNameOrder.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

// FileNameOrder sorts URLs, so each bare name is wrapped as a file directly under the root and
// unwrapped again afterwards.
QStringList sortedNames(QStringList names) {
    QList<QUrl> urls;
    for (const QString& name : names) {
        urls << QUrl::fromLocalFile(QStringLiteral("/") + name);
    }
    FileNameOrder::sort(urls);
    names.clear();
    for (const QUrl& url : urls) {
        names << url.fileName();
    }
    return names;
}

// Keeps a folder typed with a trailing slash from giving a double one: "clips/" and "clips" both
// give "clips/a.mov".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Folders already walked, by their real path: a link back up the tree is not followed round for ever.
void collect(const QString& folder, bool recursive, QSet<QString>& walked, QStringList& videos) {
    if (walked.contains(QFileInfo(folder).canonicalFilePath())) {
        return;
    }
    walked.insert(QFileInfo(folder).canonicalFilePath());
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    files.removeIf([](const QString& name) { return !MediaType::isVideo(name); });
    for (const QString& name : sortedNames(files)) {
        videos << joined(folder, name);
    }
    if (recursive) {
        // Without NoDotAndDotDot, ".." would lead the walk up and out of the folder the user
        // named.
        for (const QString& name :
             sortedNames(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))) {
            collect(joined(folder, name), recursive, walked, videos);
        }
    }
}

} // namespace

namespace InputList {

QStringList parse(const QByteArray& list) {
    // A single NUL decides for the whole list: "a\nb\0c\0" gives the two names "a\nb" and "c", and
    // the empty piece after the last NUL is dropped below.
    const char separator = list.contains('\0') ? '\0' : '\n';
    QStringList paths;
    for (QByteArray entry : list.split(separator)) {
        if (separator == '\n' && entry.endsWith('\r')) {
            entry.chop(1);
        }
        if (!entry.isEmpty()) {
            paths << QFile::decodeName(entry);
        }
    }
    return paths;
}

QStringList videosIn(const QString& folder, bool recursive) {
    // The set starts empty for each named folder, so a folder named twice gives its videos twice.
    QSet<QString> walked;
    QStringList videos;
    collect(folder, recursive, walked, videos);
    return videos;
}

Expanded expand(const QStringList& files, const std::optional<QString>& filesFrom, bool recursive,
                const std::function<QByteArray()>& readStandardInput) {
    Expanded expanded;
    QStringList named;
    for (const QString& file : files) {
        if (file == QLatin1String("-")) {
            named << parse(readStandardInput());
        } else {
            named << file;
        }
    }
    if (filesFrom) {
        if (*filesFrom == QLatin1String("-")) {
            named << parse(readStandardInput());
        } else {
            QFile list(*filesFrom);
            // The test for a regular file comes first, so a folder or a pipe is turned down
            // without being opened.
            if (!QFileInfo(*filesFrom).isFile() || !list.open(QIODevice::ReadOnly)) {
                expanded.unreadable =
                    CliText::tr("--files-from: %1: %2")
                        .arg(*filesFrom,
                             QFileInfo::exists(*filesFrom) && !QFileInfo(*filesFrom).isFile()
                                 ? CliText::tr("Not a file.")
                                 : (QFileInfo::exists(*filesFrom) ? list.errorString()
                                                                  : CliText::tr("No such file.")));
                return expanded;
            }
            named << parse(list.readAll());
        }
    }
    // Whatever is not a folder passes through as it is, even when it does not exist or is no
    // video; the filter by media type applies only to what a folder holds.
    for (const QString& file : std::as_const(named)) {
        if (!QFileInfo(file).isDir()) {
            expanded.files << file;
            continue;
        }
        const QStringList videos = videosIn(file, recursive);
        if (videos.isEmpty()) {
            expanded.emptyFolders << (recursive ? CliText::tr("%1: no videos in this folder or below it.")
                                                : CliText::tr("%1: no videos in this folder (--recursive "
                                                              "takes its subfolders too)."))
                                         .arg(file);
        }
        expanded.files << videos;
    }
    return expanded;
}

} // namespace InputList
