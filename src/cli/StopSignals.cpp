#include "StopSignals.h"

#include "CliCommands.h"

#include "Engine/SignalPipe.h"

#include <csignal>

namespace {

// A reader that went away (`| head`) must not kill us in the middle of a run, or ffmpeg would go on
// alone and leave its working file behind: writes then simply fail. A handler rather than SIG_IGN, since
// an ignored signal would be inherited by the tools we start.
extern "C" void onBrokenPipe(int) {}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
    , pipe_(new SignalPipe({SIGINT, SIGTERM, SIGHUP}, this)) {
    if (!pipe_->isInstalled()) {
        return;
    }
    SignalPipe::setHandler(SIGPIPE, onBrokenPipe);
    connect(pipe_, &SignalPipe::arrived, this, [this](int signal) {
        if (first_ == 0) {
            first_ = signal;
        }
        ++received_;
        emit stopRequested();
    });
}

StopSignals::~StopSignals() {
    if (pipe_->isInstalled()) {
        SignalPipe::setHandler(SIGPIPE, SIG_DFL);
    }
}

bool StopSignals::isInstalled() const {
    return pipe_->isInstalled();
}

int StopSignals::stoppedStatus() const {
    return CliCommands::exitStoppedBy(first_);
}
