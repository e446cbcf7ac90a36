#pragma once

#include "CancelToken.h"
#include "FFmpegError.h"
#include "Models/EncodeSettings.h"
#include "Models/VideoNormalization.h"
#include "Models/WatermarkOverlay.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The one way Loomcut runs the external ffmpeg and ffprobe tools: finding them, running them with
// cancellation, and turning their exit into a result or an FFmpegError. Lives on the main thread; every
// callback it makes arrives there too.
class FFmpegService : public QObject {
    Q_OBJECT

public:
    using LineHandler = std::function<void(const QString& line)>;

    explicit FFmpegService(QObject* parent = nullptr);
    ~FFmpegService() override;

    // Path of a tool: beside the program (helpers/, ../libexec/loomcut/), then PATH. When nothing is found
    // the first candidate comes back and running it fails with missingBinary.
    static QString binaryURL(const QString& name);

    // Runs a tool to its end and returns its standard output. A tracked run is the conversion that cancel()
    // stops. onStdout receives each complete line as it arrives. Cancelling the token terminates the tool
    // (and kills it two seconds later if it is still running); the run then ends as cancelled.
    QCoro::Task<Result<QString>> run(QString executable, QStringList arguments, bool trackAsConversion,
                                     LineHandler onStdout = {}, CancelTokenPtr cancel = {});

    // Stops the tracked conversion, if one is running.
    void cancel();
    bool hasConversionProcess() const;

    // How long a tool gets to end after the terminate request before it is killed.
    static constexpr int killDelayMs = 2000;

private:
    struct RunState;
    struct Shared;

    std::shared_ptr<Shared> shared_;
};
