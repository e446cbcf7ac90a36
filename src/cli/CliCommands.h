#pragma once

#include "CliOptions.h"

#include <qcoro/qcorotask.h>

class StopSignals;

// The commands of loomcut-cli. Each returns the process exit status; stops arrives through `stops`.
namespace CliCommands {

constexpr int exitOK = 0;
constexpr int exitFailed = 1;
constexpr int exitStopped = 130;

QCoro::Task<int> probe(CliOptions options, StopSignals* stops);
QCoro::Task<int> convert(CliOptions options, StopSignals* stops);
QCoro::Task<int> still(CliOptions options, StopSignals* stops);
int grade(const CliOptions& options);

} // namespace CliCommands
