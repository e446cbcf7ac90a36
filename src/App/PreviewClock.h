#pragma once

#include <QObject>

// The playback position and state one preview surface shows (scrubber, time labels, play button). Each
// value notifies when it changes.
class PreviewClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isPlayable READ isPlayable WRITE setIsPlayable NOTIFY isPlayableChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing WRITE setIsScrubbing NOTIFY isScrubbingChanged)

public:
    explicit PreviewClock(QObject* parent = nullptr);

    double seconds() const { return seconds_; }
    bool isPlaying() const { return isPlaying_; }
    // True when the loaded clip plays live; false for the still-frame preview.
    bool isPlayable() const { return isPlayable_; }
    // True while the user drags a scrubber or the trim timeline.
    bool isScrubbing() const { return isScrubbing_; }

    void setSeconds(double value);
    void setIsPlaying(bool value);
    void setIsPlayable(bool value);
    void setIsScrubbing(bool value);

signals:
    void secondsChanged(double value);
    void isPlayingChanged(bool value);
    void isPlayableChanged(bool value);
    void isScrubbingChanged(bool value);

private:
    double seconds_ = 0;
    bool isPlaying_ = false;
    bool isPlayable_ = false;
    bool isScrubbing_ = false;
};
