#include "Engine/ToolRunner.h"

#include "Engine/WorkingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <set>

#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A: // LF
    case 0x0B: // VT
    case 0x0C: // FF
    case 0x0D: // CR
    case 0x85: // NEL
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Decodes one stream of a tool into whole lines. A multi-byte character or a line split across two reads
// waits for the next read; a line that holds invalid UTF-8 is dropped whole, and only that line, so what
// is kept does not depend on how the pipe happened to split the stream.
class StreamDecoder {
public:
    QString decode(const QByteArray& bytes, bool final) {
        pending_ += decoder_.decode(bytes);
        qsizetype end = pending_.size();
        if (!final) {
            while (end > 0 && !isLineBreak(pending_.at(end - 1))) {
                --end;
            }
        }
        QString lines;
        qsizetype start = 0;
        for (qsizetype i = 0; i < end; ++i) {
            if (isLineBreak(pending_.at(i)) || i == end - 1) {
                const QStringView line = QStringView(pending_).mid(start, i + 1 - start);
                if (!line.contains(QChar(0))) {
                    lines += line;
                }
                start = i + 1;
            }
        }
        pending_.remove(0, end);
        return lines;
    }

private:
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull};
    QString pending_;
};

// Runs in the child between fork and exec. The tool gets a process group of its own, so that Ctrl+C in a
// terminal reaches only us and a stop goes through the run's cancel token in order (ffmpeg would otherwise
// end by itself and its run read as a failure); and it is told to end if we die first, so no tool outlives
// the program.
void detachFromTerminalSignals() {
    const pid_t parent = getppid();
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(127); // we died before the request took hold
    }
}

// A tool killed by a signal, in words: QProcess reports the signal's number as the exit code of a crash.
QString crashMessage(const QString& tool, int signalNumber) {
    const char* abbreviation = sigabbrev_np(signalNumber);
    const char* description = strsignal(signalNumber);
    const QString name = abbreviation != nullptr ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                                                 : QStringLiteral("signal %1").arg(signalNumber);
    return QCoreApplication::translate("ToolRunner", "%1 crashed (%2: %3).")
        .arg(tool, name, description != nullptr ? QString::fromLocal8Bit(description) : QString());
}

} // namespace

// Everything one run shares between its coroutine, its process signals and its cancel token.
struct ToolRunner::RunState {
    QProcess* process = nullptr;
    bool cancelRequested = false;
    bool ended = false;
    bool failedToStart = false;
    QString stdoutText;
    QString stderrText;
    StreamDecoder stdoutDecoder;
    StreamDecoder stderrDecoder;
    LineHandler onStdout;

    void requestStop() {
        cancelRequested = true;
        if (process == nullptr || process->state() == QProcess::NotRunning) {
            return;
        }
        process->terminate();
        QPointer<QProcess> target = process;
        QTimer::singleShot(killDelayMs, Qt::PreciseTimer, process, [target] {
            if (target && target->state() != QProcess::NotRunning) {
                target->kill();
            }
        });
    }

    // The decoder hands over whole lines (and, at the end, the unfinished last one).
    void deliverLines(const QString& text) {
        if (!onStdout) {
            return;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || isLineBreak(text.at(i))) {
                if (i > start) {
                    onStdout(text.mid(start, i - start));
                }
                start = i + 1;
            }
        }
    }

    void readStdout(bool final) {
        const QString text = stdoutDecoder.decode(process->readAllStandardOutput(), final);
        stdoutText += text;
        deliverLines(text);
    }

    void readStderr(bool final) {
        stderrText += stderrDecoder.decode(process->readAllStandardError(), final);
    }
};

struct ToolRunner::Shared {
    std::set<std::shared_ptr<RunState>> running;
    std::shared_ptr<WorkingFile::Registry> workingFiles = std::make_shared<WorkingFile::Registry>();
};

// Emits ended() once, when the process finished or could not start.
class ProcessEndSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

ToolRunner::ToolRunner(QObject* parent)
    : QObject(parent)
    , shared_(std::make_shared<Shared>()) {}

ToolRunner::~ToolRunner() {
    // Nothing of ours outlives us: end every tool still running. Their runs never resume.
    for (const auto& state : shared_->running) {
        if (state->process != nullptr) {
            state->process->disconnect();
            // The tool's own children go too (the ffmpeg a wrapper script runs, which would write on into
            // the working file): each tool leads a process group of its own, which one signal ends whole.
            if (const auto pid = pid_t(state->process->processId()); pid > 0) {
                ::kill(-pid, SIGKILL);
            }
            state->process->kill();
            state->process->waitForFinished(killDelayMs);
        }
    }
    // A run suspended in a conversion never resumes to remove its working file: it goes here, once the
    // tool that wrote it has gone.
    for (const QString& path : *shared_->workingFiles) {
        QFile::remove(path);
    }
}

