#pragma once

#include "App/FileChooser.h"
#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Engine/FileLock.h"
#include "Grading/GradeDefinition.h"
#include "Grading/WatermarkImage.h"
#include "Models/ClipItem.h"
#include "Models/EncodeSettings.h"
#include "Models/WatermarkOverlay.h"
#include "Models/WatermarkSettings.h"
#include "Player/ClipPreviewPlayer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class ClipList;
class ClipThumbnails;
class ExportController;
class FFmpegService;
class LiveGrade;
class LookController;
class PreviewClock;
class PreviewController;
class PreviewGrader;
class TrimSession;
struct VideoNormalization;

// The one observable state of Loomcut and the orchestration of everything it does. Lives on the main
// thread; every operation returns at once and long work continues in coroutines that resume there. Each
// published field has a change signal that fires when an assignment changes its value.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ClipItem> clips READ clips WRITE setClips NOTIFY clipsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedClipID READ selectedClipID NOTIFY selectedClipIDChanged)
    Q_PROPERTY(std::optional<QImage> sourcePreview READ sourcePreview NOTIFY sourcePreviewChanged)
    Q_PROPERTY(std::optional<QImage> gradedPreview READ gradedPreview NOTIFY gradedPreviewChanged)
    Q_PROPERTY(bool isPreviewing READ isPreviewing NOTIFY isPreviewingChanged)
    Q_PROPERTY(std::optional<QString> statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                   errorMessageChanged)
    Q_PROPERTY(bool isPlayingAll READ isPlayingAll NOTIFY isPlayingAllChanged)
    Q_PROPERTY(bool isProbing READ isProbing NOTIFY isProbingChanged)

public:
    // Working files go to the private per-user folder; converted clips to Videos/Loomcut.
    explicit AppModel(QObject* parent = nullptr);
    // Working files go to the given folder (created when missing); the CLI and the tests choose their own.
    // playerOptions go to both preview players (the tests run them with no audio output).
    AppModel(const QString& workspacePath, QObject* parent, ClipPreviewPlayer::MpvOptions playerOptions = {});
    ~AppModel() override;

    // Published state.
    // The clips, as the list model holds them; views that show rows bind to clipList() itself.
    const QList<ClipItem>& clips() const;
    void setClips(QList<ClipItem> clips);
    ClipList& clipList() const { return *clipList_; }
    std::optional<QUuid> selectedClipID() const { return selectedClipID_; }
    std::optional<QImage> sourcePreview() const { return sourcePreview_; }
    std::optional<QImage> gradedPreview() const { return gradedPreview_; }
    bool isPreviewing() const { return isPreviewing_; }
    std::optional<QString> statusMessage() const { return statusMessage_; }
    std::optional<QString> errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    bool isPlayingAll() const { return isPlayingAll_; }
    bool isProbing() const { return activeProbePasses_ > 0; }
    // ffprobe calls at once, over all passes, for this many usable cores: half of them, two to four. On two
    // cores two keep both busy and more only take time from the row pictures and the preview; on many,
    // four end a drop's probing in half the time of two (measured).
    static int maximumProbes(int cores) { return std::clamp(cores / 2, 2, 4); }

    // Derived values.
    std::optional<ClipItem> selectedClip() const;
    std::optional<int> selectedIndex() const;
    // Why the selected clip can be neither shown nor edited (it could not be read, or its file is gone);
    // empty while it can.
    std::optional<QString> previewProblem() const { return previewProblem_; }
    QString workspace() const { return workspace_; }
    FFmpegService& ffmpeg() const { return *ffmpeg_; }
    PreviewGrader& grader() const { return *grader_; }
    // The small graded pictures of the clip rows; none are taken until a view asks for them.
    ClipThumbnails& thumbnails() const { return *thumbnails_; }

    // The export's proof: the frame shown, rendered by the export's own filters, until anything changes
    // what the export or the preview would show there.
    const std::optional<QImage>& exportProof() const { return exportProof_; }
    bool isCheckingExport() const { return checkingExport_; }
    void checkExport();
    void dropExportProof();
    void setThumbnailsEnabled(bool enabled);
    // Preview ▸ Show Export Colours: the live preview, the stills and the row pictures graded with the
    // export's maths instead of the preview's own. Off at first.
    bool showsExportColours() const { return showsExportColours_; }
    void setShowsExportColours(bool on);
    // The definition the preview's pictures of the clip shown are graded with.
    GradeDefinition::Choice previewGradeChoice() const;

    // The preview objects the views draw and read: the main player with its clock and the grade values
    // the sliders move.
    PreviewController& preview() const { return *preview_; }
    ClipPreviewPlayer& previewPlayer() const { return *previewPlayer_; }
    PreviewClock& clock() const { return *clock_; }
    LiveGrade& liveGrade() const { return *liveGrade_; }
    bool isScrubbing() const { return isScrubbing_; }
    // The In & Out window's player, playhead and the points it sets on the selected clip.
    TrimSession& trim() const { return *trim_; }

    void setFileChooser(FileChooser* chooser) { fileChooser_ = chooser; }

    // Clip list.
    void addURLs(const QList<QUrl>& urls);
    void chooseVideos();
    // The ids are taken by value: callers read them from the list that these calls change.
    void selectClip(QUuid id);
    void removeClip(QUuid id);
    void removeSelected();

    // The look (LUT and watermark); choosing asks the file chooser first.
    LookController& look() const { return *look_; }
    void chooseLUT();

    // The conversion run with its options (output folder, encode settings) and its reports.
    ExportController& exporter() const { return *exporter_; }

    // The clip whose values the live grade holds: the selection's, except after a run walked the selection
    // over the list without reloading them.
    std::optional<ClipItem> liveGradeClip() const;
    // The clip the preview shows, whose position the main clock holds: the selection's, except while a run
    // walks the selection over the list without reloading the preview.
    std::optional<ClipItem> previewClip() const;
    // Off where no one looks at a picture (the command line): selecting a clip then loads nothing into the
    // players and makes no stills, while grades and playheads are kept as usual.
    void setPreviewEnabled(bool enabled) { previewEnabled_ = enabled; }
    // False when no live view can be drawn (no OpenGL): clips that play are then shown as stills too.
    void setLivePreviewAvailable(bool available) { livePreviewAvailable_ = available; }
    // The live view could not put the LUT on the GPU and shows the clip ungraded; the user is told.
    void livePreviewLUTFailed();

    void chooseWatermark();
    double previewVideoAspect() const;

    // Grade editing and stills.
    void commitLiveGrade();
    void pushLiveGradeToPreview();
    void resetAdjustments();
    void applyAdjustmentsToAll();

    // Playback of the selected clip inside its trim window, and play-all.
    void startPlayback();
    void pausePlayback(bool stopPlayAll);
    void startPlayAll();
    // value is seconds from the in point, as the scrubber shows it.
    void updatePreviewTime(double value);
    void beginScrubbing();
    void endScrubbing();

