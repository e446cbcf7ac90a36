#pragma once

#include "App/PreviewGrade.h"
#include "App/Published.h"
#include "Engine/CancelToken.h"
#include "Grading/GradeDefinition.h"
#include "Models/ClipItem.h"
#include "Player/ClipPreviewPlayer.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ClipList;
class FFmpegService;
class LiveGrade;
class LookController;
class PreviewClock;
class PreviewGrader;

// The main preview of the selected clip: live in its player while it plays, otherwise a still that ffmpeg
// extracts and the still grader grades; its playback inside the clip's in-to-out window, scrubbing, the
// playhead each clip remembers and play-all over the list; the grade values the sliders move and the grade
// the live view draws with. Lives on the main thread, as the views that read it do.
class PreviewController : public QObject {
    Q_OBJECT

public:
    // What the preview works on, owned by the model for the preview's whole life.
    struct Parts {
        ClipList& clips;
        LookController& look;
        PreviewGrader& grader;
        FFmpegService& ffmpeg;
        // Where the stills are written.
        QString workspace;
    };
    // What the preview needs of the rest of the model, which owns the selection and the run.
    struct Hooks {
        std::function<std::optional<QUuid>()> selectedClipID;
        // Moves the selection to the clip without loading anything here (play-all walks the list so).
        std::function<void(QUuid)> select;
        std::function<bool()> isConverting;
        // Edits a clip as the model edits it (its check goes when the edit changes what it exports); false
        // when no clip has the id.
        std::function<bool(const QUuid&, const std::function<void(ClipItem&)>&)> editClip;
        // Pauses the In & Out window's player: one player plays at a time.
        std::function<void()> pauseOtherPlayer;
        // about: the clip the status speaks of; the status goes when that clip leaves the list.
        std::function<void(const QString& text, std::optional<QUuid> about)> showStatus;
        std::function<void(const QString& text)> showError;
    };

    // playerOptions go to the player (the tests run it with no audio output).
    PreviewController(Parts parts, Hooks hooks, QObject* parent = nullptr,
                      const ClipPreviewPlayer::MpvOptions& playerOptions = {});
    ~PreviewController() override;

    ClipPreviewPlayer& player() const { return *player_; }
    PreviewClock& clock() const { return *clock_; }
    LiveGrade& liveGrade() const { return *liveGrade_; }
    // What the live view grades the main player's frames with.
    const PreviewGrade& shownGrade() const { return shownGrade_; }

    // The still of the clip shown, as extracted and as graded; absent while there is none.
    std::optional<QImage> sourceStill() const { return sourceStill_; }
    std::optional<QImage> gradedStill() const { return gradedStill_; }
    // A still is being extracted.
    bool isMakingStill() const { return makingStill_; }
    // Why the selected clip can be neither shown nor edited (it could not be read, or its file is gone);
    // empty while it can.
    std::optional<QString> problem() const { return problem_; }
    // The clip shown, whose position the clock holds: the selection's, except while a run walks the
    // selection over the list without reloading the preview.
    std::optional<ClipItem> shownClip() const;
    // The clip whose values the live grade holds: the selection's, except after a run walked the selection
    // over the list without reloading them.
    std::optional<ClipItem> liveGradeClip() const;
    // The shape of the picture on show (16:9 while nothing says otherwise).
    double videoAspect() const;

    // Playback of the selected clip inside its in-to-out window.
    void startPlayback();
    // stopPlayAll also ends play-all; without it a sequence goes on with its next clip.
    void pausePlayback(bool stopPlayAll);
    // Pauses when playing (ending play-all), plays otherwise.
    void togglePlayback();
    // Plays every clip in list order from the first.
    void startPlayAll();
    bool isPlayingAll() const { return playingAll_; }
    // Ends play-all without touching the player (the selection is about to move on).
    void endPlayAll();
    // value is seconds from the in point, as the scrubber shows it.
    void setPosition(double value);
    // A drag of the scrubber (the clock says so while it lasts).
    void beginScrubbing();
    void endScrubbing();

    // The slider values go into the clip they belong to; those of a clip no longer shown go nowhere else.
    void commitLiveGrade();
    // The live view and the still draw with the slider values as they are now.
    void showLiveGrade();
    void resetAdjustments();
    void applyAdjustmentsToAll();

    // Preview ▸ Show Export Colours: the live view and the stills graded with the export's maths instead of
    // the preview's own. Off at first.
    bool showsExportColours() const { return showsExportColours_; }
    void setShowsExportColours(bool on);
    // The definition the pictures of the clip shown are graded with.
    GradeDefinition::Choice gradeChoice() const;

