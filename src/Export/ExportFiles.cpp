/*
 * Builds the paths an export writes to and copies a source's modification time onto its result.
 * Clip and join names share freeName(), which only looks and creates nothing, so the caller must
 * add each name it gets to `claimed` before asking again.
 */
#include "Export/ExportFiles.h"

#include "Engine/FFmpegOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ExportFiles {

QString freeName(const QString& folder, const QString& base, const QString& numberSeparator,
                 const QSet<QString>& claimed) {
    const QDir dir(folder);
    QString candidate = dir.filePath(base + QStringLiteral(".mp4"));
    // With a.mp4 on disk and a-2.mp4 claimed, a "-" separator gives a-3.mp4.
    for (int n = 2; ffmpegoutput::isTaken(candidate) || claimed.contains(candidate); ++n) {
        candidate = dir.filePath(base + numberSeparator + QString::number(n) + QStringLiteral(".mp4"));
    }
    return candidate;
}

namespace {

QString clipOutputBase(const ClipItem& clip) {
    // completeBaseName() drops only the last suffix: "day.one.mov" gives "day.one_graded".
    return QFileInfo(clip.url.toLocalFile()).completeBaseName() + QStringLiteral("_graded");
}

} // namespace

QString clipOutputPath(const ClipItem& clip, const QString& folder, const QSet<QString>& claimed) {
    return freeName(folder, clipOutputBase(clip), QStringLiteral("-"), claimed);
}

QString clipFirstOutputPath(const ClipItem& clip, const QString& folder) {
    return QDir(folder).filePath(clipOutputBase(clip) + QStringLiteral(".mp4"));
}

QString combinedOutputPath(const QString& folder, const QSet<QString>& claimed) {
    // Colons are not allowed in Windows file names, so 10:20:30 becomes 10-20-30.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    return freeName(folder, QStringLiteral("Loomcut_") + stamp, QStringLiteral("-"), claimed);
}

void keepSourceDate(const QString& source, const QString& output) {
    const QDateTime modified = QFileInfo(source).fileTime(QFileDevice::FileModificationTime);
    QFile file(output);
    // ReadWrite keeps the content, where WriteOnly alone would truncate the finished video;
    // setFileTime() needs the file open.
    if (modified.isValid() && file.open(QIODevice::ReadWrite)) {
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
}

double playedLength(const ClipItem& clip) {
    return clip.trimmedDuration().value_or(clip.duration.value_or(0));
}

} // namespace ExportFiles
