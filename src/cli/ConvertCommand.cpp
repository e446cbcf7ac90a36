/*
 * Runs one ConvertSession until it ends and returns its exit status.
 */
#include "CliCommands.h"
#include "ConvertSession.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace CliCommands {

QCoro::Task<int> convert(CliOptions options, StopSignals* stops) {
    ConvertSession session(std::move(options), stops);
    // Queued, so that the wait below is already listening when start runs.
    QTimer::singleShot(0, &session, &ConvertSession::start);
    const int status = co_await qCoro(&session, &ConvertSession::ended);
    co_await session.settle();
    co_return status;
}

} // namespace CliCommands
