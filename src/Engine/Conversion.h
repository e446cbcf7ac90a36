#pragma once

#include "Engine/CancelToken.h"
#include "Engine/ConversionRequest.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"
#include "Engine/ToolRunner.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// One clip into one graded MP4.
namespace conversion {

// The encoder this machine uses for a codec, chosen once by the catalog.
QCoro::Task<EncoderChoice> encoderFor(ToolRunner& runner, EncoderCatalog& encoders, VideoCodec codec);

QStringList conversionArguments(const ConversionRequest& request, const EncoderChoice& encoder);
// The file appears only when ffmpeg succeeded and wrote a video, under the output's name or the one the
// request's nameIfTaken gives; the result is the name it got. Ends as cancelled once the runner is gone.
QCoro::Task<Result<QString>> convertClip(ToolRunner& runner, EncoderCatalog& encoders,
                                         ConversionRequest request, ToolRunner::ProgressHandler onProgress,
                                         CancelTokenPtr cancel = {});

// The audio of a conversion: inputs of silence to add after the others (the first of them gets the
// index given) and the output options. Every track is kept in order; a track is copied when the MP4
// can hold it as it is and nothing is cut, else written as AAC with its own channel count.
struct AudioArguments {
    QStringList inputs;
    QStringList output;
};
AudioArguments audioArguments(const ConversionRequest& request, int firstExtraInput);
// What follows the picture's options in a conversion's command line, up to the output file: the length
// of a cut, the timecode, the audio, telemetry, and the progress report.
QStringList outputArguments(const ConversionRequest& request, const AudioArguments& audio,
                            const QString& output);
int aacBitrateKbps(int channels);

// The fraction of a progress line ("out_time_ms=" in microseconds), if it is one.
std::optional<double> progressFraction(const QString& line, double duration);
// A line handler that hands the fractions of progress lines to onProgress.
ToolRunner::LineHandler progressLines(ToolRunner::ProgressHandler onProgress, double duration);

} // namespace conversion
