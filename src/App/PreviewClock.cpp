#include "App/PreviewClock.h"

PreviewClock::PreviewClock(QObject* parent)
    : QObject(parent) {}

void PreviewClock::setSeconds(double value) {
    seconds_ = value;
    emit secondsChanged(value);
}

void PreviewClock::setIsPlaying(bool value) {
    isPlaying_ = value;
    emit isPlayingChanged(value);
}

void PreviewClock::setIsPlayable(bool value) {
    isPlayable_ = value;
    emit isPlayableChanged(value);
}

void PreviewClock::setIsScrubbing(bool value) {
    isScrubbing_ = value;
    emit isScrubbingChanged(value);
}
