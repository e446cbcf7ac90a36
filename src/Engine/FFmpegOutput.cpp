/*
 * Takes a file that ffmpeg has written from its working name to its final one. checkAndPublish
 * runs the sequence: checkWritten has ffprobe read the file, the optional callback receives what
 * was found, and publish does the rename. A failed check leaves the working file where it is,
 * while publish deletes it whenever it fails itself. The other functions prepare paths, reword
 * errors and clear out working files that no program holds any more.
 */
#include "Engine/FFmpegOutput.h"

#include "Engine/FileLock.h"
#include "Engine/Probe.h"
#include "Engine/ToolFailure.h"
#include "Engine/ToolRunner.h"
#include "Engine/WorkingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace ffmpegoutput {

// An empty path stays empty rather than being resolved against the current folder.
QString toolPath(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

namespace {

// Bounds the loop in publish, so that a nameIfTaken which keeps offering taken names cannot hold
// it forever.
constexpr int maxNameAttempts = 10000;

} // namespace

bool isTaken(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link to its target and says no for a dangling one, hence the second test.
    return info.exists() || info.isSymLink();
}

void removeAbandonedWorkingFiles(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::Writable);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // The name is tested first, so the lock test, which opens the file and briefly locks it,
        // touches only files named as ours. A file that cannot be opened counts as held and stays.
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
    // If "a.mp4" is taken and nameIfTaken offers "a 2.mp4", the second round renames to that and
    // returns it. An empty offer ends the loop.
    QString candidate = output;
    for (int attempt = 0; attempt < maxNameAttempts && !candidate.isEmpty(); ++attempt) {
        // QFile::rename refuses a taken name, atomically where the file system can.
        QFile file(partial);
        if (!isTaken(candidate) && file.rename(candidate)) {
            return candidate;
        }
        // The rename failed although the name is free, so another name would not help and the
        // system's reason is reported. If the name was taken between the first look and the
        // rename, this second look sees it and the search goes on.
        if (!isTaken(candidate)) {
            QFile::remove(partial);
            return FFmpegError::conversionFailed(
                QCoreApplication::translate("FFmpegService", "Could not save %1: %2")
                    .arg(QDir::toNativeSeparators(candidate), file.errorString()));
        }
        if (!nameIfTaken) {
            break;
        }
        candidate = nameIfTaken(candidate);
    }
    // The message gives the name first asked for, not the last one tried.
    QFile::remove(partial);
    return FFmpegError::conversionFailed(
        QCoreApplication::translate("FFmpegService", "Could not save %1: a file of that name already exists.")
            .arg(QDir::toNativeSeparators(output)));
}

FFmpegError namingOutput(const FFmpegError& error, const QString& partial, const QString& output) {
    if (error.kind() != FFmpegError::Kind::conversionFailed) {
        return error;
    }
    // replace() changes its string in place, so it works on a copy of the detail.
    return FFmpegError::conversionFailed(QString(error.detail()).replace(partial, output));
}

QCoro::Task<Result<MediaInfo>> checkWritten(ToolRunner& runner, QString working, QString input,
                                            QString output, CancelTokenPtr cancel) {
    // Gone, the file was taken away (its folder deleted, say); ffmpeg may end well all the same.
    if (!QFileInfo::exists(working)) {
        co_return FFmpegError::conversionFailed(ToolFailure::notSaved(input, output));
    }
    // The runner may be destroyed during the co_await; the QPointer then turns null, and the
    // result is reported as cancelled.
    QPointer<ToolRunner> self(&runner);
    const QStringList arguments = probe::probeArguments(working);
    const Result<QString> json =
        co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffprobe")), arguments, {}, cancel);
    if (!self || (!json.ok() && json.error().isCancelled())) {
        co_return FFmpegError::cancelled();
    }
    // A missing ffprobe says nothing about the file, so that error is passed on as it is. Other
    // probe failures fall through and count as a file without video.
    if (!json.ok() && json.error().kind() == FFmpegError::Kind::missingBinary) {
        co_return json.error();
    }
    const Result<MediaInfo> info =
        json.ok() ? probe::parseProbeOutput(json.value()) : Result<MediaInfo>(json.error());
    // An absent duration counts as 0 and fails. Written as a negated "greater than", the test also
    // refuses NaN.
    if (!info.ok() || !info.value().hasVideo || !(info.value().duration.value_or(0) > 0)) {
        co_return FFmpegError::conversionFailed(ToolFailure::holdsNoVideo(input, output));
    }
    co_return info;
}

QCoro::Task<Result<QString>> checkAndPublish(ToolRunner& runner, QString working, QString input,
                                             QString output, CancelTokenPtr cancel, NameIfTaken nameIfTaken,
                                             std::function<void(const MediaInfo& written)> onWritten) {
    const Result<MediaInfo> whole = co_await checkWritten(runner, working, input, output, std::move(cancel));
    if (!whole.ok()) {
        co_return whole.error(); // a runner gone meanwhile is reported as cancelled there
    }
    // The callback runs before the rename, so the file still has its working name at that point.
    if (onWritten) {
        onWritten(whole.value());
    }
    co_return publish(working, output, ToolFailure::notSaved(input, output), nameIfTaken);
}

} // namespace ffmpegoutput
