/*
 * Estimates a run's speed and remaining time from weighted progress. start sizes the three lists
 * alike and must come before progress or skips are reported; made adds up the output so far, speed
 * divides it by the time elapsed, and secondsLeft divides the rest by that speed. The text
 * functions round the figures for display.
 */
#include "Export/RunEstimate.h"
#include "Models/NumberText.h"

#include <algorithm>
#include <cmath>

void RunEstimate::start(const QList<double>& lengths, double now) {
    double known = 0;
    int knownCount = 0;
    for (const double length : lengths) {
        if (length > 0) {
            known += length;
            ++knownCount;
        }
    }
    // Lengths of 10, 0 and 30 give a mean of 20 and weights of 10, 20 and 30; with no length
    // known, each clip weighs 1.
    const double fallback = knownCount > 0 ? known / knownCount : 1.0;
    weights_.clear();
    for (const double length : lengths) {
        weights_ << (length > 0 ? length : fallback);
    }
    fractions_ = QList<double>(lengths.size(), 0.0);
    skipped_ = QList<bool>(lengths.size(), false);
    startedAt_ = now;
}

void RunEstimate::setProgress(int index, double fraction, double) {
    // An index outside the run is ignored, and so is NaN, which clamp would let through and which
    // would then spoil every sum.
    if (index >= 0 && index < fractions_.size() && std::isfinite(fraction)) {
        fractions_[index] = std::clamp(fraction, 0.0, 1.0);
    }
}

void RunEstimate::skip(int index) {
    if (index >= 0 && index < skipped_.size()) {
        skipped_[index] = true;
    }
}

double RunEstimate::made() const {
    double seconds = 0;
    for (qsizetype i = 0; i < weights_.size(); ++i) {
        seconds += weights_.at(i) * fractions_.at(i);
    }
    return seconds;
}

std::optional<double> RunEstimate::speed(double now) const {
    const double elapsed = now - startedAt_;
    const double seconds = made();
    // Requiring some output keeps the rate above zero, so secondsLeft can divide by it.
    if (elapsed < settleSeconds || seconds <= 0) {
        return std::nullopt;
    }
    return seconds / elapsed;
}

std::optional<double> RunEstimate::secondsLeft(double now) const {
    const std::optional<double> rate = speed(now);
    if (!rate) {
        return std::nullopt;
    }
    double left = 0;
    // A skipped clip leaves the remainder, though what it had made still counts in made. Weights
    // 10 and 30 at fractions 1 and 0.5 have made 25 s; after 10 s the speed is 2.5 and the 15 s
    // left take 6.
    for (qsizetype i = 0; i < weights_.size(); ++i) {
        if (!skipped_.at(i)) {
            left += weights_.at(i) * (1.0 - fractions_.at(i));
        }
    }
    return left / *rate;
}

QString RunEstimate::text(double now) const {
    const std::optional<double> rate = speed(now);
    const std::optional<double> left = secondsLeft(now);
    if (!rate || !left) {
        return {};
    }
    return timeLeftText(*left) + QStringLiteral(" \u00b7 ") + speedText(*rate);
}

QString RunEstimate::timeLeftText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 10) {
        return tr("a few seconds left");
    }
    if (seconds < 55) {
        // Counting down in fives reads as an estimate, not a promise.
        return tr("about %1 s left").arg(QString::number(int(std::lround(seconds / 5) * 5)));
    }
    // Rounded to whole minutes before hours are split off, so 3590 s becomes 60 minutes and reads
    // as 1 h, and 5400 s as 1 h 30 min.
    const long minutes = std::max(1L, std::lround(seconds / 60));
    if (minutes < 60) {
        return tr("about %1 min left").arg(QString::number(minutes));
    }
    if (minutes % 60 == 0) {
        return tr("about %1 h left").arg(QString::number(minutes / 60));
    }
    return tr("about %1 h %2 min left").arg(QString::number(minutes / 60), QString::number(minutes % 60));
}

QString RunEstimate::speedText(double speed) {
    // One decimal is enough to compare runs; below a tenth it would read as zero.
    const QString number = NumberText::decimal(speed, speed < 0.1 ? 2 : 1);
    return tr("%1\u00d7 real time").arg(number);
}
