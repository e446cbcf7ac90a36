/*
 * Runs the command-line program as a child process and gathers its exit code and both outputs once
 * it has ended. Both public functions go through runWith and differ only in what the child finds
 * on its standard input.
 */
#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QProcess>

#include <optional>

QString cliPath() {
    return QStringLiteral(LOOMCUT_CLI_PATH);
}

namespace {

CliRun runWith(const QStringList& arguments, const std::optional<QByteArray>& input, int timeoutMs,
               const QProcessEnvironment& environment) {
    CliRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    // With nothing to send, a read from standard input ends at once instead of waiting.
    if (!input) {
        process.setStandardInputFile(QProcess::nullDevice());
    }
    process.start(cliPath(), arguments);
    if (input) {
        process.write(*input);
        // Closing the channel is the end of the input; a child that reads to the end would
        // otherwise wait.
        process.closeWriteChannel();
    }
    // The limit is for a run that hangs; a busy machine gets longer.
    run.finished = process.waitForFinished(timeoutMs) ||
                   (timeoutMs >= 0 && process.waitForFinished(testsupport::scaledMs(timeoutMs) - timeoutMs));
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or the kill above gives -1, which differs from the 0 to 255 of a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

CliRun runCli(const QStringList& arguments, int timeoutMs, const QProcessEnvironment& environment) {
    return runWith(arguments, std::nullopt, timeoutMs, environment);
}

CliRun runCliWithInput(const QStringList& arguments, const QByteArray& input, int timeoutMs,
                       const QProcessEnvironment& environment) {
    return runWith(arguments, input, timeoutMs, environment);
}
