/*
 * Passes the pipe's arrivals on as endRequested; the pipe is a child object and goes with this
 * one.
 */
#include "Views/EndSignals.h"

#include "Engine/SignalPipe.h"

#include <csignal>

EndSignals::EndSignals(QObject* parent)
    : QObject(parent)
    , pipe_(new SignalPipe({SIGTERM, SIGINT, SIGHUP}, this)) {
    connect(pipe_, &SignalPipe::arrived, this, &EndSignals::endRequested);
}

bool EndSignals::isInstalled() const {
    return pipe_->isInstalled();
}
