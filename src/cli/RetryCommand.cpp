#include "RetryCommand.h"
#include "ShellQuote.h"

#include "Models/MediaType.h"

namespace RetryCommand {

QString build(const QString& program, const CliOptions& options, const QStringList& clips) {
    QStringList arguments{QStringLiteral("convert")};
    // The clips are named one by one: the list or folders that brought them would bring them all again.
    for (qsizetype i = 0; i < options.optionArguments.size(); ++i) {
        const QString& argument = options.optionArguments.at(i);
        if (argument == QLatin1String("--files-from")) {
            ++i;
        } else if (!argument.startsWith(QLatin1String("--files-from=")) &&
                   argument != QLatin1String("--recursive")) {
            arguments << argument;
        }
    }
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
