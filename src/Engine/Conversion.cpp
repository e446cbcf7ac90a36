#include "Engine/Conversion.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/FilterGraph.h"
#include "Engine/ToolFailure.h"
#include "Engine/WorkingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QString fixed3(double value) {
    return QString::number(value, 'f', 3);
}

// One -x265-params for all: ffmpeg keeps only the last of an option given twice.
QStringList withX265Params(QStringList options, const QString& more) {
    if (more.isEmpty()) {
        return options;
    }
    const qsizetype at = options.indexOf(QStringLiteral("-x265-params"));
    if (at < 0 || at + 1 >= options.size()) {
        return options << QStringLiteral("-x265-params") << more;
    }
    options[at + 1] += QLatin1Char(':') + more;
    return options;
}

bool mentionsAudioTrouble(const FFmpegError& error) {
    const QString text = error.message().toLower();
    return text.contains(QLatin1String("audio")) || text.contains(QLatin1String("codec")) ||
           text.contains(QLatin1String("incompatible"));
}

} // namespace

namespace conversion {

QCoro::Task<EncoderChoice> encoderFor(ToolRunner& runner, EncoderCatalog& encoders, VideoCodec codec) {
    return encoders.choose(runner.catalogRunner(), ToolRunner::binaryURL(QStringLiteral("ffmpeg")), codec);
}

QStringList outputArguments(const ConversionRequest& request, const AudioArguments& audio,
                            const QString& output) {
    QStringList args{QStringLiteral("-sn")};
    if (request.trim && request.duration > 0) {
        args << QStringLiteral("-t") << fixed3(request.duration);
    }
    // Said outright, the timecode is written whether the source had it as a tag or as a track of its own;
    // a cut clip's is the in point's.
    if (!request.timecode.isEmpty()) {
        args << QStringLiteral("-timecode") << request.timecode;
    }
    args << audio.output;
    // Telemetry is copied as it is, so only where nothing is cut: its times stay the picture's.
    if (!request.trim && !request.normalization && !request.dataTracks.isEmpty()) {
        for (const int track : request.dataTracks) {
            args << QStringLiteral("-map") << QStringLiteral("0:d:%1?").arg(track);
        }
        args << QStringLiteral("-c:d") << QStringLiteral("copy");
    }
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-progress")
         << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << ffmpegoutput::toolPath(output);
    return args;
}

QStringList conversionArguments(const ConversionRequest& request, const EncoderChoice& encoder) {
    const EncodeSettings& settings = request.settings;
    QStringList args = ffmpegWritingPrefix();
    if (encoder.vaapi) {
        args << QStringLiteral("-vaapi_device") << QString::fromLatin1(EncoderCatalog::vaapiDevice);
    }
    if (request.trim && request.startTime > 0.001) {
        args << QStringLiteral("-ss") << fixed3(request.startTime);
    }
    args << QStringLiteral("-i") << ffmpegoutput::toolPath(request.input);
    if (request.watermark) {
        args << QStringLiteral("-i") << ffmpegoutput::toolPath(request.watermark->imagePath);
    }

    const int outW = request.normalization ? request.normalization->width : request.width;
    const int outH = request.normalization ? request.normalization->height : request.height;

    const AudioArguments audio = audioArguments(request, request.watermark ? 2 : 1);
    args << audio.inputs;

    // Named explicitly, the clip's container tags are kept whole: left to itself ffmpeg drops creation_time
    // when it encodes, and libraries would sort the result by the day it was converted.
    args << QStringLiteral("-map_metadata") << QStringLiteral("0");

    // VA-API encodes from surfaces on the card: the picture is uploaded as the last step of the chain.
    const filters::ColourPlan colour = filters::colourPlan(request, encoder);
    const QString finalFormat =
        encoder.vaapi ? (colour.tenBit ? QStringLiteral("p010le,hwupload") : QStringLiteral("nv12,hwupload"))
                      : colour.pixelFormat;
    const filters::VideoFilters video = filters::videoFilters(request, colour, finalFormat);
    if (video.complex) {
        args << QStringLiteral("-filter_complex") << video.text << QStringLiteral("-map")
             << QStringLiteral("[vout]");
    } else {
        args << QStringLiteral("-vf") << video.text << QStringLiteral("-map") << QStringLiteral("0:v:0");
    }
    // A clip of varying frame rate keeps its frames and their times; left to itself ffmpeg would write
    // every frame at the stream's nominal (highest) rate and repeat frames to fill it. A join's parts are
    // made at the join's one rate by the chain.
    if (!request.normalization) {
        args << QStringLiteral("-fps_mode") << QStringLiteral("vfr");
    }

    args << QStringLiteral("-c:v") << encoder.encoderName << QStringLiteral("-b:v")
         << QString::number(bitrateKbps(settings.quality, outW, outH, settings.codec)) + QLatin1Char('k')
         << withX265Params(encoder.options, colour.x265Params) << colour.encoderOptions;
    if (!encoder.vaapi) {
        args << QStringLiteral("-pix_fmt") << colour.pixelFormat;
    }
    if (settings.codec == VideoCodec::hevc) {
        args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    }
    // What the pixels now are: the matrix they were written back by, primaries, transfer and range.
    args << colour.tagArguments;
    args << outputArguments(request, audio, request.output);
    return args;
}

ToolRunner::LineHandler progressLines(ToolRunner::ProgressHandler onProgress, double duration) {
    return [onProgress = std::move(onProgress), duration](const QString& line) {
        if (const auto fraction = progressFraction(line, duration); fraction && onProgress) {
            onProgress(*fraction);
        }
    };
}

std::optional<double> progressFraction(const QString& line, double duration) {
    static const QLatin1String key("out_time_ms=");
    if (duration <= 0 || !line.startsWith(key)) {
        return std::nullopt;
    }
    bool ok = false;
    const double microseconds = line.mid(key.size()).toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return std::clamp(microseconds / 1'000'000.0 / duration, 0.0, 1.0);
}

QCoro::Task<Result<QString>> convertClip(ToolRunner& runner, EncoderCatalog& encoders,
                                         ConversionRequest request, ToolRunner::ProgressHandler onProgress,
                                         CancelTokenPtr cancel) {
    QPointer<ToolRunner> self(&runner);
    const EncoderChoice encoder = co_await encoderFor(runner, encoders, request.settings.codec);
    if (!self) {
        co_return FFmpegError::cancelled();
    }

    // ffmpeg writes beside the output under a working name of this run alone; the output's own name appears
    // only once the file is whole. The working file is held (and locked) until then: a later run tells by
    // the lock that it is not abandoned, and the file goes when this ends without publishing it.
    const QString finalOutput = ffmpegoutput::toolPath(request.output);
    const std::unique_ptr<WorkingFile> working = runner.claimWorkingFile(finalOutput);
    ConversionRequest attempt = request;
    attempt.output = working->path();
    const double duration = request.duration;
    const ToolRunner::LineHandler onLine = progressLines(onProgress, duration);

    const QStringList arguments = conversionArguments(attempt, encoder);
    Result<QString> result =
        co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), arguments, onLine, cancel);
    if (!self) {
        co_return FFmpegError::cancelled();
    }

    const EncodeSettings& settings = request.settings;
    const bool retryWithAac = !result.ok() && !result.error().isCancelled() && request.hasAudio &&
                              settings.copyAudio && !settings.removeAudio && !request.trim &&
                              !request.normalization && mentionsAudioTrouble(result.error());
    if (retryWithAac) {
        attempt.settings.copyAudio = false;
        attempt.settings.removeAudio = false;
        const QStringList retryArguments = conversionArguments(attempt, encoder);
        result = co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), retryArguments, onLine,
                                     cancel);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }

    if (!result.ok()) {
        co_return ToolFailure::explained(
            ffmpegoutput::namingOutput(result.error(), attempt.output, finalOutput), QStringLiteral("ffmpeg"),
            request.input, finalOutput);
    }
    co_return co_await ffmpegoutput::checkAndPublish(runner, attempt.output, request.input, finalOutput,
                                                     cancel, request.nameIfTaken, request.onWritten);
}

} // namespace conversion
