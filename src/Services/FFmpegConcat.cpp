/*
 * Answers the concat calls of FFmpegService without starting a process: both coroutines finish
 * without suspending, with a conversionFailed result, and the two helpers return empty values. The
 * progress handler is not called and the cancel token is not consulted.
 */
#include "FFmpegService.h"

QString FFmpegService::concatListText(const QStringList&) { return {}; }

QStringList FFmpegService::concatArguments(const QString&, const QString&, bool, const EncodeSettings&, int, int,
                                           const EncoderChoice&)
{
    return {};
}

QCoro::Task<Result<void>> FFmpegService::concatenate(QStringList, QString, double, EncodeSettings, int, int,
                                                     ProgressHandler, CancelTokenPtr)
{
    co_return FFmpegError::conversionFailed(QStringLiteral("not available yet"));
}

QCoro::Task<Result<void>> FFmpegService::runConcat(QString, QString, double, bool, EncodeSettings, int, int,
                                                   EncoderChoice, ProgressHandler, CancelTokenPtr)
{
    co_return FFmpegError::conversionFailed(QStringLiteral("not available yet"));
}
