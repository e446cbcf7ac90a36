/*
 * Asks ffmpeg for its version text and cuts the version word from the first line, with an empty
 * string for each failure.
 */
#include "App/ToolVersions.h"

#include "Engine/FFmpegService.h"
#include "Engine/ToolRunner.h"

#include <QFileInfo>

namespace ToolVersions {

QString ffmpegVersionFrom(const QString& output) {
    // Trimming also drops a carriage return left before the line break.
    const QString first = output.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString prefix = QStringLiteral("ffmpeg version ");
    if (!first.startsWith(prefix)) {
        return {};
    }
    return first.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
}

QCoro::Task<QString> ffmpeg(FFmpegService& service) {
    const QString tool = ToolRunner::binaryURL(QStringLiteral("ffmpeg"));
    // Checked first, so a missing tool gives an empty answer without a run being tried.
    if (!QFileInfo(tool).isExecutable()) {
        co_return QString();
    }
    QStringList arguments{QStringLiteral("-version")};
    const Result<QString> output = co_await service.run(tool, arguments);
    if (!output.ok()) {
        co_return QString();
    }
    co_return ffmpegVersionFrom(output.value());
}

} // namespace ToolVersions
