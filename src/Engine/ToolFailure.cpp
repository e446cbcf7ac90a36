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
        if (head.mid(4, 4) == box) {
            return true;
        }
    }
    return head.startsWith("\x1a\x45\xdf\xa3");
}

// The lines of the text that name a file: ffmpeg writes "path: reason".
bool lineNames(const QString& line, const QString& path) {
    return !path.isEmpty() && line.startsWith(QFileInfo(path).absoluteFilePath() + QLatin1Char(':'));
}

QString lastLine(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

namespace ToolFailure {

Cause causeOf(const QString& toolText, const QString& input, const QString& output) {
    if (mentions(toolText, "No space left on device")) {
        return Cause::noSpace;
    }
    if (mentions(toolText, "Permission denied")) {
        // ffmpeg names the file it could not open; the output is written beside its working name.
        const QString outputFolder = output.isEmpty() ? QString() : QFileInfo(output).absolutePath();
        for (const QString& line : toolText.split(QLatin1Char('\n'))) {
            if (!mentions(line, "Permission denied")) {
                continue;
            }
            if (lineNames(line, input)) {
                return Cause::readDenied;
            }
            if (!outputFolder.isEmpty() && line.startsWith(outputFolder + QLatin1Char('/'))) {
                return Cause::writeDenied;
            }
        }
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
        if (info.exists() && info.size() == 0) {
            return Cause::emptyFile;
        }
        return startsLikeAVideo(input) ? Cause::damaged : Cause::notAVideo;
    }
    if (mentions(toolText, "partial file") || mentions(toolText, "Invalid NAL unit") ||
        mentions(toolText, "error while decoding") || mentions(toolText, "corrupt")) {
        return Cause::damaged;
    }
    return Cause::unknown;
}

QString noVideoStream(const QString& input) {
    return tr("%1 has no video stream.").arg(QFileInfo(input).fileName());
}

FFmpegError explained(const FFmpegError& error, const QString& tool, const QString& input,
                      const QString& output) {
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
    case Cause::unknown:
        return error;
    }
    qCWarning(lcTools).noquote() << tool << "failed on" << (input.isEmpty() ? target : input) << "-"
                                 << lastLine(error.detail());
    return FFmpegError::conversionFailed(words);
}

} // namespace ToolFailure
