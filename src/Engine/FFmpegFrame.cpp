#include "Engine/FFmpegService.h"

#include "Engine/ToolFailure.h"

#include "Engine/FFmpegOutput.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

QStringList FFmpegService::extractFrameArguments(const QString& from, double at, const QString& output,
                                                 int width) {
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-ss"),
            QString::number(std::max(at, 0.0), 'f', 3),
            QStringLiteral("-i"),
            ffmpegoutput::toolPath(from),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=%1:-2:flags=bicubic,format=rgb24").arg(width),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"),
            QStringLiteral("-update"),
            QStringLiteral("1"),
            ffmpegoutput::toolPath(output)};
}

QCoro::Task<Result<void>> FFmpegService::extractFrame(QString from, double at, QString output, int width,
                                                      CancelTokenPtr cancel) {
    QFile::remove(output);
    const QStringList arguments = extractFrameArguments(from, at, output, width);
    const Result<QString> result =
        co_await run(binaryURL(QStringLiteral("ffmpeg")), arguments, {}, std::move(cancel));
    if (!result.ok()) {
        QFile::remove(output); // a stopped run may have written part of the image
        co_return ToolFailure::explained(result.error(), QStringLiteral("ffmpeg"), from, output);
    }
    if (!QFileInfo::exists(output)) {
        co_return FFmpegError::conversionFailed(QStringLiteral("Could not extract a preview frame."));
    }
    co_return Result<void>();
}
