/*
 * Formats numbers through the default locale, writing NaN and infinity as zero.
 */
#include "NumberText.h"

#include <QLocale>

#include <cmath>

namespace NumberText {

QString decimal(double value, int decimals) {
    return QLocale().toString(std::isfinite(value) ? value : 0.0, 'f', decimals);
}

QString signedDecimal(double value, int decimals) {
    const QLocale locale;
    const double finite = std::isfinite(value) ? value : 0.0;
    // The sign is chosen after rounding: -0.004 at 2 decimals has the same digits as zero, so it
    // gets the plus.
    const QString digits = locale.toString(std::abs(finite), 'f', decimals);
    // "-0.00" would read as a change where there is none.
    const bool negative = finite < 0 && digits != locale.toString(0.0, 'f', decimals);
    return (negative ? locale.negativeSign() : locale.positiveSign()) + digits;
}

QString percent(double fraction) {
    // Halves round away from zero: 0.125 gives 13.
    return QLocale().toString(std::isfinite(fraction) ? std::lround(fraction * 100) : 0L);
}

} // namespace NumberText