std::unique_ptr<WorkingFile> ToolRunner::claimWorkingFile(const QString& output) {
    return std::make_unique<WorkingFile>(output, shared_->workingFiles);
}

QString ToolRunner::binaryURL(const QString& name) {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString helpers = QDir(appDir).filePath(QStringLiteral("helpers/") + name);
    if (isExecutableFile(helpers)) {
        return helpers;
    }
    const QString libexec = QDir::cleanPath(appDir + QStringLiteral("/../libexec/loomcut/") + name);
    if (isExecutableFile(libexec)) {
        return libexec;
    }
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty()) {
        return onPath;
    }
    return helpers;
}

QCoro::Task<Result<QString>> ToolRunner::run(QString executable, QStringList arguments, LineHandler onStdout,
                                             CancelTokenPtr cancel, QString workingDirectory) {
    if (!isExecutableFile(executable)) {
        co_return FFmpegError::missingBinary(QFileInfo(executable).fileName());
    }
    if (cancel && cancel->isCancelled()) {
        co_return FFmpegError::cancelled();
    }
    if (commandObserver_) {
        commandObserver_(executable, arguments);
    }

    auto shared = shared_; // the coroutine touches only what it holds, never this, after suspending
    auto state = std::make_shared<RunState>();
    state->onStdout = std::move(onStdout);
    std::unique_ptr<QProcess> process(new QProcess);
    state->process = process.get();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier(detachFromTerminalSignals);
    process->setProgram(executable);
    process->setArguments(arguments);
    if (!workingDirectory.isEmpty()) {
        process->setWorkingDirectory(workingDirectory);
    }

    ProcessEndSignal endSignal;
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                     [state] { state->readStdout(false); });
    QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(),
                     [state] { state->readStderr(false); });
    QObject::connect(process.get(), &QProcess::finished, &endSignal, [state, &endSignal] {
        state->ended = true;
        emit endSignal.ended();
    });
    QObject::connect(process.get(), &QProcess::errorOccurred, &endSignal,
                     [state, &endSignal](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart && !state->ended) {
                             state->failedToStart = true;
                             state->ended = true;
                             emit endSignal.ended();
                         }
                     });

    shared->running.insert(state);
    CancelHandlerScope cancelScope(cancel, [state] { state->requestStop(); });

    process->start();
    if (!state->ended) {
        co_await qCoro(&endSignal, &ProcessEndSignal::ended);
    }

    shared->running.erase(state);

    if (state->failedToStart) {
        state->process = nullptr;
        co_return FFmpegError::conversionFailed(
            QCoreApplication::translate("ToolRunner", "Could not start %1: %2")
                .arg(QFileInfo(executable).fileName(), process->errorString()));
    }
    state->readStdout(true);
    state->readStderr(true);
    state->process = nullptr;

    const int status = process->exitCode();
    // ffmpeg exits 255 by itself on SIGTERM, so a stop we asked for is a stop whatever the status says; a
    // tool that dies without being asked to is a failure, never a stop.
    if (state->cancelRequested || (cancel && cancel->isCancelled())) {
        co_return FFmpegError::cancelled();
    }
    if (process->exitStatus() == QProcess::CrashExit) {
        co_return FFmpegError::conversionFailed(crashMessage(QFileInfo(executable).fileName(), status));
    }
    if (status == 0) {
        co_return std::move(state->stdoutText);
    }
    const QString errorText = state->stderrText.trimmed();
    if (errorText.isEmpty()) {
        co_return FFmpegError::conversionFailed(
            QCoreApplication::translate("ToolRunner", "FFmpeg stopped with code %1.").arg(status));
    }
    co_return FFmpegError::conversionFailed(errorText);
}

namespace {

QCoro::Task<Result<QString>> runIfAlive(QPointer<ToolRunner> runner, QString program, QStringList arguments,
                                        CancelTokenPtr cancel) {
    if (!runner) {
        co_return FFmpegError::cancelled();
    }
    co_return co_await runner->run(std::move(program), std::move(arguments), {}, std::move(cancel));
}

} // namespace

EncoderCatalog::ToolRunner ToolRunner::catalogRunner() {
    return
        [self = QPointer<ToolRunner>(this)](QString program, QStringList arguments, CancelTokenPtr cancel) {
            return runIfAlive(self, std::move(program), std::move(arguments), std::move(cancel));
        };
}

QStringList ffmpegPrefix() {
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
            QStringLiteral("error")};
}

QStringList ffmpegWritingPrefix() {
    return ffmpegPrefix() << QStringLiteral("-y");
}

#include "ToolRunner.moc"
