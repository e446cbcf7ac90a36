/*
 * Finds out why an ffmpeg or ffprobe run failed by searching its error text for known phrases,
 * then looking at the files on disk where a phrase leaves the cause open. explained() asks
 * causeOf() for the cause, picks the words for it and logs the tool's last line, or hands the
 * error back when no phrase fits. causeOf() returns at its first match, so the order of its tests
 * decides when a text holds several phrases. Nothing is kept between calls, but the answer depends
 * on the disk at that moment.
 */
#include "Engine/ToolFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcTools, "loomcut.ffmpeg")

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ToolFailure", text);
}

bool mentions(const QString& text, const char* phrase) {
    return text.contains(QLatin1String(phrase), Qt::CaseInsensitive);
}

// An MP4 or QuickTime file starts with a box whose type is at bytes 4…7; a Matroska or WebM one with the
// EBML mark. A file that starts like a video but cannot be opened is a damaged video.
bool startsLikeAVideo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = file.read(12);
    static const char* const boxes[] = {"ftyp", "moov", "mdat", "free", "wide", "skip"};
    for (const char* box : boxes) {
        // In a file shorter than eight bytes the slice is shorter than a box type and matches
        // none.
        if (head.mid(4, 4) == box) {
            return true;
        }
    }
    return head.startsWith("\x1a\x45\xdf\xa3");
}

// The lines of the text that name a file: ffmpeg writes "path: reason".
bool lineNames(const QString& line, const QString& path) {
    // The colon ends the name: for /v/a.mp4 the line "/v/a.mp4: Permission denied" matches,
    // "/v/a.mp4.bak: Permission denied" does not.
    return !path.isEmpty() && line.startsWith(QFileInfo(path).absoluteFilePath() + QLatin1Char(':'));
}

// What a message calls the file: the clip converted, or the joined video when there is no one clip.
QString subject(const QString& input, const QString& output) {
    return QFileInfo(input.isEmpty() ? output : input).fileName();
}

QString folderOf(const QString& output) {
    return QDir::toNativeSeparators(QFileInfo(output).absolutePath());
}

// Also true when a plain file stands where the folder should be. An empty output, as in a probe,
// has no folder to lose.
bool folderIsGone(const QString& output) {
    return !output.isEmpty() && !QFileInfo(QFileInfo(output).absolutePath()).isDir();
}

