#pragma once

#include "App/FileChooser.h"
#include "App/Published.h"
#include "Engine/FileLock.h"
#include "Models/ClipItem.h"
#include "Player/ClipPreviewPlayer.h"

#include <QList>
#include <QObject>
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
class ExportCheck;
class ExportController;
class FFmpegService;
class LookController;
class PreviewController;
class PreviewGrader;
class TrimSession;

// The one observable state of Loomcut and the orchestration of everything it does. Lives on the main
// thread; every operation returns at once and long work continues in coroutines that resume there. Each
// published field has a change signal that fires when an assignment changes its value.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ClipItem> clips READ clips WRITE setClips NOTIFY clipsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedClipID READ selectedClipID NOTIFY selectedClipIDChanged)
    Q_PROPERTY(std::optional<QString> statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                   errorMessageChanged)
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
    std::optional<QString> statusMessage() const { return statusMessage_; }
    std::optional<QString> errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    bool isProbing() const { return activeProbePasses_ > 0; }
    // ffprobe calls at once, over all passes, for this many usable cores: half of them, two to four. On two
    // cores two keep both busy and more only take time from the row pictures and the preview; on many,
    // four end a drop's probing in half the time of two (measured).
    static int maximumProbes(int cores) { return std::clamp(cores / 2, 2, 4); }

    // Derived values.
    std::optional<ClipItem> selectedClip() const;
    std::optional<int> selectedIndex() const;
    QString workspace() const { return workspace_; }
    FFmpegService& ffmpeg() const { return *ffmpeg_; }
    PreviewGrader& grader() const { return *grader_; }
    // The small graded pictures of the clip rows; none are taken until a view asks for them.
    ClipThumbnails& thumbnails() const { return *thumbnails_; }

    void setThumbnailsEnabled(bool enabled);

    // The main preview of the selected clip: its player, clock, stills, playback and live grade.
    PreviewController& preview() const { return *preview_; }
    // Check Export: the frame shown, rendered by the export's own filters.
    ExportCheck& exportCheck() const { return *exportCheck_; }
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

    void chooseWatermark();

signals:
    // Clips came, went, moved or changed, other than by a progress tick (which the list's rows show).
    void clipsChanged();
    void selectedClipIDChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void isProbingChanged();
    // One probe pass went over every clip it found.
    void probePassFinished();

private:
    void setUpWorkspace(const QString& path);

    // Assigns a published field and announces it when the value changed.
    template <typename T, typename Signal> void publish(T& field, T value, Signal signal) {
        published::assign(this, field, std::move(value), signal);
    }
    void setSelectedClipID(std::optional<QUuid> id);
    // about: the clip the message speaks of; the message goes when that clip leaves the list.
    void setStatusMessage(std::optional<QString> message, std::optional<QUuid> about = std::nullopt);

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

    // The preview, the In & Out window's session and the export check, with what they need of the model.
    PreviewController* makePreview(const ClipPreviewPlayer::MpvOptions& playerOptions);
    TrimSession* makeTrimSession(const ClipPreviewPlayer::MpvOptions& playerOptions);
    ExportCheck* makeExportCheck();

    // Published fields.
    ClipList* clipList_ = nullptr;
    std::optional<QUuid> selectedClipID_;
    std::optional<QString> statusMessage_;
    std::optional<QString> errorMessage_;

    // Fixed for the model's life.
    FFmpegService* ffmpeg_ = nullptr;
    std::unique_ptr<PreviewGrader> grader_;
    ClipThumbnails* thumbnails_ = nullptr;
    LookController* look_ = nullptr;
    ExportController* exporter_ = nullptr;
    bool thumbnailsEnabled_ = false;
    void refreshThumbnails();
    PreviewController* preview_ = nullptr;
    TrimSession* trim_ = nullptr;
    ExportCheck* exportCheck_ = nullptr;
    QString workspace_;
    std::unique_ptr<QTemporaryDir> sessionWorkspace_;
    // Held for the model's life: tells other programs that this session's folder is in use.
    std::unique_ptr<FileLock> sessionLock_;

    // Working state.
    std::optional<QUuid> statusClipID_;
    int activeProbePasses_ = 0;
    // Clips waiting for a probe in list order, those being probed, and the calls taking from the queue.
    QList<QUuid> probeQueue_;
    QSet<QUuid> probing_;
    int probeWorkers_ = 0;
    FileChooser* fileChooser_ = nullptr;
};
