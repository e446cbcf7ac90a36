/*
 * Checks the progress text of the convert command in its two forms: a line redrawn in place on a
 * terminal, and plain lines for a pipe or a log. The first tests call the static progressLine,
 * which builds the bar for a given width. The others give a ProgressPrinter a temporary file, send
 * it the events of a run and compare what was written. The printer is destroyed before the file is
 * read, because on a terminal its last output comes at the end of its life, and the file is closed
 * after that.
 */
#include "ProgressPrinter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ProgressPrinter, LineShowsBarPercentClipAndTimeLeft) {
    const QString estimate = QStringLiteral("about 2 min left \u00b7 2.4\u00d7 real time");
    // The clip index counts from 0 but is shown from 1, so index 1 of 3 reads "2/3". The bar has
    // 24 places, and 0.5 fills 12 of them.
    const QString line = ProgressPrinter::progressLine(0.5, 1, 3, QStringLiteral("b.mp4"), estimate, 120);
    EXPECT_EQ(line, QStringLiteral("[############------------]  50%  2/3 b.mp4  ") + estimate);

    // An empty estimate also drops the two spaces in front of it, so the line ends with the name.
    const QString start = ProgressPrinter::progressLine(0, 0, 3, QStringLiteral("a.mp4"), {}, 120);
    EXPECT_EQ(start, QStringLiteral("[------------------------]   0%  1/3 a.mp4"));
}

TEST(ProgressPrinter, OutOfRangeFractionsAreShownClamped) {
    EXPECT_TRUE(ProgressPrinter::progressLine(1.7, 0, 1, QStringLiteral("a"), {}, 80)
                    .startsWith(QStringLiteral("[########################] 100%")));
    EXPECT_TRUE(ProgressPrinter::progressLine(-0.2, 0, 1, QStringLiteral("a"), {}, 80)
                    .startsWith(QStringLiteral("[------------------------]   0%")));
    // NaN compares false with both limits, so a clamp made of plain comparisons would let it
    // through. It is shown as 0%.
    EXPECT_TRUE(ProgressPrinter::progressLine(std::nan(""), 0, 1, QStringLiteral("a"), {}, 80)
                    .startsWith(QStringLiteral("[------------------------]   0%")));
}

// The line must never wrap, or the redraw would leave a trail of half lines.
TEST(ProgressPrinter, LongNamesAreCutToTheTerminalWidth) {
    const QString name = QString(200, u'x') + QStringLiteral(".mp4");
    const QString estimate = QStringLiteral("about 30 s left");
    // The name is 204 characters long, so it has to be cut even at 200 columns.
    for (const int columns : {20, 40, 60, 80, 200}) {
        const QString line = ProgressPrinter::progressLine(0.25, 9, 12, name, estimate, columns);
        // The line must be shorter than the width, not equal to it: the last column stays free.
        EXPECT_LT(line.size(), columns) << columns;
    }
    // When space is short the name gives way: its start is kept and followed by an ellipsis
    // (U+2026), while the count and the time left stay whole.
    const QString line = ProgressPrinter::progressLine(0.25, 9, 12, name, estimate, 80);
    EXPECT_TRUE(line.contains(QStringLiteral("10/12 xxx"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QChar(0x2026)));
    EXPECT_TRUE(line.endsWith(estimate)) << line.toStdString();
}

// Returns what has been written to the stream so far. C requires a flush or a repositioning
// between writing and reading on the same stream, and rewind goes back to the first byte.
QString readAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    size_t read = 0;
    // The last block is usually shorter than the buffer, so just the bytes that were read are
    // appended. A count of 0 ends the loop.
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, qsizetype(read));
    }
    return QString::fromUtf8(bytes);
}

TEST(ProgressPrinter, PlainStreamGetsOneLinePerStartAndFinishAndNoRedraws) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProgressPrinter printer(file, false);
        printer.clipStarted(0, 2, QStringLiteral("a.mp4"));
        // These two calls must leave no trace in a plain stream; the comparison of the whole text
        // below would show any extra line.
        printer.progress(0.2);
        printer.progress(0.4);
        printer.clipDone(0, 2, QStringLiteral("a.mp4"), QStringLiteral("/out/a_graded.mp4"));
        printer.clipStarted(1, 2, QStringLiteral("b.mp4"));
        printer.clipFailed(1, 2, QStringLiteral("b.mp4"), QStringLiteral("ffmpeg failed"));
    }
    EXPECT_EQ(readAll(file), QStringLiteral("Converting 1/2: a.mp4\n"
                                            "Converted 1/2: a.mp4 -> /out/a_graded.mp4\n"
                                            "Converting 2/2: b.mp4\n"
                                            "Failed 2/2: b.mp4: ffmpeg failed\n"));
    std::fclose(file);
}

