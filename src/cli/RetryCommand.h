#pragma once

#include "CliOptions.h"

#include <QString>
#include <QStringList>

// The command a user pastes to convert again only the clips that did not come out: the program as it was
// started, the options as they were written, the LUT and watermark named among the files, and those clips,
// each word quoted for a POSIX shell.
namespace RetryCommand {

QString build(const QString& program, const CliOptions& options, const QStringList& clips);

} // namespace RetryCommand
