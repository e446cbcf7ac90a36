#pragma once

#include "Models/ClipItem.h"
#include "Player/ClipPreviewPlayer.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PreviewClock;

// The In & Out window's session: its own player and clock over the selected clip's whole file, the
// playhead's moves, and the in and out points it sets on that clip. Lives on the main thread.
class TrimSession : public QObject {
    Q_OBJECT

public:
    // What the session needs of the rest of the model, which owns the clip list and the main preview.
    struct Hooks {
        std::function<std::optional<ClipItem>()> selectedClip;
        // The selected clip can be shown and edited (it could be read and its file is there).
        std::function<bool()> selectedClipReadable;
        std::function<bool()> isConverting;
        // The filters the player runs for a clip's frames, as the export does.
        std::function<QStringList(QUuid)> playerFilters;
        // Stops the main preview (and play-all) before the window opens.
        std::function<void()> stopMainPlayback;
        // Pauses the main player and stores its position: one player plays at a time.
        std::function<void()> holdMainPlayer;
        // Sets the selected clip's points; false when no clip took them.
        std::function<bool(double in, std::optional<double> out)> setSelectedPoints;
    };

    // playerOptions go to the session's player (the tests run it with no audio output).
    TrimSession(Hooks hooks, QObject* parent = nullptr,
                const ClipPreviewPlayer::MpvOptions& playerOptions = {});

    ClipPreviewPlayer& player() const { return player_; }
    PreviewClock& clock() const { return clock_; }
    bool isVisible() const { return visible_; }
    bool isScrubbing() const { return scrubbing_; }
    // How many times the window was asked for.
    qint64 windowRequests() const { return windowRequests_; }

    // Asks for the window over the selected clip (nothing for a clip that cannot be read).
    void requestWindow();
    // The window has opened: it shows the selected clip from now on.
    void appeared();
    void disappeared();
    // The selection changed or its file did: the open window shows it afresh.
    void followSelection();

    void togglePlayback();
    void startPlayback();
    void pausePlayback();
    void beginScrubbing();
    // The editor ends a timeline drag itself (and moves the clock and player).
    void setScrubbing(bool value) { scrubbing_ = value; }
    // Ends a timeline drag: the player lands exactly where the clock was left, even after loose seeks.
    void endScrubbing();
    // Moves the clock and player to a time of the file, held inside the clip; a loose seek while a drag
    // is under way.
    void setPlayhead(double seconds);
    // Pauses the player and steps its playhead by whole frames of the clip's probed rate, landing on a
    // frame's own time, or by seconds; both stay inside the clip.
    void stepFrames(int frames);
    void stepSeconds(double seconds);

    // The in and out points keep a minimum gap; allowPush moves the other point instead of holding the
    // one being set.
    void setInPoint(double seconds, bool allowPush = false);
    void setOutPoint(double seconds, bool allowPush = false);
    // The selected clip's full length again (the editor's "Reset").
    void reset();

signals:
    // The window should open over the selected clip.
    void windowRequested();
    // The selected clip's points were set here; the main preview keeps its playhead inside them.
    void pointsChanged();

private:
    void load();
    QCoro::Task<void> finishLoad(QUuid clipID, QUrl url, quint64 serial);
    void unload();
    // The player's position follows the point just set.
    void movePlayhead(double seconds);
    void handlePlayerTime(double seconds);
    void handlePlaybackEnded();

    ClipPreviewPlayer& player_;
    PreviewClock& clock_;
    Hooks hooks_;
    bool visible_ = false;
    bool scrubbing_ = false;
    qint64 windowRequests_ = 0;
    // Each load counts up; an answer for an older load is dropped.
    quint64 loadSerial_ = 0;
};
