#include "App/AppModel.h"

#include "App/ClipEditing.h"
#include "App/ExportJobs.h"
#include "App/ExportStaging.h"
#include "App/LUTFiles.h"
#include "Engine/FFmpegService.h"
#include "Grading/CubeLUT.h"
#include "Grading/PreviewGrader.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <variant>
#include <vector>

namespace {

// "Videos (*.mp4 *.MP4 …)": name filters match case-sensitively here, and files come in both cases.
QString nameFilter(const QString& title, const QSet<QString>& extensions) {
    QStringList sorted(extensions.begin(), extensions.end());
    sorted.sort();
    QStringList patterns;
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' ')));
}

QString allFilesFilter() {
    return AppModel::tr("All files (*)");
}

QUrl standardised(const QUrl& url) {
    if (!url.isLocalFile()) {
        return url;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
}

} // namespace

void AppModel::addURLs(const QList<QUrl>& urls) {
    bool appended = false;
    for (const QUrl& raw : urls) {
        if (!raw.isLocalFile()) {
            continue;
        }
        const QUrl url = standardised(raw);
        const QString path = url.toLocalFile();
        if (MediaType::isLUT(path)) {
            setLUT(url);
        } else if (MediaType::isWatermark(path)) {
            setWatermark(url);
        } else if (MediaType::isVideo(path)) {
            const bool known = std::any_of(clips_.cbegin(), clips_.cend(), [&](const ClipItem& clip) {
                return standardised(clip.url).toLocalFile() == path;
            });
            if (!known) {
                clips_.append(ClipItem(url));
                appended = true;
                emit clipsChanged();
            }
        }
    }
    if (appended && !selectedClipID_) {
        setSelectedClipID(clips_.first().id);
    }
    probePendingClips();
    loadSelectedPreview();
    if (trimEditorVisible_) {
        loadTrimPreview();
    }
}

QCoro::Task<void> AppModel::probePendingClips() {
    QPointer<AppModel> self(this);
    ++activeProbePasses_;
    emit isProbingChanged();

    // Clips are addressed by id: the list may be edited while a probe runs.
    for (const ClipItem& clip : clips_) {
        if (!clip.duration && !probeQueue_.contains(clip.id) && !probing_.contains(clip.id)) {
            probeQueue_ << clip.id;
        }
    }
    // Several at a time: one ffprobe after another leaves the cores idle between calls. A pass that finds
    // enough calls running leaves its clips to them.
    std::vector<QCoro::Task<void>> workers;
    const int bound = maximumProbes(ExportJobs::availableCores());
    while (probeWorkers_ < bound && !probeQueue_.isEmpty()) {
        workers.push_back(probeQueuedClips());
    }
    for (QCoro::Task<void>& worker : workers) {
        co_await worker;
        if (!self) {
            co_return;
        }
    }

    const auto selected = selectedClip();
    if (selected && selected->duration) {
        restoreSelectedPlayhead();
    }
    --activeProbePasses_;
    emit isProbingChanged();
    emit probePassFinished();
}

QCoro::Task<void> AppModel::probeQueuedClips() {
    QPointer<AppModel> self(this);
    ++probeWorkers_;
    while (!probeQueue_.isEmpty()) {
        const QUuid id = probeQueue_.takeFirst();
        const int index = indexOfClip(id);
        if (index < 0 || clips_.at(index).duration.has_value()) {
            continue;
        }
        const QString path = clips_.at(index).url.toLocalFile();
        probing_.insert(id);
        FFmpegService* service = ffmpeg_;
        const Result<MediaInfo> result = co_await service->probe(path);
        if (!self) {
            co_return;
        }
        probing_.remove(id);
        editClip(id, [&](ClipItem& clip) { ClipEditing::applyProbe(clip, result); });
    }
    --probeWorkers_;
}

void AppModel::chooseVideos() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.allowsMultiple = true;
    request.message = tr("Select video clips");
    request.nameFilters = {nameFilter(tr("Video clips"), MediaType::videoExtensions()), allFilesFilter()};
    if (const auto urls = runChooser(request)) {
        addURLs(*urls);
    }
}

void AppModel::selectClip(const QUuid& id) {
    setIsPlayingAll(false);
    playAllAfterLoad_ = false;
    consumedPlayAllAdvance_ = false;
    commitLiveGrade();
    setSelectedClipID(id);
    loadSelectedPreview();
    if (trimEditorVisible_) {
        loadTrimPreview();
    }
}

