#include "ClipItem.h"

#include "TimeFormatting.h"

#include <QHashFunctions>

#include <algorithm>

ClipItem::ClipItem(const QUrl& source)
    : url(source)
    , name(source.fileName()) {}

double ClipItem::effectiveInPoint() const {
    if (hasPositiveDuration()) {
        return std::clamp(inPoint, 0.0, std::max(0.0, *duration - minimumTrimWindow));
    }
    return std::max(0.0, inPoint);
}

double ClipItem::effectiveOutPoint() const {
    if (hasPositiveDuration()) {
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
    return std::min(effectiveOutPoint(), std::max(playhead, effectiveInPoint()));
}

QString ClipItem::durationLabel() const {
    if (!duration) {
        return QStringLiteral("\u2014");
    }
    if (*duration <= 0 || !isTrimmed()) {
        return TimeFormatting::clock(*duration, false);
    }
    return TimeFormatting::clock(*trimmedDuration(), false) + QStringLiteral(" / ") +
           TimeFormatting::clock(*duration, false);
}

QString ClipItem::resolutionLabel() const {
    if (!width || !height) {
        return {};
    }
    return QString::number(*width) + QChar(0x00D7) + QString::number(*height);
}

namespace {

// -0 and +0 are equal, so they must hash alike.
size_t hashDouble(double value, size_t seed) {
    return qHash(value == 0 ? 0.0 : value, seed);
}

template <typename T, typename HashValue>
size_t hashOptional(const std::optional<T>& value, size_t seed, HashValue hashValue) {
    seed = QtPrivate::QHashCombine{}(seed, qHash(value.has_value() ? 1 : 0));
    if (value) {
        seed = QtPrivate::QHashCombine{}(seed, hashValue(*value, 0));
    }
    return seed;
}

} // namespace

size_t qHash(const ClipItem& clip, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    const auto plain = [](const auto& value, size_t s) { return qHash(value, s); };
    seed = combine(seed, qHash(clip.id));
    seed = combine(seed, qHash(clip.url));
    seed = combine(seed, qHash(clip.name));
    seed = hashOptional(clip.duration, seed, hashDouble);
    seed = hashOptional(clip.width, seed, plain);
    seed = hashOptional(clip.height, seed, plain);
    seed = hashOptional(clip.codecName, seed, plain);
    seed = hashOptional(clip.fps, seed, hashDouble);
    seed = combine(seed, qHash(clip.hasAudio));
    const Grade& grade = clip.grade;
    for (double value : {grade.exposure, grade.contrast, grade.saturation, grade.temperature, clip.inPoint}) {
        seed = combine(seed, hashDouble(value, 0));
    }
    seed = hashOptional(clip.outPoint, seed, hashDouble);
    seed = combine(seed, hashDouble(clip.previewFraction, 0));
    seed = combine(seed, qHash(clip.status));
    seed = combine(seed, hashDouble(clip.progress, 0));
    seed = hashOptional(clip.errorMessage, seed, plain);
    seed = hashOptional(clip.outputURL, seed, plain);
    return seed;
}
