/*
 * Forms the ffprobe command line that asks for a clip's duration and stream facts as JSON; probe()
 * and parseProbeOutput() both return probeFailed.
 */
#include "FFmpegService.h"

QStringList FFmpegService::probeArguments(const QString& path)
{
    // Rotation is requested twice because files carry it either as stream side data or as a rotate
    // tag. The path stays last, as ffprobe's input.
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration:stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,"
                           "avg_frame_rate:stream_side_data=rotation:stream_tags=rotate"),
            QStringLiteral("-of"), QStringLiteral("json"), path};
}

QCoro::Task<Result<MediaInfo>> FFmpegService::probe(QString, CancelTokenPtr)
{
    co_return FFmpegError::probeFailed(QStringLiteral("not available yet"));
}

Result<MediaInfo> FFmpegService::parseProbeOutput(const QString&)
{
    return FFmpegError::probeFailed(QStringLiteral("invalid ffprobe output"));
}

double FFmpegService::doubleValue(const QJsonValue&) { return 0; }
qint64 FFmpegService::intValue(const QJsonValue&) { return 0; }
std::optional<double> FFmpegService::frameRate(const QJsonValue&) { return std::nullopt; }
