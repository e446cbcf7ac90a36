#include "App/AppModel.h"

#include "App/ClipList.h"
#include "App/ClipThumbnails.h"
#include "App/ExportController.h"
#include "Export/ClipEditing.h"

#include "App/ExportCheck.h"
#include "App/LookController.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Engine/FFmpegService.h"
#include "Grading/PreviewGrader.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private working folder must be ours alone: a folder (not a link) we own that no one else may enter.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 07777) == 0700;
}

constexpr const char* sessionPattern = "session-*";
constexpr const char* sessionLockName = "owner.lock";
// A session folder without its lock file is either being made this very moment or was left by a program
// from before sessions had one; only the latter is this old.
constexpr qint64 unlockedSessionAgeSecs = 10 * 60;

// Removes the session folders inside the private folder whose program is gone.
void removeAbandonedSessions(const QString& parent, const QString& own) {
    const QDir dir(parent);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& session : dir.entryInfoList({QString::fromLatin1(sessionPattern)},
                                                      QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        if (session.absoluteFilePath() == own) {
            continue;
        }
        const QString lock = QDir(session.absoluteFilePath()).filePath(QString::fromLatin1(sessionLockName));
        const bool abandoned = QFileInfo::exists(lock)
                                   ? !FileLock::isHeldByAnyone(lock)
                                   : session.lastModified().secsTo(now) > unlockedSessionAgeSecs;
        if (abandoned) {
            QDir(session.absoluteFilePath()).removeRecursively();
        }
    }
}

} // namespace

AppModel::AppModel(QObject* parent)
    : AppModel(QString(), parent) {}

AppModel::AppModel(const QString& workspacePath, QObject* parent, ClipPreviewPlayer::MpvOptions playerOptions)
    : QObject(parent)
    , ffmpeg_(new FFmpegService(this))
    , grader_(std::make_unique<PreviewGrader>()) {
    clipList_ = new ClipList(this);
    connect(clipList_, &ClipList::clipsEdited, this, &AppModel::clipsChanged);
    setUpWorkspace(workspacePath);
    thumbnails_ = new ClipThumbnails(*ffmpeg_, workspace_, this);
    clipList_->setThumbnails(thumbnails_);
    look_ = new LookController(
        *ffmpeg_, *grader_, workspace_, [this] { return preview_->videoAspect(); }, this);
    preview_ = makePreview(playerOptions);
    trim_ = makeTrimSession(playerOptions);
    connect(look_, &LookController::readingStarted, this,
            [this](const QString& text) { setStatusMessage(text); });
    connect(look_, &LookController::readingEnded, this, [this](const QString& text) {
        if (statusMessage_ == text) {
            setStatusMessage(std::nullopt);
        }
    });
    connect(look_, &LookController::refused, this,
            [this](const QString& message) { setErrorMessage(message); });
    exporter_ = makeExporter();
    exportCheck_ = makeExportCheck();
    connect(look_, &LookController::tableChanged, this, &AppModel::refreshThumbnails);
    connect(this, &AppModel::clipsChanged, this, &AppModel::refreshThumbnails);
    connect(preview_, &PreviewController::showsExportColoursChanged, this, &AppModel::refreshThumbnails);
    // The selected clip's still comes before any row's picture.
    connect(preview_, &PreviewController::isMakingStillChanged, this,
            [this] { thumbnails_->setHeld(preview_->isMakingStill()); });
}

ExportController* AppModel::makeExporter() {
    ExportController::Hooks hooks;
    hooks.prepareRun = [this] {
        preview_->commitLiveGrade();
        preview_->pausePlayback(true);
        trim_->pausePlayback();
    };
    hooks.showStatus = [this](std::optional<QString> message) { setStatusMessage(std::move(message)); };
    hooks.showError = [this](std::optional<QString> message) { setErrorMessage(std::move(message)); };
    hooks.followClip = [this](const ClipItem& clip) {
        setSelectedClipID(clip.id);
        preview_->followRunClip(clip.id);
    };
    // The selection followed the run without reloading the preview, which kept the cores for the encoders;
    // now the preview shows the clip that is selected instead of the one the run began on.
    hooks.runEnded = [this] { preview_->catchUpWithSelection(); };
    hooks.choose = [this](const FileChooserRequest& request) { return runChooser(request); };
    return new ExportController(*clipList_, *look_, *ffmpeg_, workspace_, std::move(hooks), this);
}

