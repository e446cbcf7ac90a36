/*
 * Picks the software encoder for a codec without suspending, while convertClip() ends in a
 * conversionFailed result and progressFraction() gives nullopt, which callers must handle.
 */
#include "FFmpegService.h"

QCoro::Task<EncoderChoice> FFmpegService::encoderFor(VideoCodec codec)
{
    co_return EncoderCatalog::softwareEncoder(codec);
}

QStringList FFmpegService::conversionArguments(const ConversionRequest&, const EncoderChoice&) { return {}; }

std::optional<double> FFmpegService::progressFraction(const QString&, double) { return std::nullopt; }

QCoro::Task<Result<void>> FFmpegService::convertClip(ConversionRequest, ProgressHandler, CancelTokenPtr)
{
    co_return FFmpegError::conversionFailed(QStringLiteral("not available yet"));
}
