/*
 * Reports a run's progress on a stream, in one of two forms: a bar redrawn in place on a terminal,
 * or plain lines elsewhere. The calls that start a clip or a join, and progress, store what the
 * bar shows, and redraw builds the line from that state. Text that has to stay on screen goes
 * through message, which takes the bar away, writes, and draws it again. Quiet mode silences all
 * but failures and direct calls of message.
 */
#include "ProgressPrinter.h"

#include "CliOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int barCells = 24;
// Redraws closer together than this only cost time; the eye does not see them.
constexpr qint64 redrawIntervalMs = 100;

} // namespace

ProgressPrinter::ProgressPrinter(std::FILE* stream, bool isTerminal)
    : stream_(stream)
    , terminal_(isTerminal)
    , columns_(isTerminal ? terminalColumns(stream) : 80) {
    sinceRedraw_.start();
    clock_.start();
}

// Takes a bar still on screen away, so that whatever is written next starts on an empty line.
ProgressPrinter::~ProgressPrinter() {
    finish();
}

bool ProgressPrinter::streamIsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

// A terminal that calls itself dumb does not understand the escape sequence that erases the line.
bool ProgressPrinter::drawsInPlace(bool isTerminal, const QString& term) {
    return isTerminal && term != QLatin1String("dumb");
}

