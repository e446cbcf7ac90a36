/*
 * Checks the German translation file against the program's sources by running the real lupdate on
 * a temporary copy, so the file in the source tree is left as it was. The renewed copy is read
 * into a flat list of messages, and each message is then sorted into missing, broken or good. Both
 * lists of faults are filled before either is checked, so one run reports them all.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// Reads in one forward pass: a context's name comes before its messages, so it is kept and copied
// into each one until the next name. An unreadable file fails the test and gives an empty list.
QList<Message> readCatalogue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message{context, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be taken before the text, because readElementText moves the
            // reader on to the end tag, where there are no attributes.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural text holds its forms as child elements; they are checked as one.
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Any type, such as "unfinished", rules a message out, and so does a translation of
            // nothing but spaces.
            message.finished = type.isEmpty() && !message.translation.trimmed().isEmpty();
            messages << message;
        }
    }
    // The loop also ends at malformed XML, which would otherwise pass for a shorter catalogue.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

QString where(const Message& message) {
    return message.context + QStringLiteral(": \"") + message.source + QStringLiteral("\"");
}

// The placeholders of a text (%1, %L2, %n), which a translation must keep, each of them, in any order.
QSet<QString> placeholders(const QString& text) {
    // The L stays outside the captured group, so "%L2 of %1" and "%1 von %2" both give {1, 2}.
    static const QRegularExpression marker(QStringLiteral("%L?(\\d+|n)"));
    QSet<QString> found;
    for (const auto& match : marker.globalMatch(text)) {
        found.insert(match.captured(1));
    }
    return found;
}

} // namespace

// The catalogue is renewed from today's sources (as update_translations does, into a copy), so that a text
// added without running it counts as missing too; then every text must have a finished German translation
// that keeps the text's placeholders.
TEST(GermanCatalogue, TranslatesEveryTextOfTheSources) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString renewed = folder.filePath(QStringLiteral("loomcut_de.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LOOMCUT_CATALOGUE), renewed));
    // QFile::copy carries the permissions over, and lupdate must be able to write to a copy of a
    // read-only file.
    QFile::setPermissions(renewed, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(LOOMCUT_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-extensions"), QStringLiteral("cpp,h"), QStringLiteral("-I"),
                   QStringLiteral(LOOMCUT_SOURCE_DIR), QStringLiteral(LOOMCUT_SOURCE_DIR),
                   QStringLiteral("-ts"), renewed});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    const QList<Message> messages = readCatalogue(renewed);
    // With no messages both lists below would stay empty and the test would pass without checking
    // anything.
    ASSERT_GT(messages.size(), 0);
    QStringList missing;
    QStringList broken;
    for (const Message& message : messages) {
        if (!message.finished) {
            missing << where(message);
        } else if (placeholders(message.source) != placeholders(message.translation)) {
            broken << where(message) + QStringLiteral(" -> \"") + message.translation + QStringLiteral("\"");
        }
    }
    EXPECT_EQ(missing, QStringList()) << "texts without a finished translation (run update_translations and "
                                         "translate them in translations/loomcut_de.ts)";
    EXPECT_EQ(broken, QStringList()) << "translations that lose or add a placeholder";
}