void AppModel::removeSelected() {
    commitLiveGrade();
    const auto index = selectedIndex();
    if (!index) {
        return;
    }
    clips_.removeAt(*index);
    emit clipsChanged();
    dropRemovedClipsFromRun();
    if (clips_.isEmpty()) {
        setSelectedClipID(std::nullopt);
        clearPreview();
    } else {
        setSelectedClipID(clips_.at(std::min<qsizetype>(*index, clips_.size() - 1)).id);
        loadSelectedPreview();
    }
    if (trimEditorVisible_) {
        loadTrimPreview();
    }
}

void AppModel::removeClip(const QUuid& id) {
    clips_.removeIf([&](const ClipItem& clip) { return clip.id == id; });
    emit clipsChanged();
    dropRemovedClipsFromRun();
    if (selectedClipID_ == id) {
        setSelectedClipID(clips_.isEmpty() ? std::nullopt : std::optional<QUuid>(clips_.first().id));
    }
    if (clips_.isEmpty()) {
        clearPreview();
    } else {
        loadSelectedPreview();
    }
    if (trimEditorVisible_) {
        loadTrimPreview();
    }
}

void AppModel::setLUT(const QUrl& url) {
    setLutURL(url);
    stagedLUT_.reset(); // the staged copy belongs to the previous file
    // Until the file is read the preview shows no table rather than the previous file's.
    grader_->setLUT(std::optional<CubeLUT>());
    pushLiveGradeToPreview();
    readChosenLUT(url, ++lutReadSerial_);
}

QCoro::Task<void> AppModel::readChosenLUT(QUrl url, quint64 serial) {
    QPointer<AppModel> self(this);
    FFmpegService& ffmpeg = *ffmpeg_;
    const Result<CubeLUT> table = co_await LUTFiles::read(ffmpeg, url.toLocalFile(), workspace_);
    if (!self || serial != lutReadSerial_) {
        co_return; // the LUT was changed or cleared meanwhile
    }
    if (!table.ok()) {
        refreshThumbnails();
        setErrorMessage(table.error().message());
        emit lutRead();
        co_return;
    }
    grader_->setLUT(table.value());
    refreshThumbnails();
    pushLiveGradeToPreview();
    if (!isPreviewPlayable() && !sourcePreview_) {
        scheduleFrameExtract(false);
    }
    emit lutRead();
}

void AppModel::clearLUT() {
    setLutURL(std::nullopt);
    stagedLUT_.reset();
    ++lutReadSerial_;
    grader_->setLUT(std::optional<CubeLUT>());
    refreshThumbnails();
    pushLiveGradeToPreview();
}

void AppModel::chooseLUT() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.message = tr("Select a LUT (.cube)");
    request.nameFilters = {nameFilter(tr("LUT files"), MediaType::lutExtensions()), allFilesFilter()};
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        setLUT(urls->first());
    }
}

void AppModel::chooseOutputFolder() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::folder;
    request.canCreateDirectories = true;
    request.prompt = tr("Choose");
    request.message = tr("Folder for converted clips");
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        setOutputFolder(urls->first());
    }
}

std::optional<QList<QUrl>> AppModel::runChooser(const FileChooserRequest& request) {
    if (fileChooser_ == nullptr) {
        return std::nullopt;
    }
    QList<QUrl> urls = fileChooser_->choose(request);
    urls.removeIf([](const QUrl& url) { return !url.isLocalFile(); });
    if (urls.isEmpty()) {
        return std::nullopt;
    }
    return urls;
}

QCoro::Task<Result<std::optional<QString>>> AppModel::preparedLUTPath() {
    if (!lutURL_) {
        co_return std::optional<QString>();
    }
    if (stagedLUT_ && QFileInfo::exists(*stagedLUT_)) {
        co_return stagedLUT_;
    }
    // Read again: the file may have changed since it was chosen, and a refused one must not reach a run.
    QPointer<AppModel> self(this);
    const QUrl source = *lutURL_;
    FFmpegService& ffmpeg = *ffmpeg_;
    const Result<QString> staged = co_await ExportStaging::stageLUT(ffmpeg, source.toLocalFile(), workspace_);
    if (!self) {
        co_return FFmpegError::cancelled();
    }
    if (!staged.ok()) {
        co_return staged.error();
    }
    if (lutURL_ == source) {
        stagedLUT_ = staged.value();
    }
    co_return std::optional<QString>(staged.value());
}
