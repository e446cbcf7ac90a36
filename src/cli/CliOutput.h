#pragma once

#include <QCoreApplication>
#include <QString>

// The translation context of loomcut-cli's own texts.
struct CliText {
    Q_DECLARE_TR_FUNCTIONS(CliText)
};

// Whole lines on standard output and standard error, as UTF-8, flushed at once so that a script reading
// them sees each line as soon as it is written.
namespace CliOutput {

void printLine(const QString& text);
// "loomcut-cli: " and the text, on standard error.
void printError(const QString& text);
// On standard error without a prefix.
void printNote(const QString& text);
// "NAME: MESSAGE", or the message alone when it already begins with the name (most engine messages name
// the file they are about).
QString aboutFile(const QString& name, const QString& message);

// A JSON string literal, quotes included.
QString jsonString(const QString& text);
// A JSON number in the shortest form that reads back as the same double; null for NaN and infinities.
QString jsonNumber(double value);

} // namespace CliOutput
