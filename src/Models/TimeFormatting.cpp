#include "TimeFormatting.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace TimeFormatting {

QString clock(double seconds, bool tenths) {
    // Negative and non-finite inputs read as 0; the cap keeps the rounding inside a 64-bit integer.
    double s = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    s = std::min(s, 1e12);
    if (!tenths) {
        const long long n = std::llround(s);
        if (n < 3600) {
            return QString::asprintf("%lld:%02lld", n / 60, n % 60);
        }
        return QString::asprintf("%lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
    }
    const long long n = std::llround(s * 10);
    const long long minutes = (n / 600) % 60;
    const long long secs = (n / 10) % 60;
    const long long tenth = n % 10;
    // The tenths follow the locale's decimal separator: "1:05,3" under German.
    const QString point = QLocale().decimalPoint();
    if (n < 36000) {
        return QString::asprintf("%lld:%02lld", minutes, secs) + point + QString::number(tenth);
    }
    return QString::asprintf("%lld:%02lld:%02lld", n / 36000, minutes, secs) + point + QString::number(tenth);
}

} // namespace TimeFormatting
