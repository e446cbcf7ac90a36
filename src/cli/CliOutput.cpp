/*
 * Writes whole lines to the two standard streams and builds the texts that go into them. The print
 * functions share writeLine and differ only in stream and prefix, while aboutFile and the JSON
 * helpers return strings and leave the printing to their caller.
 */
#include "CliOutput.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace {

// The newline is added before writing, so that text and line end go out in one fwrite.
void writeLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace CliOutput {

void printLine(const QString& text) {
    writeLine(stdout, text);
}

void printError(const QString& text) {
    writeLine(stderr, QStringLiteral("loomcut-cli: ") + text);
}

void printNote(const QString& text) {
    writeLine(stderr, text);
}

QString aboutFile(const QString& name, const QString& message) {
    return message.startsWith(name) ? message : name + QStringLiteral(": ") + message;
}

QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u") + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

QString jsonNumber(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("null");
    }
    // QString::number is locale-independent.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace CliOutput
