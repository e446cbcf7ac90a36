#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace testsupport {

namespace detail {
void spinUntilSet(const std::function<bool()>& isSet) {
    while (!isSet()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}
} // namespace detail

namespace {
bool spinUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
} // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (spinUntil(condition, timeoutMs)) {
        return true;
    }
    // Out of time: a machine slower than a quiet one now gets the rest of the limit scaled to its speed.
    // Measured only here, so that waits that end in time cost nothing.
    const int more = scaledMs(timeoutMs) - timeoutMs;
    return more > 0 && spinUntil(condition, more);
}

double slowness() {
    static const double factor = [] {
        // What the encode takes on two quiet CPUs of a 2.0 GHz Xeon (0.10 to 0.12 s), with a little room.
        constexpr double quietSeconds = 0.15;
        QElapsedTimer clock;
        clock.start();
        runTool(QStringLiteral("ffmpeg"),
                {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=1",
                 "-c:v", "libx264", "-preset", "ultrafast", "-f", "null", "-"});
        return std::clamp(clock.elapsed() / 1000.0 / quietSeconds, 1.0, 8.0);
    }();
    return factor;
}

QString realFFmpeg() {
    return qEnvironmentVariableIsSet("LOOMCUT_REAL_FFMPEG")
               ? qEnvironmentVariable("LOOMCUT_REAL_FFMPEG")
               : QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

PacedFFmpeg::PacedFFmpeg(int steps, double stepSeconds) {
    const QString real = realFFmpeg();
    QFile::link(supportTool(QStringLiteral("paced-ffmpeg.sh")), dir_.filePath(QStringLiteral("ffmpeg")));
    real_.emplace("LOOMCUT_REAL_FFMPEG", QFile::encodeName(real));
    path_.emplace("PATH", QFile::encodeName(dir_.path()) + ':' + qgetenv("PATH"));
    steps_.emplace("LOOMCUT_PACE_STEPS", QByteArray::number(steps));
    seconds_.emplace("LOOMCUT_PACE_SECONDS", QByteArray::number(stepSeconds));
}

QString supportTool(const QString& name) {
    return QStringLiteral(LOOMCUT_TEST_SUPPORT_DIR "/") + name;
}

QString testdataPath(const QString& relative) {
    const QString path = QDir::cleanPath(QStringLiteral(LOOMCUT_TESTDATA_DIR "/") + relative);
    // A fixture that is not there fails the test that wanted it, naming what is missing, rather than
    // surfacing later as an unrelated parse or load error.
    if (!QFileInfo::exists(path)) {
        ADD_FAILURE() << "missing test fixture: " << path.toStdString();
    }
    return path;
}

std::optional<QString> runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                               const QString& workingDirectory) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString makeClip(const QString& path, const ClipSpec& spec) {
    QStringList args{
        "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        // A source given with options of its own ("color=c=gray") takes the rest after them.
        QStringLiteral("%1%2size=%3x%4:rate=%5:duration=%6")
            .arg(spec.videoSource)
            .arg(spec.videoSource.contains(QLatin1Char('=')) ? QLatin1Char(':') : QLatin1Char('='))
            .arg(spec.width)
            .arg(spec.height)
            .arg(spec.fps)
            .arg(spec.seconds)};
    if (spec.audio) {
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(spec.seconds);
    }
    args << spec.codecArgs;
    if (spec.audio) {
        args << "-c:a"
             << "aac"
             << "-shortest";
    }
    args << path;
    return runTool(QStringLiteral("ffmpeg"), args) ? path : QString();
}

namespace {

// The children of this test process that pgrep finds with `match`.
int countChildren(const QStringList& match) {
    const auto output = runTool(QStringLiteral("pgrep"),
                                QStringList{QStringLiteral("-P"), QString::number(getpid())} + match);
    if (!output) {
        return 0;
    }
    return int(output->split('\n', Qt::SkipEmptyParts).size());
}

} // namespace

int runningChildTools(const QString& name) {
    return countChildren({QStringLiteral("-x"), name});
}

int runningChildToolsNaming(const QString& name, const QString& path) {
    return countChildren({QStringLiteral("-f"), QStringLiteral("^(\\S*/)?") +
                                                    QRegularExpression::escape(name) + QStringLiteral(" .*") +
                                                    QRegularExpression::escape(path)});
}

std::string childProcesses() {
    return runTool(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("stat,etimes,args"),
                                          QStringLiteral("--ppid"), QString::number(getpid())})
        .value_or(QString())
        .toStdString();
}

} // namespace testsupport
