/*
 * Checks shell quoting from two sides: exact text for chosen words, then a round trip through a
 * real shell. The round trip runs the built line with /bin/sh and compares what printf prints with
 * the arguments that went in. It needs runTool to succeed, since a failed run yields no output to
 * compare.
 */
#include "ShellQuote.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellQuote, QuotesOnlyWhereTheShellWouldChangeTheWord) {
    EXPECT_EQ(ShellQuote::word(QStringLiteral("-c:v")), QStringLiteral("-c:v"));
    EXPECT_EQ(ShellQuote::word(QStringLiteral("/tmp/a_graded.mp4")), QStringLiteral("/tmp/a_graded.mp4"));
    EXPECT_EQ(ShellQuote::word(QStringLiteral("scale=320:-2,format=yuv420p")),
              QStringLiteral("scale=320:-2,format=yuv420p"));
    // Unquoted, an empty word would vanish and shift later arguments.
    EXPECT_EQ(ShellQuote::word(QString()), QStringLiteral("''"));
    EXPECT_EQ(ShellQuote::word(QStringLiteral("my clip.mp4")), QStringLiteral("'my clip.mp4'"));
    // Single quotes cannot hold a single quote, so they close, \' follows, and they reopen.
    EXPECT_EQ(ShellQuote::word(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(ShellQuote::word(QStringLiteral("[0:v][1:v]overlay")), QStringLiteral("'[0:v][1:v]overlay'"));
}

TEST(ShellQuote, ProgramThatLooksLikeAnAssignmentIsQuoted) {
    EXPECT_EQ(ShellQuote::commandLine(QStringLiteral("/opt/a=b/ffmpeg"), {QStringLiteral("-y")}),
              QStringLiteral("'/opt/a=b/ffmpeg' -y"));
}

// Whatever goes in comes back from sh as the same arguments.
TEST(ShellQuote, ShellGivesBackEveryArgumentUnchanged) {
    const QStringList arguments = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("two words"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("$HOME `date` $(id) \\n"),
        QStringLiteral("glob*?[ab]"),
        QStringLiteral("semi;colon|pipe&amp<in>out"),
        QStringLiteral("~tilde #hash !bang"),
        QStringLiteral("lut3d=file='/tmp/a\\:b.cube'"),
        QStringLiteral("Grüße 日本"),
        QStringLiteral("tab\there"),
        QStringLiteral("'"),
        QStringLiteral("a=b"),
    };
    // printf reuses its format for each argument, ending each with NUL, a byte no argument can
    // contain.
    const QString script =
        ShellQuote::commandLine(QStringLiteral("printf"), QStringList{QStringLiteral("%s\\0")} + arguments);
    const auto output = testsupport::runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(output.has_value()) << script.toStdString();
    QStringList back = output->split(QChar(0));
    // 13 arguments give 13 NULs and so 14 pieces, the last empty.
    ASSERT_EQ(back.takeLast(), QString());
    EXPECT_EQ(back, arguments);
}

} // namespace
