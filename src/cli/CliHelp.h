#pragma once

#include "CliOptions.h"

#include <QString>

// The synopsis printed after a usage error.
QString cliUsage();
// Every command and option, for --help.
QString cliHelp(CliCommand topic = CliCommand::help);
