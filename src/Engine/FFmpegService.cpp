/*
 * Puts one tool runner and one encoder catalog behind a single object and forwards its operations
 * to the functions in probe, conversion, concat and stills. The methods are plain functions, not
 * coroutines: they pass on the runner, the catalog where an encoder is to be chosen, and their own
 * arguments, then return the inner task as it is. Since the operations share the runner, both it
 * and the service have to be there for as long as work is under way.
 */
#include "Engine/FFmpegService.h"

#include "Engine/Concat.h"
#include "Engine/Conversion.h"

// encoders_ takes its pointer from ownEncoders_, which must therefore be set first. The order of
// declaration in the class decides that, not the order of this list.
FFmpegService::FFmpegService(QObject* parent)
    : QObject(parent)
    , ownEncoders_(std::make_unique<EncoderCatalog>())
    , encoders_(ownEncoders_.get())
    , runner_(std::make_unique<ToolRunner>()) {}

// ownEncoders_ stays null here: the catalog is borrowed and is not destroyed with the service.
FFmpegService::FFmpegService(EncoderCatalog& encoders, QObject* parent)
    : QObject(parent)
    , encoders_(&encoders)
    , runner_(std::make_unique<ToolRunner>()) {}

FFmpegService::~FFmpegService() = default;

QCoro::Task<Result<QString>> FFmpegService::run(QString executable, QStringList arguments,
                                                ToolRunner::LineHandler onStdout, CancelTokenPtr cancel,
                                                QString workingDirectory) {
    return runner_->run(std::move(executable), std::move(arguments), std::move(onStdout), std::move(cancel),
                        std::move(workingDirectory));
}

void FFmpegService::setCommandObserver(ToolRunner::CommandObserver observer) {
    runner_->setCommandObserver(std::move(observer));
}

// The time limit is read when the call is made, so setProbeTimeout has to come before the probe it
// is meant for. checkFields and creationTime are not given this limit.
QCoro::Task<Result<MediaInfo>> FFmpegService::probe(QString path, CancelTokenPtr cancel) {
    return probe::probeClip(*runner_, std::move(path), std::move(cancel), probeTimeoutMs_);
}

QCoro::Task<QString> FFmpegService::checkFields(QString path, CancelTokenPtr cancel) {
    return probe::checkFields(*runner_, std::move(path), std::move(cancel));
}

QCoro::Task<QString> FFmpegService::creationTime(QString path, CancelTokenPtr cancel) {
    return probe::creationTime(*runner_, std::move(path), std::move(cancel));
}

QCoro::Task<EncoderChoice> FFmpegService::encoderFor(VideoCodec codec) {
    return conversion::encoderFor(*runner_, *encoders_, codec);
}

QCoro::Task<Result<QString>> FFmpegService::convertClip(ConversionRequest request,
                                                        ToolRunner::ProgressHandler onProgress,
                                                        CancelTokenPtr cancel) {
    return conversion::convertClip(*runner_, *encoders_, std::move(request), std::move(onProgress),
                                   std::move(cancel));
}

// The by-value parameters end when this function returns, which may be long before the join is
// done, so strings, lists and handlers are moved on into the inner call. The numbers are simply
// copied.
QCoro::Task<Result<QString>> FFmpegService::concatenate(QStringList inputs, QString output, double duration,
                                                        EncodeSettings settings, int width, int height,
                                                        ToolRunner::ProgressHandler onProgress,
                                                        CancelTokenPtr cancel,
                                                        ffmpegoutput::NameIfTaken nameIfTaken,
                                                        QString creationTime, int audioTracks) {
    return concat::concatenate(*runner_, *encoders_, std::move(inputs), std::move(output), duration,
                               std::move(settings), width, height, std::move(onProgress), std::move(cancel),
                               std::move(nameIfTaken), std::move(creationTime), audioTracks);
}

QCoro::Task<Result<void>> FFmpegService::extractFrame(QString from, double at, QString output, int width,
                                                      CancelTokenPtr cancel, QStringList sourceFilters) {
    return stills::extractFrame(*runner_, std::move(from), at, std::move(output), width, std::move(cancel),
                                std::move(sourceFilters));
}

// One width serves the whole list; the time, source and output come from each request.
QCoro::Task<Result<void>> FFmpegService::extractFrames(QList<stills::FrameRequest> frames, int width,
                                                       CancelTokenPtr cancel) {
    return stills::extractFrames(*runner_, std::move(frames), width, std::move(cancel));
}
