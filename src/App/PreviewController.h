#pragma once

#include "App/PreviewGrade.h"
#include "Player/ClipPreviewPlayer.h"

#include <QObject>

class LiveGrade;
class PreviewClock;

// The preview's moving parts: the main player with its clock, the grade values the sliders move, and the
// grade the live view draws with. The player only plays; the view takes the grade from here. Lives on the
// main thread, as the views that read it do.
class PreviewController : public QObject {
    Q_OBJECT

public:
    // playerOptions go to the player (the tests run it with no audio output).
    explicit PreviewController(QObject* parent = nullptr,
                               const ClipPreviewPlayer::MpvOptions& playerOptions = {});

    ClipPreviewPlayer& player() const { return *player_; }
    PreviewClock& clock() const { return *clock_; }
    LiveGrade& liveGrade() const { return *liveGrade_; }

    // What the live view grades the main player's frames with.
    const PreviewGrade& shownGrade() const { return shownGrade_; }
    void showGrade(PreviewGrade grade);

signals:
    // The live view draws the current frame again with shownGrade().
    void shownGradeChanged();

private:
    ClipPreviewPlayer* player_ = nullptr;
    PreviewClock* clock_ = nullptr;
    LiveGrade* liveGrade_ = nullptr;
    PreviewGrade shownGrade_;
};
