#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdio>
#include <optional>

// Progress of a conversion run on standard error. On a terminal: one line redrawn in place with a bar, the
// overall percentage, the clip started last, the time left and the speed. Otherwise (a log, a pipe, a dumb
// terminal): one plain line per clip start and per finished clip, and for a clip still converting a line
// with its percentage, the time left and the speed every `plainInterval`.
class ProgressPrinter {
public:
    ProgressPrinter(std::FILE* stream, bool isTerminal);
    ~ProgressPrinter();

    static constexpr qint64 defaultPlainIntervalMs = 10000;

    // For a stream that is a terminal, its width in columns (80 when it cannot be asked).
    static bool streamIsTerminal(std::FILE* stream);
    // Whether the line is redrawn in place: only on a terminal that is not TERM=dumb (which knows no
    // escapes).
    static bool drawsInPlace(bool isTerminal, const QString& term);
    static int terminalColumns(std::FILE* stream);

    // The redrawn line, cut to columns. index is 0-based; estimate is the run's time left and speed, empty
    // while they cannot be told.
    static QString progressLine(double fraction, int index, int count, const QString& name,
                                const QString& estimate, int columns);

    void clipStarted(int index, int count, const QString& name);
    // notice: what the user should know about the file all the same ("ended early: …").
    void clipDone(int index, int count, const QString& name, const QString& output,
                  const QString& notice = {});
    void clipFailed(int index, int count, const QString& name, const QString& reason);
    void joinStarted(int count);
    void progress(double fraction, const QString& estimate = {});
    // A clip's own progress: the plain line of a clip that has gone `plainInterval` without one.
    void clipProgress(int index, int count, const QString& name, double fraction, const QString& estimate);
    // Only errors: no starts, finishes, progress or notes.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    void setPlainInterval(qint64 ms) { plainIntervalMs_ = ms; }
    // A line that tells, not warns: left out when quiet.
    void note(const QString& text);
    // A line of its own that must not be drawn over (a note, an error).
    void message(const QString& text);
    // Clears the redrawn line, so that what follows starts on a clean line.
    void finish();

private:
    void writeLine(const QString& text);
    void redraw(bool force);
    void clearLine();

    std::FILE* stream_;
    bool terminal_;
    int columns_;
    QElapsedTimer sinceRedraw_;
    bool lineShown_ = false;
    double fraction_ = 0;
    int index_ = 0;
    int count_ = 0;
    QString name_;
    QString estimate_;
    bool quiet_ = false;
    qint64 plainIntervalMs_ = defaultPlainIntervalMs;
    // When each running clip last had a plain line (its start counts as one).
    QHash<int, qint64> lastPlainLine_;
    QElapsedTimer clock_;
};
