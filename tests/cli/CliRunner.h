#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs the real loomcut-cli binary and collects what it printed.
struct CliRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;

    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

QString cliPath();
CliRun runCli(const QStringList& arguments, int timeoutMs = 120000,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The same with `input` on its standard input.
CliRun runCliWithInput(const QStringList& arguments, const QByteArray& input, int timeoutMs = 120000,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
