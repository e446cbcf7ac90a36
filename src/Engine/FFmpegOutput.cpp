#include "Engine/FFmpegOutput.h"

#include "Engine/FileLock.h"
#include "Engine/WorkingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ffmpegoutput {

QString toolPath(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

namespace {

constexpr int maxNameAttempts = 10000;

// A name taken by a file, a folder or even a dangling link.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

void removeAbandonedWorkingFiles(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::Writable);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (WorkingFile::isWorkingName(name) && QFileInfo(path).isFile() && !FileLock::isHeldByAnyone(path)) {
            QFile::remove(path);
        }
    }
}

Result<QString> publish(const QString& partial, const QString& output, const QString& missingMessage,
                        const NameIfTaken& nameIfTaken) {
    // The working file is made (and locked) before ffmpeg starts: empty, ffmpeg wrote nothing.
    if (QFileInfo(partial).size() <= 0) {
        QFile::remove(partial);
        return FFmpegError::conversionFailed(missingMessage);
    }
    QString candidate = output;
    for (int attempt = 0; attempt < maxNameAttempts && !candidate.isEmpty(); ++attempt) {
        // QFile::rename refuses a taken name, atomically where the file system can.
        QFile file(partial);
        if (!isTaken(candidate) && file.rename(candidate)) {
            return candidate;
        }
        if (!isTaken(candidate)) {
            QFile::remove(partial);
            return FFmpegError::conversionFailed(
                QStringLiteral("Could not save %1: %2")
                    .arg(QDir::toNativeSeparators(candidate), file.errorString()));
        }
        if (!nameIfTaken) {
            break;
        }
        candidate = nameIfTaken(candidate);
    }
    QFile::remove(partial);
    return FFmpegError::conversionFailed(
        QStringLiteral("Could not save %1: a file of that name already exists.")
            .arg(QDir::toNativeSeparators(output)));
}

FFmpegError namingOutput(const FFmpegError& error, const QString& partial, const QString& output) {
    if (error.kind() != FFmpegError::Kind::conversionFailed) {
        return error;
    }
    return FFmpegError::conversionFailed(QString(error.detail()).replace(partial, output));
}

} // namespace ffmpegoutput
