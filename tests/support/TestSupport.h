#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

namespace detail {
template <typename T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* result) {
    result->emplace(co_await std::move(task));
}
void spinUntilSet(const std::function<bool()>& isSet);
} // namespace detail

// Runs the Qt event loop until the task is done and returns its value.
template <typename T> T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    auto waiter = detail::storeResult(std::move(task), &result);
    detail::spinUntilSet([&] { return result.has_value(); });
    return std::move(*result);
}

// Spins the event loop until the condition holds or the time runs out; returns the condition. A limit that
// runs out is stretched by slowness(): limits are for what hangs, not a judgement of the machine's speed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// How many times slower than a quiet machine this one is now (1 at least, 8 at most), from a small real
// encode timed once per test process, when first asked.
double slowness();
inline int scaledMs(int ms) {
    return int(ms * slowness());
}

// The real ffmpeg: the one a stand-in already on PATH runs (LOOMCUT_REAL_FFMPEG), else the first on PATH.
QString realFFmpeg();

// Path of a fake tool script in tests/support.
QString supportTool(const QString& name);

// Folder of the shared, real test files (LUTs from public collections).
QString testdataPath(const QString& relative);

// Runs a tool synchronously (for fixtures and checks); returns its standard output, or nullopt on failure.
// workingDirectory: where it runs (empty: here).
std::optional<QString> runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                               const QString& workingDirectory = {});

// Generates a short test clip with ffmpeg's lavfi sources. extraArgs go before the output (codec options).
// Returns the path, or an empty text when ffmpeg failed.
struct ClipSpec {
    double seconds = 1.0;
    int width = 320;
    int height = 180;
    double fps = 25;
    bool audio = true;
    QString videoSource = QStringLiteral("testsrc2"); // any lavfi video source
    QStringList codecArgs = {QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                             QStringLiteral("-preset"),  QStringLiteral("ultrafast")};
};
QString makeClip(const QString& path, const ClipSpec& spec = {});

// Names of running ffmpeg processes that are children of this test process.
int runningChildTools(const QString& name);
// Those of them whose arguments name `path` (a run's output folder, say).
int runningChildToolsNaming(const QString& name, const QString& path);
// The state, age and arguments of this test process's children, a line each, for a failure message.
std::string childProcesses();

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name)
        , previous_(qgetenv(name))
        , had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray previous_;
    bool had_;
};

// Puts tests/support/paced-ffmpeg.sh first on PATH as ffmpeg for as long as it lives: conversions make real
// files, then report their progress in ffmpeg's format over steps × stepSeconds, so that a test sees a run in
// its middle (progress, time left, a stop) however fast or busy the machine is.
class PacedFFmpeg {
public:
    explicit PacedFFmpeg(int steps = 10, double stepSeconds = 0.5);

private:
    QTemporaryDir dir_;
    std::optional<ScopedEnv> real_, path_, steps_, seconds_;
};

} // namespace testsupport

#include <QDebug>
#include <ostream>

// Readable QString and QStringList values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << ']';
}
