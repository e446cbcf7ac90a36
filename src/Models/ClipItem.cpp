/*
 * Works out a clip's usable window, playhead and labels from its stored values, which stay as they
 * are; the trimmed length, the trim test and the playhead build on the two effective points.
 */
#include "ClipItem.h"

#include "TimeFormatting.h"

#include <algorithm>

ClipItem::ClipItem(const QUrl& source)
    : url(source)
    , name(source.fileName()) {}

double ClipItem::effectiveInPoint() const {
    if (hasPositiveDuration()) {
        // In a 10 s clip the in point stops at 9.88; a clip shorter than the minimum window gets
        // 0.
        return std::clamp(inPoint, 0.0, std::max(0.0, *duration - minimumTrimWindow));
    }
    return std::max(0.0, inPoint);
}

double ClipItem::effectiveOutPoint() const {
    if (hasPositiveDuration()) {
        // No out point means the clip's end. An out point of 0.05 becomes 0.12, or the duration if
        // that is shorter.
        return std::min(*duration, std::max(outPoint.value_or(*duration), minimumTrimWindow));
    }
    return outPoint.value_or(0.0);
}

std::optional<double> ClipItem::trimmedDuration() const {
    if (!hasPositiveDuration()) {
        return std::nullopt;
    }
    return std::max(0.0, effectiveOutPoint() - effectiveInPoint());
}

bool ClipItem::isTrimmed() const {
    if (!hasPositiveDuration()) {
        return false;
    }
    return effectiveInPoint() > trimTolerance || effectiveOutPoint() < *duration - trimTolerance;
}

double ClipItem::playheadInWindow() const {
    double playhead = 0;
    if (hasPositiveDuration()) {
        playhead = std::clamp(previewFraction * *duration, 0.0, *duration);
    }
    // The out point is applied last, so it wins when the in point lies beyond it.
    return std::min(effectiveOutPoint(), std::max(playhead, effectiveInPoint()));
}

QString ClipItem::durationLabel() const {
    if (!duration) {
        return QStringLiteral("\u2014");
    }
    if (*duration <= 0 || !isTrimmed()) {
        return TimeFormatting::clock(*duration, false);
    }
    // isTrimmed is true just with a positive duration, so trimmedDuration has a value here.
    return TimeFormatting::clock(*trimmedDuration(), false) + QStringLiteral(" / ") +
           TimeFormatting::clock(*duration, false);
}

QString ClipItem::resolutionLabel() const {
    if (!width || !height) {
        return {};
    }
    return QString::number(*width) + QChar(0x00D7) + QString::number(*height);
}
