#pragma once

#include "CliOptions.h"

#include <qcoro/qcorotask.h>

class StopSignals;

// The commands of loomcut-cli. Each returns the process exit status; stops arrives through `stops`.
namespace CliCommands {

// As GNU tools and shells have them: 2 for a command line that cannot be run as written (including values
// found wrong only once the files are read), 128 + the signal for a run ended by one.
constexpr int exitOK = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitStopped = 130;
constexpr int exitStoppedBy(int signal) {
    return signal > 0 ? 128 + signal : exitStopped;
}

QCoro::Task<int> probe(CliOptions options, StopSignals* stops);
QCoro::Task<int> convert(CliOptions options, StopSignals* stops);
QCoro::Task<int> still(CliOptions options, StopSignals* stops);
int grade(const CliOptions& options);

} // namespace CliCommands