int ProgressPrinter::terminalColumns(std::FILE* stream) {
    winsize size = {};
    // The call can succeed and still report a width of 0, which counts as unknown and falls back
    // to 80.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

QString ProgressPrinter::progressLine(double fraction, int index, int count, const QString& name,
                                      const QString& estimate, int columns) {
    // NaN and infinity count as 0, since clamp alone would let NaN through to the conversion to
    // int. Rounding down keeps the end honest: 0.999 gives 23 of 24 cells and 99%, and only 1
    // fills the bar.
    const double clamped = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    const int filled = int(std::floor(clamped * barCells));
    const int percent = int(std::floor(clamped * 100));

    QString line = QStringLiteral("[") + QString(filled, u'#') + QString(barCells - filled, u'-') +
                   QStringLiteral("] ") + QString::number(percent).rightJustified(3) + QStringLiteral("%  ");
    const QString position = QString::number(index + 1) + u'/' + QString::number(count) + u' ';
    const QString left = estimate.isEmpty() ? QString() : QStringLiteral("  ") + estimate;

    // The name gives way first; the bar, percentage and time left always fit on a normal terminal.
    const int room = columns - 1 - int(line.size() + position.size() + left.size());
    // With 80 columns, position "1/3 " and no estimate, the bar part takes 33 characters and the
    // position 4, so room is 80 - 1 - 37 = 42. A name of 50 characters is cut to 41 and an
    // ellipsis.
    QString shownName = name;
    if (room <= 0) {
        shownName.clear();
    } else if (shownName.size() > room) {
        shownName = shownName.left(std::max(0, room - 1)) + QChar(0x2026);
    }
    line += position + shownName + left;
    // The last column stays free so that the line does not wrap; after a wrap, a carriage return
    // would reach only the start of the lower row. On a very narrow terminal this also cuts the
    // bar itself.
    return line.left(std::max(0, columns - 1));
}

void ProgressPrinter::clipStarted(int index, int count, const QString& name) {
    index_ = index;
    count_ = count;
    name_ = name;
    // Counts as this clip's first plain line, so that clipProgress waits a full interval before it
    // writes another.
    lastPlainLine_.insert(index, clock_.elapsed());
    if (quiet_) {
        return;
    }
    if (terminal_) {
        redraw(true);
    } else {
        writeLine(CliText::tr("Converting %1/%2: %3")
                      .arg(QString::number(index + 1), QString::number(count), name));
    }
}

void ProgressPrinter::clipDone(int index, int count, const QString& name, const QString& output,
                               const QString& notice) {
    lastPlainLine_.remove(index);
    if (quiet_) {
        return;
    }
    QString text =
        CliText::tr("Converted %1/%2: %3").arg(QString::number(index + 1), QString::number(count), name);
    if (!output.isEmpty()) {
        text += QStringLiteral(" -> ") + output;
    }
    if (!notice.isEmpty()) {
        text += QStringLiteral(" (") + notice + u')';
    }
    // On a terminal a finished file gets its line above the bar, so that the names stay on screen; a part
    // of a join (no file of its own) only moves the bar.
    if (terminal_ && output.isEmpty()) {
        redraw(true);
    } else {
        message(text);
    }
}

// Quiet mode is not asked here: a failure is always written.
void ProgressPrinter::clipFailed(int index, int count, const QString& name, const QString& reason) {
    lastPlainLine_.remove(index);
    message(CliText::tr("Failed %1/%2: %3")
                .arg(QString::number(index + 1), QString::number(count), CliOutput::aboutFile(name, reason)));
}

// The join counts as one step after the clips: with 3 clips it has index 3 of 4 and shows as 4/4.
// Its index is also its key for the plain lines, clear of the clips' 0 to 2.
void ProgressPrinter::joinStarted(int count) {
    index_ = count;
    count_ = count + 1;
    name_ = QStringLiteral("joining");
    lastPlainLine_.insert(count, clock_.elapsed());
    if (quiet_) {
        return;
    }
    if (terminal_) {
        redraw(true);
    } else {
        writeLine(CliText::tr("Combining %1 clips").arg(QString::number(count)));
    }
}

void ProgressPrinter::progress(double fraction, const QString& estimate) {
    // Stored even when the redraw below is skipped as too soon, so the next one shows the latest
    // values.
    fraction_ = fraction;
    estimate_ = estimate;
    if (terminal_ && !quiet_) {
        redraw(false);
    }
}

void ProgressPrinter::clipProgress(int index, int count, const QString& name, double fraction,
                                   const QString& estimate) {
    const auto last = lastPlainLine_.find(index);
    // Each clip has its own time, so one clip's line does not hold back another's. A clip not
    // started, or already done or failed, has no entry and writes nothing; that test must come
    // before *last is read.
    if (terminal_ || quiet_ || last == lastPlainLine_.end() || clock_.elapsed() - *last < plainIntervalMs_) {
        return;
    }
    *last = clock_.elapsed();
    const int percent = int(std::floor(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * 100));
    QString text =
        CliText::tr("Converting %1/%2: %3: %4%")
            .arg(QString::number(index + 1), QString::number(count), name, QString::number(percent));
    if (!estimate.isEmpty()) {
        text += QStringLiteral(" · ") + estimate;
    }
    writeLine(text);
}

void ProgressPrinter::note(const QString& text) {
    if (!quiet_) {
        message(text);
    }
}

void ProgressPrinter::message(const QString& text) {
    if (terminal_ && lineShown_) {
        clearLine();
        writeLine(text);
        // Forced, because the bar was just cleared and the time limit could otherwise leave it
        // missing.
        redraw(true);
        return;
    }
    writeLine(text);
}

void ProgressPrinter::finish() {
    if (terminal_ && lineShown_) {
        clearLine();
    }
}

void ProgressPrinter::writeLine(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream_);
    // Flushed at once, since a stream to a pipe or file is usually buffered and the line would
    // show up late.
    std::fflush(stream_);
}

void ProgressPrinter::redraw(bool force) {
    if (!force && sinceRedraw_.isValid() && sinceRedraw_.elapsed() < redrawIntervalMs) {
        return;
    }
    sinceRedraw_.restart();
    // Nothing has started yet, so there is no bar to draw.
    if (count_ == 0) {
        return;
    }
    // The carriage return goes back over the old bar, and the erase sequence after the text
    // removes what a longer one left at the end. There is no newline, so the cursor stays on the
    // bar's line.
    const QByteArray bytes =
        "\r" + progressLine(fraction_, index_, count_, name_, estimate_, columns_).toUtf8() + "\x1b[K";
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream_);
    std::fflush(stream_);
    lineShown_ = true;
}

void ProgressPrinter::clearLine() {
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    // Keeps a second finish, such as the destructor's, from erasing a line that is no longer the
    // bar.
    lineShown_ = false;
}
