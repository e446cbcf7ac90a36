#include "RetryCommand.h"
#include "ShellQuote.h"

#include "Models/MediaType.h"

namespace RetryCommand {

QString build(const QString& program, const CliOptions& options, const QStringList& clips) {
    QStringList arguments{QStringLiteral("convert")};
    arguments << options.optionArguments;
    // After "--" no clip name can be read as an option, whatever it starts with.
    arguments << QStringLiteral("--");
    for (const QString& file : options.files) {
        if (MediaType::isLUT(file) || MediaType::isWatermark(file)) {
            arguments << file;
        }
    }
    arguments << clips;
    return ShellQuote::commandLine(program, arguments);
}

} // namespace RetryCommand