QString lastLine(const QString& text) {
    // Tool text usually ends in a line break; skipping empty parts makes "a\nb\n" give "b" instead
    // of nothing.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

namespace ToolFailure {

Cause causeOf(const QString& toolText, const QString& input, const QString& output) {
    if (mentions(toolText, "No space left on device")) {
        return Cause::noSpace;
    }
    if (!output.isEmpty() && mentions(toolText, "Read-only file system")) {
        return Cause::readOnlyDisk;
    }
    // A folder on the way to the output that is a file gives "Not a directory". A probe (no output) keeps
    // ffprobe's words: a name that was never there is not a clip that went away.
    const auto isMissing = [](const QString& text) {
        return mentions(text, "No such file or directory") || mentions(text, "Not a directory");
    };
    if (!output.isEmpty() && isMissing(toolText)) {
        // A line that names the input settles it, even if the output folder is gone too. Without
        // one the disk is asked, the folder before the input; if both are there, the later tests
        // go on.
        for (const QString& line : toolText.split(QLatin1Char('\n'))) {
            if (lineNames(line, input) && isMissing(line)) {
                return Cause::inputMissing;
            }
        }
        if (folderIsGone(output)) {
            return Cause::outputFolderMissing;
        }
        if (!input.isEmpty() && !QFileInfo::exists(input)) {
            return Cause::inputMissing;
        }
    }
    if (mentions(toolText, "Permission denied")) {
        // ffmpeg names the file it could not open; the output is written beside its working name.
        const QString outputFolder = output.isEmpty() ? QString() : QFileInfo(output).absolutePath();
        for (const QString& line : toolText.split(QLatin1Char('\n'))) {
            if (!mentions(line, "Permission denied")) {
                continue;
            }
            // The input is tested before the folder: when it lies in the output folder, its line
            // would match the folder test below as well.
            if (lineNames(line, input)) {
                return Cause::readDenied;
            }
            if (!outputFolder.isEmpty() && line.startsWith(outputFolder + QLatin1Char('/'))) {
                return Cause::writeDenied;
            }
        }
        // No line named either side, so a run with an input is taken to have failed reading it,
        // and one without, such as a join, writing.
        return input.isEmpty() ? Cause::writeDenied : Cause::readDenied;
    }
    if (mentions(toolText, "matches no streams") || mentions(toolText, "does not contain any stream")) {
        return Cause::noVideoStream;
    }
    if (mentions(toolText, "moov atom not found") ||
        mentions(toolText, "Invalid data found when processing input") ||
        mentions(toolText, "EBML header parsing failed")) {
        if (input.isEmpty()) {
            return Cause::unknown;
        }
        const QFileInfo info(input);
        // size() is 0 for a missing file too, so exists() keeps that from being called empty.
        if (info.exists() && info.size() == 0) {
            return Cause::emptyFile;
        }
        return startsLikeAVideo(input) ? Cause::damaged : Cause::notAVideo;
    }
    // These phrases can come from a file that opened but broke further on, so its first bytes are
    // not looked at. "corrupt" also matches "Corrupted".
    if (mentions(toolText, "partial file") || mentions(toolText, "Invalid NAL unit") ||
        mentions(toolText, "error while decoding") || mentions(toolText, "corrupt")) {
        return Cause::damaged;
    }
    return Cause::unknown;
}

QString noVideoStream(const QString& input) {
    return tr("%1 has no video stream.").arg(QFileInfo(input).fileName());
}

QString notSaved(const QString& input, const QString& output) {
    if (folderIsGone(output)) {
        return tr("%1 could not be saved: the output folder %2 is missing. Choose an output folder that "
                  "exists and convert it again.")
            .arg(subject(input, output), folderOf(output));
    }
    // Both values go in by one arg() call, so a clip named "50%2.mp4" keeps its name; chained
    // calls would put the folder into it.
    return tr("%1 could not be saved: its file in %2 was removed while it was written. Convert it again.")
        .arg(subject(input, output), folderOf(output));
}

QString holdsNoVideo(const QString& input, const QString& output) {
    return tr("%1 was not converted: ffmpeg ended without an error, but the file it wrote holds no video. "
              "Convert it again.")
        .arg(subject(input, output));
}

FFmpegError explained(const FFmpegError& error, const QString& tool, const QString& input,
                      const QString& output) {
    // Other kinds, such as a cancelled run, must keep their kind for the caller to tell them from
    // a failure.
    if (error.kind() != FFmpegError::Kind::conversionFailed) {
        return error;
    }
    const Cause cause = causeOf(error.detail(), input, output);
    const QString name = QFileInfo(input).fileName();
    const QString target = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());
    QString words;
    switch (cause) {
    case Cause::emptyFile:
        words = tr("%1 is empty: it holds no video.").arg(name);
        break;
    case Cause::notAVideo:
        words = tr("%1 is not a video file that can be read.").arg(name);
        break;
    case Cause::damaged:
        words = tr("%1 is damaged: its video cannot be read.").arg(name);
        break;
    case Cause::noVideoStream:
        words = noVideoStream(input);
        break;
    case Cause::noSpace:
        words = tr("There is no space left on the disk to write %1.").arg(target);
        break;
    case Cause::readDenied:
        words = tr("%1 cannot be read: permission denied.").arg(name);
        break;
    case Cause::writeDenied:
        words = tr("%1 cannot be written: permission denied.").arg(target);
        break;
    case Cause::readOnlyDisk:
        words = tr("%1 could not be saved: %2 is on a read-only disk. Choose another output folder and "
                   "convert it again.")
                    .arg(subject(input, output), folderOf(output));
        break;
    case Cause::inputMissing:
        words = tr("%1 is no longer where it was added: it was moved, renamed or deleted. Add it again from "
                   "where it is now.")
                    .arg(name);
        break;
    case Cause::outputFolderMissing:
        // notSaved() tests the folder again, so if it has come back since, the message speaks of a
        // removed file instead.
        words = notSaved(input, output);
        break;
    case Cause::unknown:
        // Leaves before the log line: the caller still holds the tool's full text.
        return error;
    }
    // Logged here because the error returned below carries the new words and no longer the tool's
    // own.
    qCWarning(lcTools).noquote() << tool << "failed on" << (input.isEmpty() ? target : input) << "-"
                                 << lastLine(error.detail());
    return FFmpegError::conversionFailed(words);
}

} // namespace ToolFailure