signals:
    // Clips came, went, moved or changed, other than by a progress tick (which the list's rows show).
    void clipsChanged();
    void selectedClipIDChanged();
    void sourcePreviewChanged();
    void gradedPreviewChanged();
    void isPreviewingChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void isPlayingAllChanged();
    void isProbingChanged();
    // The sliders now edit another clip (liveGradeClip()).
    void liveGradeClipChanged();
    // The preview shows another clip (previewClip()).
    void previewClipChanged();
    // One probe pass went over every clip it found.
    void probePassFinished();
    void exportProofChanged();
    void showsExportColoursChanged();
    void previewProblemChanged();

private:
    void setUpWorkspace(const QString& path);

    // Assigns a published field and announces it when the value changed.
    template <typename T, typename Signal> void publish(T& field, T value, Signal signal) {
        if (same(field, value)) {
            return;
        }
        field = std::move(value);
        emit(this->*signal)();
    }
    template <typename T> static bool same(const T& a, const T& b) { return a == b; }
    // Pictures count as changed unless they are the very same picture: comparing their pixels on every
    // slider step would cost more than the redraw it saves.
    static bool same(const std::optional<QImage>& a, const std::optional<QImage>& b) {
        return a.has_value() == b.has_value() && (!a || a->cacheKey() == b->cacheKey());
    }
    void setSelectedClipID(std::optional<QUuid> id);
    // about: the clip the message speaks of; the message goes when that clip leaves the list.
    void setStatusMessage(std::optional<QString> message, std::optional<QUuid> about = std::nullopt);
    void setPreviewProblem(std::optional<QString> problem);
    void setIsPlayingAll(bool value);
    void setSourcePreview(std::optional<QImage> image);
    void setGradedPreview(std::optional<QImage> image);
    void setIsPreviewing(bool value);

    int indexOfClip(const QUuid& id) const;
    // Edits the clip with this id and announces the list; false when no clip has it.
    bool editClip(const QUuid& id, const std::function<void(ClipItem&)>& edit);
    bool editSelectedClip(const std::function<void(ClipItem&)>& edit);

    QCoro::Task<void> probePendingClips();
    QCoro::Task<void> probeQueuedClips();
    // Files of no video type are clips when the probe finds a moving picture; the others join `skipped`,
    // which the status bar then names.
    QCoro::Task<void> admitByProbe(QStringList paths, QStringList skipped);
    std::optional<QList<QUrl>> runChooser(const FileChooserRequest& request);

    // After clips left the list: a status about one of them goes (the run drops them itself).
    void forgetRemovedClips();
    ExportController* makeExporter();

    // Preview half: the still, the live grade, the players and their clocks.
    void loadSelectedPreview();
    // The filters the player runs for a clip's frames (deinterlacing, tone mapping), as the export does.
    QStringList playerFiltersFor(QUuid clipID) const;
    QCoro::Task<void> finishPreviewLoad(QUuid clipID, QUrl url, bool autoplay, quint64 serial);
    void clearPreview();
    // The selected clip's still, graded and not, and what the still grader holds of it.
    void dropStills();
    // Stops the pending still extraction, if any.
    void cancelPreviewTask();
    void scheduleFrameExtract(bool force);
    QCoro::Task<void> runFrameExtract(std::optional<QUuid> clipID, std::optional<QUrl> url, double duration,
                                      double fraction, bool force, CancelTokenPtr task);
    QCoro::Task<void> extractSourceFrame(std::optional<QUuid> clipID, std::optional<QUrl> url,
                                         double duration, double fraction, bool force, CancelTokenPtr task);
    bool installStill(const QString& path);
    void refreshFallbackStill();
    // The live grade follows the clip it belongs to when that clip's committed grade is replaced.
    void followCommittedGrade(const std::optional<ClipItem>& before);
    void persistPlayhead();
    // Stores the main clock's position into the clip it belongs to (the one last loaded).
    void storeLeftPlayhead();
    void handlePlayerTime(double seconds);
    void finishClipForPlayAll();
    void playNextInSequence();
    bool isPreviewPlayable() const;
    // After a probe pass: the selected clip's playhead back into its window, the player or still there.
    void restoreSelectedPlayhead();
    TrimSession* makeTrimSession(const ClipPreviewPlayer::MpvOptions& playerOptions);
    // Keeps the main preview's playhead inside the selected clip's points.
    void applyTrimToMainPreview();

    // Published fields.
    ClipList* clipList_ = nullptr;
    std::optional<QUuid> selectedClipID_;
    std::optional<QImage> sourcePreview_;
    std::optional<QImage> gradedPreview_;
    bool isPreviewing_ = false;
    std::optional<QString> statusMessage_;
    std::optional<QString> errorMessage_;
    std::optional<QString> previewProblem_;
    bool isPlayingAll_ = false;

    // Fixed for the model's life.
    FFmpegService* ffmpeg_ = nullptr;
    std::unique_ptr<PreviewGrader> grader_;
    ClipThumbnails* thumbnails_ = nullptr;
    LookController* look_ = nullptr;
    ExportController* exporter_ = nullptr;
    std::optional<QImage> exportProof_;
    bool checkingExport_ = false;
    quint64 exportProofSerial_ = 0;
    QCoro::Task<void> renderExportProof(quint64 serial);
    bool thumbnailsEnabled_ = false;
    bool showsExportColours_ = false;
    void refreshThumbnails();
    // The preview's players, clocks and grades, and short names for its parts.
    PreviewController* preview_ = nullptr;
    PreviewClock* clock_ = nullptr;
    LiveGrade* liveGrade_ = nullptr;
    ClipPreviewPlayer* previewPlayer_ = nullptr;
    TrimSession* trim_ = nullptr;
    QString workspace_;
    std::unique_ptr<QTemporaryDir> sessionWorkspace_;
    // Held for the model's life: tells other programs that this session's folder is in use.
    std::unique_ptr<FileLock> sessionLock_;

    // Working state.
    // Owned by the model: stopping it ends the ffmpeg making the selected clip's still.
    CancelTokenPtr previewTask_;
    std::optional<QUuid> statusClipID_;
    std::optional<QString> sourceFrameURL_;
    bool isScrubbing_ = false;
    bool playAllAfterLoad_ = false;
    bool consumedPlayAllAdvance_ = false;
    // The clip whose position the main clock shows, and the clip whose values the live grade holds.
    std::optional<QUuid> previewClipID_;
    std::optional<QUuid> liveGradeClipID_;
    // Each load of a player counts up; an answer for an older load is dropped.
    quint64 previewLoadSerial_ = 0;
    bool noAudioOutputReported_ = false;
    int activeProbePasses_ = 0;
    // Clips waiting for a probe in list order, those being probed, and the calls taking from the queue.
    QList<QUuid> probeQueue_;
    QSet<QUuid> probing_;
    int probeWorkers_ = 0;
    FileChooser* fileChooser_ = nullptr;
    bool previewEnabled_ = true;
    bool livePreviewAvailable_ = true;
};
