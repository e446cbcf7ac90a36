#include "CliRunner.h"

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
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
