#pragma once

#include <QString>

// The synopsis printed after a usage error.
QString cliUsage();
// Every command and option, for --help.
QString cliHelp();
