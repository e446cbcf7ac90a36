#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QProcess>

QString cliPath() {
    return QStringLiteral(LOOMCUT_CLI_PATH);
}

CliRun runCli(const QStringList& arguments, int timeoutMs, const QProcessEnvironment& environment) {
    CliRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(cliPath(), arguments);
    // The limit is for a run that hangs; a busy machine gets longer.
    run.finished = process.waitForFinished(timeoutMs) ||
                   (timeoutMs >= 0 && process.waitForFinished(testsupport::scaledMs(timeoutMs) - timeoutMs));
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
