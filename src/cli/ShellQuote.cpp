/*
 * Builds shell command text word by word: a non-empty word made only of characters from a short
 * plain set stays bare, any other goes into single quotes.
 */
#include "ShellQuote.h"

namespace {

bool isPlainCharacter(QChar c) {
    // Checked before narrowing, or U+0141 would be cut to 0x41 and pass as the letter A.
    if (c.unicode() >= 0x80) {
        return false;
    }
    const char ascii = char(c.unicode());
    if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9')) {
        return true;
    }
    switch (ascii) {
    case '_':
    case '-':
    case '.':
    case '/':
    case ',':
    case ':':
    case '+':
    case '=':
    case '@':
    case '%':
        return true;
    default:
        return false;
    }
}

bool needsQuoting(const QString& text) {
    // Left bare, an empty word would vanish from the command; it becomes ''.
    if (text.isEmpty()) {
        return true;
    }
    for (const QChar c : text) {
        if (!isPlainCharacter(c)) {
            return true;
        }
    }
    return false;
}

// For example, it's becomes 'it'\''s'.
QString singleQuoted(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\'') {
            // Close the quotes, add an escaped quote, reopen.
            quoted += QStringLiteral("'\\''");
        } else {
            quoted += c;
        }
    }
    quoted += u'\'';
    return quoted;
}

} // namespace

namespace ShellQuote {

QString word(const QString& text) {
    return needsQuoting(text) ? singleQuoted(text) : text;
}

QString commandLine(const QString& program, const QStringList& arguments) {
    // word() treats = as plain, so a program such as a=b needs its quotes forced here.
    QString line = program.contains(u'=') ? singleQuoted(program) : word(program);
    for (const QString& argument : arguments) {
        line += u' ';
        line += word(argument);
    }
    return line;
}

} // namespace ShellQuote
