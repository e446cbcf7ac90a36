#include "Engine/FFmpegOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ffmpegoutput {

QString toolPath(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString partialPath(const QString& output) {
    const QFileInfo info(toolPath(output));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(QLatin1Char('.') + info.completeBaseName() + QStringLiteral(".partial") +
                               suffix);
}

Result<void> publish(const QString& partial, const QString& output, const QString& missingMessage) {
    if (!QFileInfo::exists(partial)) {
        return FFmpegError::conversionFailed(missingMessage);
    }
    if (QFileInfo::exists(output) || !QFile::rename(partial, output)) {
        QFile::remove(partial);
        return FFmpegError::conversionFailed(
            QStringLiteral(
                "Could not save %1: a file of that name already exists or the folder is not writable.")
                .arg(QDir::toNativeSeparators(output)));
    }
    return {};
}

} // namespace ffmpegoutput
