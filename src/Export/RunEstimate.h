#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// The time a run has left and the speed it converts at, from its progress so far. Each clip weighs its own
// length, so half of a long clip counts for more than a short one finished, and clips converting side by
// side add up. Times are handed in (seconds on any steady clock), so that a scripted sequence drives it.
class RunEstimate {
    Q_DECLARE_TR_FUNCTIONS(RunEstimate)

public:
    // Before this much of the run has passed, the rate is mostly the tools starting up.
    static constexpr double settleSeconds = 3.0;

    // A new run over clips of these lengths (seconds of output, in plan order) starts at now. A clip of
    // unknown length (0 or less) weighs as the mean of the known ones.
    void start(const QList<double>& lengths, double now);
    void setProgress(int index, double fraction, double now);
    // The clip will not be converted after all (dropped, or the run ends before it).
    void skip(int index);

    // Seconds of output made per second of the run; absent until the run has settled.
    std::optional<double> speed(double now) const;
    std::optional<double> secondsLeft(double now) const;
    // "about 2 min left · 2.4× real time", or empty while nothing can be said yet.
    QString text(double now) const;

    static QString timeLeftText(double seconds);
    static QString speedText(double speed);

private:
    double made() const;

    QList<double> weights_;
    QList<double> fractions_;
    QList<bool> skipped_;
    double startedAt_ = 0;
};
