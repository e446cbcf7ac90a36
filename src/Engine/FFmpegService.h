#pragma once

#include "Engine/CancelToken.h"
#include "Engine/ConversionRequest.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/MediaInfo.h"
#include "Engine/Probe.h"
#include "Engine/Stills.h"
#include "Engine/ToolRunner.h"
#include "Models/EncodeSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

// One program's way to the tools: a runner and the encoder catalog its conversions choose from, with
// the engine's operations on them (ToolRunner, probe::, conversion::, concat::, stills:: hold the work).
class FFmpegService : public QObject {
    Q_OBJECT

public:
    // A service that keeps an encoder catalog of its own, or one that uses the given catalog, which must
    // outlive it (one answer for every service of a program).
    explicit FFmpegService(QObject* parent = nullptr);
    explicit FFmpegService(EncoderCatalog& encoders, QObject* parent = nullptr);
    ~FFmpegService() override;

    ToolRunner& runner() const { return *runner_; }
    EncoderCatalog& encoders() const { return *encoders_; }

    QCoro::Task<Result<QString>> run(QString executable, QStringList arguments,
                                     ToolRunner::LineHandler onStdout = {}, CancelTokenPtr cancel = {},
                                     QString workingDirectory = {});
    void setCommandObserver(ToolRunner::CommandObserver observer);

    QCoro::Task<Result<MediaInfo>> probe(QString path, CancelTokenPtr cancel = {});
    void setProbeTimeout(int milliseconds) { probeTimeoutMs_ = milliseconds; }
    QCoro::Task<QString> checkFields(QString path, CancelTokenPtr cancel = {});
    QCoro::Task<QString> creationTime(QString path, CancelTokenPtr cancel = {});

    QCoro::Task<EncoderChoice> encoderFor(VideoCodec codec);
    QCoro::Task<Result<QString>> convertClip(ConversionRequest request,
                                             ToolRunner::ProgressHandler onProgress,
                                             CancelTokenPtr cancel = {});
    QCoro::Task<Result<QString>>
    concatenate(QStringList inputs, QString output, double duration, EncodeSettings settings, int width,
                int height, ToolRunner::ProgressHandler onProgress, CancelTokenPtr cancel = {},
                ffmpegoutput::NameIfTaken nameIfTaken = {}, QString creationTime = {}, int audioTracks = 1);
    QCoro::Task<Result<void>> extractFrame(QString from, double at, QString output, int width,
                                           CancelTokenPtr cancel = {}, QStringList sourceFilters = {});
    QCoro::Task<Result<void>> extractFrames(QList<stills::FrameRequest> frames, int width,
                                            CancelTokenPtr cancel = {});

private:
    std::unique_ptr<EncoderCatalog> ownEncoders_;
    EncoderCatalog* encoders_ = nullptr;
    // Declared after the catalog so that it goes first: its tools end before the catalog they may serve.
    std::unique_ptr<ToolRunner> runner_;
    int probeTimeoutMs_ = probe::defaultTimeoutMs;
};
