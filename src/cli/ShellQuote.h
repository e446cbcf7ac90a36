#pragma once

#include <QString>
#include <QStringList>

// Words for a POSIX shell: quoted only where the shell would otherwise change them, so that a printed
// command pasted into sh runs exactly that program with exactly those arguments.
namespace ShellQuote {

QString word(const QString& text);

// The program and its arguments as one line. A program word that looks like an assignment is quoted too,
// since the shell would not run it otherwise.
QString commandLine(const QString& program, const QStringList& arguments);

} // namespace ShellQuote
