#pragma once

#include "Engine/CancelToken.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class WorkingFile;

// The leading arguments of every ffmpeg command: no keyboard, no banner, errors only.
QStringList ffmpegPrefix();
// The same for a command that writes a file: it may overwrite it (the file is a working file of ours, made
// before ffmpeg starts).
QStringList ffmpegWritingPrefix();

// The one way Loomcut runs the external ffmpeg and ffprobe tools: finding them, running them with
// cancellation, and turning their exit into a result or an FFmpegError. Lives on the main thread; every
// callback it makes arrives there too. Every tool it started and every working file it handed out ends
// with it.
class ToolRunner : public QObject {
    Q_OBJECT

public:
    using LineHandler = std::function<void(const QString& line)>;
    using ProgressHandler = std::function<void(double fraction)>;
    // Called with every tool command as it starts (a verbose command line shows them).
    using CommandObserver = std::function<void(const QString& program, const QStringList& arguments)>;

    explicit ToolRunner(QObject* parent = nullptr);
    ~ToolRunner() override;

    // Path of a tool: beside the program (helpers/, ../libexec/loomcut/), then PATH. When nothing is found
    // the first candidate comes back and running it fails with missingBinary.
    static QString binaryURL(const QString& name);

    // How long a tool gets to end after the terminate request before it is killed.
    static constexpr int killDelayMs = 2000;

    // Runs a tool to its end and returns its standard output. onStdout receives each complete line as it
    // arrives. Cancelling the token is the one way to stop a tool: it is asked to end and killed two seconds
    // later if it is still running; the run then ends as cancelled. workingDirectory, when given, is where
    // the tool runs (relative names in its arguments are read from there).
    QCoro::Task<Result<QString>> run(QString executable, QStringList arguments, LineHandler onStdout = {},
                                     CancelTokenPtr cancel = {}, QString workingDirectory = {});

    void setCommandObserver(CommandObserver observer) { commandObserver_ = std::move(observer); }

    // run() as the encoder catalog calls it; once this runner is gone, a run asked for ends as cancelled.
    EncoderCatalog::ToolRunner catalogRunner();

    // A fresh working file for output, held by this runner: when the runner ends with a run still
    // suspended (the program quits mid-run), the file goes with it.
    std::unique_ptr<WorkingFile> claimWorkingFile(const QString& output);

private:
    struct RunState;
    struct Shared;

    std::shared_ptr<Shared> shared_;
    CommandObserver commandObserver_;
};
