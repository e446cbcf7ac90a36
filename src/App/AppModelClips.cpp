/*
 * Brings clips into the list, reads them with ffprobe and keeps the selection, the preview and the
 * trim session in step as clips come and go. Dropped and chosen files both pass through addURLs,
 * which sorts them into LUTs, watermarks, clips known by their type, and files only a probe can
 * tell. Clips of a known type are listed at once and wait in a shared queue that a bounded number
 * of coroutines empty. The others are listed only after their probe accepts them. Every coroutine
 * may outlive the model, so after each wait it checks a QPointer before touching a member.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"

#include "App/ClipList.h"
#include "App/LookController.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"

#include "Engine/FFmpegService.h"
#include "Export/ClipAdmission.h"
#include "Export/ClipEditing.h"
#include "Export/ExportJobs.h"
#include "Export/ExportStaging.h"
#include "Export/LUTFiles.h"
#include "Grading/CubeLUT.h"
#include "Grading/PreviewGrader.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <variant>
#include <vector>

namespace {

// "Videos (*.mp4 *.MP4 …)": name filters match case-sensitively here, and files come in both cases.
QString nameFilter(const QString& title, const QSet<QString>& extensions) {
    // A set has no fixed order, so the extensions are sorted to give the same filter text each
    // time. For mov and mp4 the patterns read *.mov *.MOV *.mp4 *.MP4.
    QStringList sorted(extensions.begin(), extensions.end());
    sorted.sort();
    QStringList patterns;
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' ')));
}

// Asks for the translation through AppModel because a free function has no tr of its own.
QString allFilesFilter() {
    return AppModel::tr("All files (*)");
}

// Brings a clip's address into the form addURLs compares, so /clips/./a.mp4 and /clips/a.mp4 count
// as one file. Links are not resolved: a link and its target count as two.
QUrl standardised(const QUrl& url) {
    if (!url.isLocalFile()) {
        return url;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
}

} // namespace

// Takes each address through a series of checks in which the first match decides. Refusals are
// gathered rather than shown one by one, so the whole drop ends in a single status line.
void AppModel::addURLs(const QList<QUrl>& urls) {
    bool appended = false;
    QStringList skipped;
    QStringList unnamed; // files of no video type, which only a probe can tell
    for (const QUrl& raw : urls) {
        const std::optional<QString> local = ClipAdmission::localPath(raw);
        if (!local) {
            skipped << tr("%1 is not a local file").arg(raw.toDisplayString());
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(*local));
        const QString path = url.toLocalFile();
        // A pipe or a device, whatever its name, would hold its reader (and then a run) for ever.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            skipped << ClipAdmission::problemBeforeProbe(path);
            continue;
        }
        // A run exports with the look it started with, so the look the window shows must not move away
        // from it: a LUT or watermark arriving now is named and left.
        if (MediaType::isLUT(path)) {
            if (exporter_->isConverting()) {
                skipped << tr("%1 is a LUT, which cannot change while clips convert").arg(info.fileName());
            } else {
                look_->setLUT(url);
            }
            continue;
        }
        if (MediaType::isWatermark(path)) {
            if (exporter_->isConverting()) {
                skipped
                    << tr("%1 is a watermark, which cannot change while clips convert").arg(info.fileName());
            } else {
                look_->setWatermark(url);
            }
            continue;
        }
        // Clips appended earlier in this loop are already in the list, so a file named twice in
        // one drop is also caught here. Duplicates are passed over without a message.
        const bool known = std::any_of(clips().cbegin(), clips().cend(), [&](const ClipItem& clip) {
            return standardised(clip.url).toLocalFile() == path;
        });
        if (known || unnamed.contains(path)) {
            continue;
        }
        if (MediaType::isVideo(path)) {
            clipList_->append(ClipItem(url));
            appended = true;
        } else if (const QString problem = ClipAdmission::problemBeforeProbe(path); !problem.isEmpty()) {
            skipped << problem;
        } else {
            unnamed << path;
        }
    }
    // Runs up to its first wait before returning, so the new clips are already queued when the
    // next lines run. The task is dropped on purpose; the coroutine goes on without it.
    probePendingClips();
    if (!unnamed.isEmpty()) {
        // The refusals so far go along, so that they and those of the probe appear in one line
        // instead of the later replacing the earlier.
        admitByProbe(unnamed, skipped);
    } else if (!skipped.isEmpty()) {
        setStatusMessage(ClipAdmission::skippedLine(skipped));
    }
    if (!appended) {
        // Only a LUT or a watermark: the clip on show goes on playing where it is.
        return;
    }
    if (!selectedClipID_) {
        setSelectedClipID(clips().first().id);
    }
    preview_->showSelection();
    trim_->followSelection();
}

// The lists are taken by value because the coroutine goes on after addURLs has returned. Files are
// probed one after another, apart from the queue, since they have no clip id yet.
QCoro::Task<void> AppModel::admitByProbe(QStringList paths, QStringList skipped) {
    QPointer<AppModel> self(this);
    ++activeProbePasses_;
    emit isProbingChanged();
    for (const QString& path : std::as_const(paths)) {
        FFmpegService* service = ffmpeg_;
        const Result<MediaInfo> probed = co_await service->probe(path);
        if (!self) {
            co_return;
        }
        if (const QString refusal = ClipAdmission::refusal(path, probed); !refusal.isEmpty()) {
            skipped << refusal;
            continue;
        }
        // Checked again because the list may have changed during the wait: a second drop of the
        // same file can have been admitted meanwhile.
        const bool known = std::any_of(clips().cbegin(), clips().cend(), [&](const ClipItem& clip) {
            return standardised(clip.url).toLocalFile() == path;
        });
        if (known) {
            continue;
        }
        ClipItem clip(QUrl::fromLocalFile(path));
        // The result goes in before the clip is appended, so its row never appears without it.
        ClipEditing::applyProbe(clip, probed);
        clipList_->append(clip);
        // The first clip admitted to a window without a selection is shown at once, while the
        // remaining files are still being probed.
        if (!selectedClipID_) {
            setSelectedClipID(clip.id);
            preview_->showSelection();
            trim_->followSelection();
        }
    }
    --activeProbePasses_;
    emit isProbingChanged();
    if (!skipped.isEmpty()) {
        setStatusMessage(ClipAdmission::skippedLine(skipped));
    }
    // A drop with files of no video type runs two passes, this one and probePendingClips, and each
    // sends this signal when it ends.
    emit probePassFinished();
}

QCoro::Task<void> AppModel::probePendingClips() {
    QPointer<AppModel> self(this);
    ++activeProbePasses_;
    emit isProbingChanged();

    // Clips are addressed by id: the list may be edited while a probe runs.
    bool queued = false;
    for (const ClipItem& clip : clips()) {
        // Skipping ids that are queued or being probed keeps overlapping passes from probing a
        // clip twice. A clip that still has no duration is queued again by the next pass.
        if (!clip.duration && !probeQueue_.contains(clip.id) && !probing_.contains(clip.id)) {
            probeQueue_ << clip.id;
            queued = true;
        }
    }
    // Several at a time: one ffprobe after another leaves the cores idle between calls. A pass that finds
    // enough calls running leaves its clips to them.
    std::vector<QCoro::Task<void>> workers;
    const int bound = maximumProbes(ExportJobs::availableCores());
    // Each call raises probeWorkers_ and takes an id before it first waits, which is what ends
    // this loop. With eight cores the bound is 4, so of five new clips four start now and the
    // fifth waits for a free worker.
    while (probeWorkers_ < bound && !probeQueue_.isEmpty()) {
        workers.push_back(probeQueuedClips());
    }
    for (QCoro::Task<void>& worker : workers) {
        // The order of waiting does not matter, as all must end. A pass that started no worker
        // goes straight on, and isProbing stays true through the pass that is still waiting for
        // its own.
        co_await worker;
        if (!self) {
            co_return;
        }
    }

    // A pass that probed nothing (a LUT or a watermark was dropped) leaves a playing clip where it is.
    const auto selected = selectedClip();
    if (queued && selected && selected->duration) {
        preview_->restorePlayhead();
    }
    --activeProbePasses_;
    emit isProbingChanged();
    emit probePassFinished();
}

// One worker: takes ids until the queue is empty, including those that later passes add while it
// runs.
QCoro::Task<void> AppModel::probeQueuedClips() {
    QPointer<AppModel> self(this);
    ++probeWorkers_;
    while (!probeQueue_.isEmpty()) {
        const QUuid id = probeQueue_.takeFirst();
        const int index = indexOfClip(id);
        // The clip may have been removed, or given its duration, while its id was waiting.
        if (index < 0 || clips().at(index).duration.has_value()) {
            continue;
        }
        const QString path = clips().at(index).url.toLocalFile();
        // The id goes from the queue into this set with no wait between, so a new pass always
        // finds it in one of the two.
        probing_.insert(id);
        FFmpegService* service = ffmpeg_;
        const Result<MediaInfo> result = co_await service->probe(path);
        if (!self) {
            co_return;
        }
        probing_.remove(id);
        // Looks the clip up again by its id, since rows may have moved. If it was removed during
        // the probe, the result is dropped and the preview is not told.
        const bool present = editClip(id, [&](ClipItem& clip) {
            ClipEditing::applyProbe(clip, result);
            // An unusable clip is marked in the list at once, not only when a run leaves it out; one that
            // reads again loses the mark.
            if (clip.isUnusable() && clip.status != ClipStatus::converting) {
                clip.status = ClipStatus::failed;
            } else if (!clip.isUnusable() && clip.status == ClipStatus::failed) {
                clip.status = ClipStatus::ready;
            }
        });
        if (present) {
            preview_->followProbe(id);
        }
    }
    // Nothing waits between finding the queue empty and this line, so no clip can be queued in
    // between and left without a worker.
    --probeWorkers_;
}

void AppModel::chooseVideos() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.purpose = FileChooserRequest::Purpose::clips;
    request.allowsMultiple = true;
    request.message = tr("Select video clips");
    request.nameFilters = {nameFilter(tr("Video clips"), MediaType::videoExtensions()), allFilesFilter()};
    if (const auto urls = runChooser(request)) {
        addURLs(*urls);
    }
}

void AppModel::selectClip(QUuid id) {
    // Play-all and the live grade are settled while the old clip is still the selected one; only
    // then does the selection move.
    preview_->endPlayAll();
    preview_->commitLiveGrade();
    setSelectedClipID(id);
    preview_->showSelection();
    trim_->followSelection();
}

void AppModel::removeSelected() {
    preview_->commitLiveGrade();
    const auto index = selectedIndex();
    if (!index) {
        return;
    }
    clipList_->removeAt(*index);
    forgetRemovedClips();
    if (clips().isEmpty()) {
        setSelectedClipID(std::nullopt);
    } else {
        // The same index now holds the clip that followed. After the last of three is removed,
        // index 2 is limited to 1, the new last clip.
        setSelectedClipID(clips().at(std::min<qsizetype>(*index, clips().size() - 1)).id);
    }
    preview_->showSelection();
    trim_->followSelection();
}

void AppModel::removeClip(QUuid id) {
    clipList_->remove(id);
    forgetRemovedClips();
    if (selectedClipID_ == id) {
        // Unlike removeSelected, this goes to the first clip and not to a neighbour. Removing a
        // clip that is not selected leaves the selection alone.
        setSelectedClipID(clips().isEmpty() ? std::nullopt : std::optional<QUuid>(clips().first().id));
    }
    preview_->showSelection();
    trim_->followSelection();
}

void AppModel::chooseLUT() {
    if (exporter_->isConverting()) {
        return;
    }
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.purpose = FileChooserRequest::Purpose::lut;
    request.message = tr("Select a LUT");
    request.nameFilters = {nameFilter(tr("LUT files"), MediaType::lutExtensions()), allFilesFilter()};
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        look_->setLUT(urls->first());
    }
}

// A returned list is never empty and holds only local files. No chooser, a cancelled choice and a
// choice of only remote files all give nullopt.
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
