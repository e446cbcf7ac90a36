#include "Views/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onEndSignal(int signal) {
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

constexpr int endSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

EndSignals::EndSignals(QObject* parent)
    : QObject(parent) {
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // one watcher per process
    }
    for (const int signal : endSignals) {
        setHandler(signal, onEndSignal);
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        bool any = false;
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
            any = true;
        }
        if (any) {
            emit endRequested();
        }
    });
}

EndSignals::~EndSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (const int signal : endSignals) {
        setHandler(signal, SIG_DFL);
    }
    notifier_->setEnabled(false);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}
