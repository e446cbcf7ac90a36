/*
 * Settles encoder questions with a fixed software choice, libx264 for H.264 and libx265 otherwise.
 * candidates(), select() and choose() each go through softwareEncoder(), so an edit there reaches
 * all three, and the listed names and trial callback given to select() do not influence its
 * result.
 */
#include "EncoderCatalog.h"

#include "FFmpegService.h"

QList<EncoderChoice> EncoderCatalog::candidates(VideoCodec codec) { return {softwareEncoder(codec)}; }

EncoderChoice EncoderCatalog::softwareEncoder(VideoCodec codec)
{
    if (codec == VideoCodec::h264) {
        return {codec, QStringLiteral("libx264"), {QStringLiteral("-preset"), QStringLiteral("fast")},
                QStringLiteral("x264"), false, false};
    }
    // Reached for any codec value other than h264, so a new enumerator would get libx265 without a
    // compile error. x265 logs by itself, which is why its level is set through -x265-params.
    return {codec,
            QStringLiteral("libx265"),
            {QStringLiteral("-preset"), QStringLiteral("fast"), QStringLiteral("-x265-params"),
             QStringLiteral("log-level=error")},
            QStringLiteral("x265"),
            false,
            false};
}

QStringList EncoderCatalog::listedEncoders(const QString&) { return {}; }

EncoderChoice EncoderCatalog::select(VideoCodec codec, const QStringList&,
                                     const std::function<bool(const EncoderChoice&)>&)
{
    return softwareEncoder(codec);
}

QStringList EncoderCatalog::trialArguments(const EncoderChoice&) { return {}; }

QString EncoderCatalog::hint(const EncoderChoice& encoder)
{
    return QStringLiteral("%1 encoding via %2.")
        .arg(encoder.hardware ? QStringLiteral("Hardware") : QStringLiteral("Software"), encoder.label);
}

QCoro::Task<EncoderChoice> EncoderCatalog::choose(FFmpegService&, QString, VideoCodec codec)
{
    co_return softwareEncoder(codec);
}

void EncoderCatalog::clearCache() {}
