/*
 * Frame extraction ends in a conversionFailed result without suspending, and its argument list is
 * empty.
 */
#include "FFmpegService.h"

QStringList FFmpegService::extractFrameArguments(const QString&, double, const QString&, int) { return {}; }

QCoro::Task<Result<void>> FFmpegService::extractFrame(QString, double, QString, int, CancelTokenPtr)
{
    co_return FFmpegError::conversionFailed(QStringLiteral("not available yet"));
}
