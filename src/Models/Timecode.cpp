/*
 * Checks timecode text and moves a timecode forward in time. The text is parsed into fields,
 * turned into a running count of real frames, advanced, and turned back into fields. Drop-frame
 * codes have their skipped numbers taken out before the addition and put back after it.
 */
#include "Timecode.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace Timecode {

namespace {

struct Parts {
    long long hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool dropFrame = false;
};

std::optional<Parts> parse(const QString& text) {
    // Eight characters of time, a separator and two or three frame digits.
    if (text.size() < 11 || text.size() > 12) {
        return std::nullopt;
    }
    const QChar separator = text.at(8);
    if (text.at(2) != u':' || text.at(5) != u':' ||
        (separator != u':' && separator != u';' && separator != u'.')) {
        return std::nullopt;
    }
    // The conversions of these fields below don't check for failure, so non-digits must be turned
    // away here.
    for (const qsizetype i : {0, 1, 3, 4, 6, 7}) {
        if (!text.at(i).isDigit()) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const QString frames = text.mid(9);
    Parts parts;
    parts.frames = frames.toLongLong(&ok);
    // toLongLong accepts a leading sign, which a frame field must not have.
    if (!ok || frames.startsWith(u'+') || frames.startsWith(u'-')) {
        return std::nullopt;
    }
    parts.hours = text.mid(0, 2).toLongLong();
    parts.minutes = text.mid(3, 2).toLongLong();
    parts.seconds = text.mid(6, 2).toLongLong();
    parts.dropFrame = separator != u':';
    if (parts.minutes > 59 || parts.seconds > 59) {
        return std::nullopt;
    }
    return parts;
}

QString twoDigits(long long value) {
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

bool isValid(const QString& text) {
    return parse(text).has_value();
}

QString advanced(const QString& start, double seconds, double fps) {
    const auto parts = parse(start);
    if (!parts || !(fps > 0) || !std::isfinite(seconds)) {
        return {};
    }
    const long long base = std::max(1LL, std::llround(fps)); // 29.97 counts 30 frames a second
    // Drop-frame skips frame numbers (not frames) 0 and 1 of every minute but each tenth, 2 per 30.
    const long long drop = parts->dropFrame ? base / 15 : 0;
    const long long totalMinutes = parts->hours * 60 + parts->minutes;
    long long frame = ((parts->hours * 60 + parts->minutes) * 60 + parts->seconds) * base + parts->frames -
                      drop * (totalMinutes - totalMinutes / 10);
    // The real rate counts here, not the rounded one: 100 s at 29.97 adds 2997 frames, not 3000.
    frame += std::llround(std::max(0.0, seconds) * fps);

    if (drop > 0) {
        const long long perTenMinutes = base * 600 - drop * 9;
        const long long perMinute = base * 60 - drop;
        const long long tens = frame / perTenMinutes;
        const long long rest = frame % perTenMinutes;
        // The first minute of each ten skips nothing, so it is longer by drop, hence rest - drop.
        // At 29.97, one frame after 00:00:59;29 is frame 1800: (1800 - 2) / 1798 = 1 skip, giving
        // 1802, which reads 00:01:00;02.
        frame += drop * 9 * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
    }
    const long long frames = frame % base;
    const long long totalSeconds = frame / base;
    const QString separator = parts->dropFrame ? QString(start.at(8)) : QStringLiteral(":");
    // Hours wrap to 00 at midnight.
    return twoDigits(totalSeconds / 3600 % 24) + u':' + twoDigits(totalSeconds / 60 % 60) + u':' +
           twoDigits(totalSeconds % 60) + separator + twoDigits(frames);
}

} // namespace Timecode