// In a pipe or a log a running clip gets a line of its own with its percentage and the time left once per
// interval (its start counts as one), and none in between; a finished clip gets no more.
TEST(ProgressPrinter, PlainStreamGetsAProgressLinePerClipOncePerInterval) {
    const QString estimate = QStringLiteral("about 20 s left \u00b7 2.0\u00d7 real time");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProgressPrinter printer(file, false);
        printer.clipStarted(0, 2, QStringLiteral("a.mp4"));
        // The start line of a.mp4 has just been written and counts as its first, so this call
        // writes nothing.
        printer.clipProgress(0, 2, QStringLiteral("a.mp4"), 0.1, estimate); // within the interval
        // With an interval of 0 each later progress call is due at once, which spares the test
        // from waiting.
        printer.setPlainInterval(0);
        printer.clipStarted(1, 2, QStringLiteral("b.mp4"));
        // The percentage is cut, not rounded: 0.456 is shown as 45%, where rounding would give
        // 46%.
        printer.clipProgress(0, 2, QStringLiteral("a.mp4"), 0.456, estimate);
        // Without an estimate the line ends at the percentage, with no separating dot.
        printer.clipProgress(1, 2, QStringLiteral("b.mp4"), 0.2, {});
        printer.clipDone(0, 2, QStringLiteral("a.mp4"), QStringLiteral("/out/a_graded.mp4"));
        // A late report for a finished clip is dropped although the interval is 0, so it is the
        // finish that silences it.
        printer.clipProgress(0, 2, QStringLiteral("a.mp4"), 1, estimate);
    }
    EXPECT_EQ(readAll(file), QStringLiteral("Converting 1/2: a.mp4\n"
                                            "Converting 2/2: b.mp4\n"
                                            "Converting 1/2: a.mp4: 45% \u00b7 ") +
                                 estimate +
                                 QStringLiteral("\n"
                                                "Converting 2/2: b.mp4: 20%\n"
                                                "Converted 1/2: a.mp4 -> /out/a_graded.mp4\n"));
    std::fclose(file);
}

TEST(ProgressPrinter, QuietKeepsOnlyFailuresAndDumbTerminalsGetPlainLines) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProgressPrinter printer(file, false);
        printer.setQuiet(true);
        // The interval of 0 makes the progress call below due, so its absence from the file is the
        // work of the quiet setting.
        printer.setPlainInterval(0);
        printer.clipStarted(0, 1, QStringLiteral("a.mp4"));
        printer.clipProgress(0, 1, QStringLiteral("a.mp4"), 0.5, {});
        printer.note(QStringLiteral("a note"));
        printer.clipFailed(0, 1, QStringLiteral("a.mp4"), QStringLiteral("disk full"));
    }
    EXPECT_EQ(readAll(file), QStringLiteral("Failed 1/1: a.mp4: disk full\n"));
    std::fclose(file);

    // Drawing in place takes a terminal whose type is not "dumb". An empty type does not rule it
    // out, but output that is not a terminal does, whatever the type says.
    EXPECT_TRUE(ProgressPrinter::drawsInPlace(true, QStringLiteral("xterm-256color")));
    EXPECT_TRUE(ProgressPrinter::drawsInPlace(true, QString()));
    EXPECT_FALSE(ProgressPrinter::drawsInPlace(true, QStringLiteral("dumb")));
    EXPECT_FALSE(ProgressPrinter::drawsInPlace(false, QStringLiteral("xterm")));
}

TEST(ProgressPrinter, TerminalRedrawsInPlaceAndKeepsFailuresOnTheirOwnLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The second argument makes the printer treat this ordinary file as a terminal, so the
        // control characters can be read back.
        ProgressPrinter printer(file, true);
        printer.clipStarted(0, 2, QStringLiteral("a.mp4"));
        printer.clipFailed(0, 2, QStringLiteral("a.mp4"), QStringLiteral("disk full"));
    }
    const QString text = readAll(file);
    std::fclose(file);
    // Drawn with a carriage return, cleared before the failure line, drawn again, cleared at the end.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r[")));
    // "\r" goes to the start of the line and "\x1b[K" erases from there to its end. Without the
    // erasing, the rest of a longer bar would remain behind the failure text.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\x1b[KFailed 1/2: a.mp4: disk full\n\r[")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\x1b[K")));
    // The single line break belongs to the failure, which has to stay on the screen; the bar is
    // redrawn without one.
    EXPECT_EQ(text.count(u'\n'), 1);
}

} // namespace
