#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "ShellQuote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A dry run: the run's commands printed as a script for sh, and what the run made for them tidied away.

// In a dry run standard output is the script: the status is a comment in it.
void ConvertSession::printStatus(const QString& text) {
    CliOutput::printLine(options_.dryRun ? QStringLiteral("# ") + text : text);
}

// The engine's commands as the script runs them. "-n" in place of "-y": run twice, the script stops at the
// first file that is already there instead of replacing it; no progress report for a bar that is not there.
// A command that reads files by name from its working folder (a join's list of parts, kept with the parts in
// the working folder) runs there.
void ConvertSession::printCommand(const QString& program, QStringList arguments,
                                  const QString& workingFolder) {
    commandsPrinted_ = true;
    for (QString& argument : arguments) {
        if (argument == QLatin1String("-y")) {
            argument = QStringLiteral("-n");
        }
    }
    // The progress report is for the program's own bar; in a script it would only flood the terminal.
    const qsizetype progress = arguments.indexOf(QStringLiteral("-progress"));
    if (progress >= 0 && progress + 1 < arguments.size()) {
        arguments.remove(progress, 2);
    }
    const QString command = ShellQuote::commandLine(program, arguments);
    if (workingFolder.isEmpty()) {
        CliOutput::printLine(command);
    } else {
        CliOutput::printLine(QStringLiteral("(cd -- ") + ShellQuote::word(workingFolder) +
                             QStringLiteral(" && ") + command + u')');
    }
}

// What a dry run made that its commands do not need goes: the output folders the model made (the script
// makes them), and the working folder when no command reads from it.
void ConvertSession::tidyDryRun(int status) {
    for (const QString& folder : std::as_const(foldersToMake_)) {
        QDir().rmdir(folder); // only when empty: never what something else put there meanwhile
    }
    if (workspace_ &&
        (!commandsPrinted_ || status == CliCommands::exitStopped ||
         QDir(workspace_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
        workspace_->setAutoRemove(true);
    }
}