AppModel::~AppModel() {
    // Their tools (the still's ffmpeg, the row pictures') stop while the engine that runs them is still
    // there.
    delete exportCheck_;
    exportCheck_ = nullptr;
    delete preview_;
    preview_ = nullptr;
    clipList_->setThumbnails(nullptr);
    delete thumbnails_;
    thumbnails_ = nullptr;
    // Runs still suspended never resume once the engine is gone; their tokens stop the tools first.
    delete exporter_;
    exporter_ = nullptr;
}

void AppModel::setThumbnailsEnabled(bool enabled) {
    thumbnailsEnabled_ = enabled;
    refreshThumbnails();
}

void AppModel::refreshThumbnails() {
    if (thumbnailsEnabled_ && thumbnails_ != nullptr) {
        thumbnails_->update(clips(), grader_->lut(),
                            preview_->showsExportColours() ? GradeDefinition::Maths::exported
                                                           : GradeDefinition::Maths::preview);
    }
}

void AppModel::setUpWorkspace(const QString& path) {
    if (!path.isEmpty()) {
        QDir().mkpath(path);
        workspace_ = QDir(path).absolutePath();
        return;
    }
    const QString candidate = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                  .filePath(QStringLiteral("Loomcut-%1").arg(getuid()));
    const QByteArray encoded = QFile::encodeName(candidate);
    struct stat info {};
    if (lstat(encoded.constData(), &info) != 0) {
        mkdir(encoded.constData(), 0700);
    }
    // Each window has a folder of its own inside it: two programs running at once (or a second window's
    // model) must never stage their LUTs and stills over each other's. Someone else's folder, a link or
    // a folder others can read is never used at all.
    const QString parent = isPrivateFolder(candidate) ? candidate : QDir::tempPath();
    sessionWorkspace_ =
        std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("session-XXXXXX")));
    if (!sessionWorkspace_->isValid()) {
        sessionWorkspace_ = std::make_unique<QTemporaryDir>();
    }
    workspace_ = sessionWorkspace_->path();
    sessionLock_ =
        std::make_unique<FileLock>(QDir(workspace_).filePath(QString::fromLatin1(sessionLockName)));
    if (parent == candidate) {
        // Sessions of programs that were killed or crashed would stay for ever otherwise.
        removeAbandonedSessions(parent, QDir(workspace_).absolutePath());
    }
}

const QList<ClipItem>& AppModel::clips() const {
    return clipList_->clips();
}

void AppModel::setClips(QList<ClipItem> clips) {
    const std::optional<ClipItem> graded = preview_->liveGradeClip();
    clipList_->setClips(std::move(clips));
    forgetRemovedClips();
    preview_->followCommittedGrade(graded);
}

void AppModel::forgetRemovedClips() {
    if (statusClipID_ && indexOfClip(*statusClipID_) < 0) {
        setStatusMessage(std::nullopt);
    }
}

void AppModel::setErrorMessage(std::optional<QString> message) {
    publish(errorMessage_, std::move(message), &AppModel::errorMessageChanged);
}

void AppModel::setSelectedClipID(std::optional<QUuid> id) {
    publish(selectedClipID_, id, &AppModel::selectedClipIDChanged);
}

void AppModel::setStatusMessage(std::optional<QString> message, std::optional<QUuid> about) {
    statusClipID_ = message ? about : std::nullopt;
    publish(statusMessage_, std::move(message), &AppModel::statusMessageChanged);
}

int AppModel::indexOfClip(const QUuid& id) const {
    return clipList_->rowOf(id);
}

bool AppModel::editClip(const QUuid& id, const std::function<void(ClipItem&)>& edit) {
    const int index = indexOfClip(id);
    if (index < 0) {
        return false;
    }
    return clipList_->edit(id, [&](ClipItem& clip) {
        const ClipItem before = clip;
        edit(clip);
        ClipEditing::clearCheckIfChanged(before, clip);
    });
}

bool AppModel::editSelectedClip(const std::function<void(ClipItem&)>& edit) {
    return selectedClipID_ && editClip(*selectedClipID_, edit);
}

std::optional<ClipItem> AppModel::selectedClip() const {
    const auto index = selectedIndex();
    if (!index) {
        return std::nullopt;
    }
    return clips().at(*index);
}

std::optional<int> AppModel::selectedIndex() const {
    if (!selectedClipID_) {
        return std::nullopt;
    }
    const int index = indexOfClip(*selectedClipID_);
    if (index < 0) {
        return std::nullopt;
    }
    return index;
}
