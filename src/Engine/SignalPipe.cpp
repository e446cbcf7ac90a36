/*
 * Brings Unix signals into the Qt event loop: the handler writes the signal number to a pipe, and
 * a socket notifier reads it back where ordinary code may run. The pipe is shared by the whole
 * process, so a second object made while one is active installs nothing.
 */
#include "Engine/SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

// Written by the handler, read by the event loop; -1 while no pipe is installed.
int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int signal) {
    // write() may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = char(signal);
    // Nothing to do if the pipe is full: the event loop has a signal to read already.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void SignalPipe::setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // The pipe exists before any handler can write to it. Numbers beyond the capacity of signals_
    // are ignored.
    for (const int signal : signalNumbers) {
        if (signalCount_ < int(std::size(signals_))) {
            signals_[signalCount_++] = signal;
            setHandler(signal, onSignal);
        }
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalPipe::readPipe);
}

SignalPipe::~SignalPipe() {
    if (notifier_ == nullptr) {
        return;
    }
    // Handlers go first, so none can write to a closed or reused descriptor.
    for (int i = 0; i < signalCount_; ++i) {
        setHandler(signals_[i], SIG_DFL);
    }
    notifier_->setEnabled(false);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void SignalPipe::readPipe() {
    char buffer[64];
    int first = 0;
    // Empties the non-blocking pipe; signals that piled up are reported once, as the first of
    // them.
    for (ssize_t got = 0; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        if (first == 0) {
            first = buffer[0];
        }
    }
    if (first != 0) {
        emit arrived(first);
    }
}
