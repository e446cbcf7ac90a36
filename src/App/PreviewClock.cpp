/*
 * Each setter ignores a repeated value and otherwise stores before it emits, so a slot that reads
 * the getter sees the new value.
 */
#include "App/PreviewClock.h"

PreviewClock::PreviewClock(QObject* parent)
    : QObject(parent) {}

void PreviewClock::setSeconds(double value) {
    // The comparison is exact: going from 1.0 to 1.0001 still notifies, while a slot writing the
    // same value back stops here.
    if (seconds_ == value) {
        return;
    }
    seconds_ = value;
    emit secondsChanged(value);
}

void PreviewClock::setIsPlaying(bool value) {
    if (isPlaying_ == value) {
        return;
    }
    isPlaying_ = value;
    emit isPlayingChanged(value);
}

void PreviewClock::setIsPlayable(bool value) {
    if (isPlayable_ == value) {
        return;
    }
    isPlayable_ = value;
    emit isPlayableChanged(value);
}

void PreviewClock::setIsScrubbing(bool value) {
    if (isScrubbing_ == value) {
        return;
    }
    isScrubbing_ = value;
    emit isScrubbingChanged(value);
}
