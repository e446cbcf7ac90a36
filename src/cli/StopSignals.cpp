#include "StopSignals.h"

#include "CliCommands.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
    const int savedErrno = errno;
    const char byte = char(signal);
    // Nothing to do if the pipe is full: a stop is already pending.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

// A reader that went away (`| head`) must not kill us in the middle of a run, or ffmpeg would go on
// alone and leave its working file behind: writes then simply fail. A handler rather than SIG_IGN, since
// an ignored signal would be inherited by the tools we start.
extern "C" void onBrokenPipe(int) {}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent) {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    for (const int signal : stopSignals) {
        setHandler(signal, onStopSignal);
    }
    setHandler(SIGPIPE, onBrokenPipe);

    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
}

StopSignals::~StopSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (const int signal : stopSignals) {
        setHandler(signal, SIG_DFL);
    }
    notifier_->setEnabled(false);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

int StopSignals::stoppedStatus() const {
    return CliCommands::exitStoppedBy(first_);
}

void StopSignals::readPipe() {
    char buffer[64];
    bool any = false;
    for (ssize_t got = 0; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        if (first_ == 0) {
            first_ = buffer[0];
        }
        any = true;
    }
    if (any) {
        ++received_;
        emit stopRequested();
    }
}