    // Off where no one looks at a picture (the command line): selecting a clip then loads nothing into the
    // player and makes no stills, while grades and playheads are kept as usual.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // False when no live view can be drawn (no OpenGL): clips that play are then shown as stills too.
    void setLiveViewAvailable(bool available) { liveViewAvailable_ = available; }
    // The live view could not put the LUT on the GPU and shows the clip ungraded; the user is told.
    void liveViewLUTFailed();

    // What the model tells the preview.
    // Shows the selected clip afresh (or nothing without a selection), from its remembered playhead.
    void showSelection();
    // After a run walked the selection without reloading: shows the selection if it is another clip.
    void catchUpWithSelection();
    // A run started on this clip: the sliders show its values, while the preview keeps what it shows.
    void followRunClip(const QUuid& id);
    // The clip was probed again: the preview shows why it cannot be read, or loads it now that it reads.
    void followProbe(const QUuid& id);
    // After a probe pass: the selected clip's playhead back into its window, the player or still there.
    void restorePlayhead();
    // The list was replaced; before is the live grade's clip as it was. A new committed grade replaces
    // the values on the sliders, a plain reorder keeps values still being dragged.
    void followCommittedGrade(const std::optional<ClipItem>& before);
    // The selected clip's points moved: the playhead stays inside them.
    void keepPlayheadInsidePoints();

signals:
    // The live view draws the current frame again with shownGrade().
    void shownGradeChanged();
    void sourceStillChanged();
    void gradedStillChanged();
    void isMakingStillChanged();
    void problemChanged();
    // The preview shows another clip (shownClip()).
    void shownClipChanged();
    // The sliders now edit another clip (liveGradeClip()).
    void liveGradeClipChanged();
    void isPlayingAllChanged();
    void showsExportColoursChanged();

private:
    // Assigns a published field and announces it when the value changed.
    template <typename T, typename Signal> void publish(T& field, T value, Signal signal) {
        published::assign(this, field, std::move(value), signal);
    }

    std::optional<ClipItem> selectedClip() const;
    std::optional<ClipItem> clipWithID(const std::optional<QUuid>& id) const;
    void setProblem(std::optional<QString> problem);
    void setMakingStill(bool value);
    void setPlayingAll(bool value);
    void showGrade();

    // Loading (PreviewController.cpp).
    QCoro::Task<void> finishLoad(QUuid clipID, QUrl url, bool autoplay, quint64 serial);
    void clear();

    // Stills (PreviewStills.cpp).
    // The still, graded and not, and what the still grader holds of it.
    void dropStills();
    // Stops the pending still extraction, if any.
    void cancelStillTask();
    void scheduleFrameExtract(bool force);
    QCoro::Task<void> runFrameExtract(std::optional<QUuid> clipID, std::optional<QUrl> url, double duration,
                                      double fraction, bool force, CancelTokenPtr task);
    QCoro::Task<void> extractSourceFrame(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                         double duration, double fraction, bool force, CancelTokenPtr task);
    bool installStill(const QString& path);
    void refreshGradedStill();
    // The LUT's table changed: the pictures draw with it, and a clip shown as a still gets one.
    void followLUTTable();

    // Playback (PreviewPlayback.cpp).
    // Stores the clock's position into the selected clip.
    void persistPlayhead();
    // Stores the clock's position into the clip it belongs to (the one last loaded).
    void storeLeftPlayhead();
    void handlePlayerTime(double seconds);
    void finishClipForPlayAll();
    void playNextInSequence();
    // A clip that played to its end keeps its playhead at its out point.
    void holdAtOutPoint();
    // The player or the still follows the clock after a move.
    void showClockPosition();

    Parts parts_;
    Hooks hooks_;
    ClipPreviewPlayer* player_ = nullptr;
    PreviewClock* clock_ = nullptr;
    LiveGrade* liveGrade_ = nullptr;
    PreviewGrade shownGrade_;

    std::optional<QImage> sourceStill_;
    std::optional<QImage> gradedStill_;
    bool makingStill_ = false;
    std::optional<QString> problem_;
    // Owned here: stopping it ends the ffmpeg making the still.
    CancelTokenPtr stillTask_;
    bool showsExportColours_ = false;
    bool enabled_ = true;
    bool liveViewAvailable_ = true;
    bool noAudioOutputReported_ = false;

    bool playingAll_ = false;
    bool playAllAfterLoad_ = false;
    bool consumedPlayAllAdvance_ = false;
    // The clip whose position the clock shows, and the clip whose values the live grade holds.
    std::optional<QUuid> shownClipID_;
    std::optional<QUuid> liveGradeClipID_;
    // Each load of the player counts up; an answer for an older load is dropped.
    quint64 loadSerial_ = 0;
};
