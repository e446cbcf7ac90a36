#include "App/AppModel.h"

#include "Engine/FFmpegService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr int maxNameAttempts = 10000;

// A name taken by a file, a folder or even a dangling link.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Where ffmpeg writes before the result earns its name: hidden, in the same folder so that the final
// rename stays on one file system.
QString temporaryOutputPath(const QString& folder) {
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    return QDir(folder).filePath(QStringLiteral(".loomcut-%1.mp4").arg(id));
}

// Removes a file or folder when the scope ends, unless released.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path, bool isFolder = false)
        : path_(std::move(path))
        , isFolder_(isFolder) {}
    ~RemoveOnExit() { removeNow(); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

    void release() { path_.clear(); }
    void removeNow() {
        if (path_.isEmpty()) {
            return;
        }
        if (isFolder_) {
            QDir(path_).removeRecursively();
        } else {
            QFile::remove(path_);
        }
        path_.clear();
    }

private:
    QString path_;
    bool isFolder_;
};

// Gives a finished file the first free name, never replacing a file: one that appeared under the chosen
// name while ffmpeg ran makes the file take the next name instead. QFile::rename refuses a taken name
// atomically where the file system can (renameat2 with RENAME_NOREPLACE, else a hard link).
Result<QString> moveToFreeName(const QString& from,
                               const std::function<QString(const QSet<QString>&)>& nameFor,
                               QSet<QString>& claimed) {
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString candidate = nameFor(claimed);
        QFile file(from);
        if (file.rename(candidate)) {
            claimed.insert(candidate);
            return candidate;
        }
        if (!isTaken(candidate)) {
            return FFmpegError::conversionFailed(
                QStringLiteral("Could not save %1: %2").arg(candidate, file.errorString()));
        }
        claimed.insert(candidate);
    }
    return FFmpegError::conversionFailed(
        QStringLiteral("Could not find a free name in %1.").arg(QFileInfo(from).absolutePath()));
}

// ffmpeg's errors name the file it was writing; the user knows the name the file was going to get. The
// engine may write under a further working name derived from ours, so match anything carrying our stem.
QString withFinalName(QString message, const QString& temporary, const QString& final) {
    const QFileInfo info(temporary);
    const QString stem = info.completeBaseName().mid(1); // without the leading dot
    const QString folder = QRegularExpression::escape(info.absolutePath() + QLatin1Char('/'));
    const QRegularExpression written(folder + QStringLiteral("[^/]*") + QRegularExpression::escape(stem) +
                                     QStringLiteral("[^/]*?\\.mp4"));
    return message.replace(written, final);
}

double playedLength(const ClipItem& clip) {
    return clip.trimmedDuration().value_or(clip.duration.value_or(0));
}

} // namespace

QString AppModel::uniqueOutputPath(const ClipItem& clip, const QString& folder,
                                   const QSet<QString>& claimed) {
    const QDir dir(folder);
    const QString base = QFileInfo(clip.url.toLocalFile()).completeBaseName();
    QString candidate = dir.filePath(base + QStringLiteral("_graded.mp4"));
    for (int n = 2; isTaken(candidate) || claimed.contains(candidate); ++n) {
        candidate =
            dir.filePath(base + QStringLiteral("_graded-") + QString::number(n) + QStringLiteral(".mp4"));
    }
    return candidate;
}

QString AppModel::uniqueCombinedOutputPath(const QString& folder, const QSet<QString>& claimed) {
    const QDir dir(folder);
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString base = QStringLiteral("Loomcut_") + stamp;
    QString candidate = dir.filePath(base + QStringLiteral(".mp4"));
    for (int n = 2; isTaken(candidate) || claimed.contains(candidate); ++n) {
        candidate = dir.filePath(base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".mp4"));
    }
    return candidate;
}

Result<std::optional<WatermarkOverlay>> AppModel::preparedExportWatermark() {
    if (!watermark_.url) {
        return std::optional<WatermarkOverlay>();
    }
    const Result<WatermarkOverlay> overlay = preparedWatermarkOverlay();
    if (!overlay.ok()) {
        return overlay.error();
    }
    return std::optional<WatermarkOverlay>(overlay.value());
}

void AppModel::startConversion() {
    if (!canConvert() || !outputFolder_) {
        return;
    }
    commitLiveGrade();
    pausePlayback(true);
    pauseTrimPlayback();

    const QString folder = outputFolder_->toLocalFile();
    QDir().mkpath(folder); // a failure shows up as each clip's own error

    setIsConverting(true);
    setConversionFraction(0);
    setErrorMessage(std::nullopt);
    for (ClipItem& clip : clips_) {
        clip.status = ClipStatus::ready;
        clip.progress = 0;
        clip.errorMessage.reset();
    }
    emit clipsChanged();

    if (convertTask_) {
        convertTask_->cancel();
    }
    convertTask_ = makeCancelToken();
    runConversion(folder, convertTask_);
}

QCoro::Task<void> AppModel::runConversion(QString folder, CancelTokenPtr cancel) {
    QPointer<AppModel> self(this);
    FFmpegService* service = ffmpeg_;

    const std::optional<QString> lutPath = preparedLUTPath();
    const auto overlay = preparedExportWatermark();
    if (!overlay.ok()) {
        setIsConverting(false);
        setErrorMessage(overlay.error().message());
        setStatusMessage(QStringLiteral("Could not prepare the watermark."));
        convertTask_.reset();
        emit conversionRunFinished();
        co_return;
    }

    const CommandRecorder recorder = commandRecorder_;
    const bool dryRun = bool(recorder);
    const QString ffmpegPath = FFmpegService::binaryURL(QStringLiteral("ffmpeg"));

    // Clips are addressed by id: a clip removed meanwhile is skipped, its result dropped.
    QList<QUuid> ids;
    for (const ClipItem& clip : clips_) {
        ids << clip.id;
    }
    const qsizetype count = ids.size();
    const bool combine = settings_.concatenateClips && count > 1;
    const QString joinFolder =
        QDir(workspace_)
            .filePath(QStringLiteral("concat-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // A dry run leaves the folder: the recorded commands write their parts there.
    RemoveOnExit joinFolderCleanup(combine && !dryRun ? joinFolder : QString(), true);
    if (combine) {
        QDir().mkpath(joinFolder);
    }

    if (ids.isEmpty()) {
        finishRun(cancel, false);
        co_return;
    }
    const ClipItem& first = clips_.first();
    int width = first.width.value_or(1920);
    int height = first.height.value_or(1080);
    width = std::max(width - width % 2, 2);
    height = std::max(height - height % 2, 2);
    const double fps = std::clamp(first.fps.value_or(24.0), 1.0, 120.0);
    std::optional<VideoNormalization> normalization;
    if (combine) {
        const bool anyAudio =
            std::any_of(clips_.cbegin(), clips_.cend(), [](const ClipItem& c) { return c.hasAudio; });
        normalization = VideoNormalization{width, height, fps, !settings_.removeAudio && anyAudio};
    }
    const double total = double(std::max<qsizetype>(count, 1) + (combine ? 1 : 0));

    QStringList parts;
    QSet<QString> claimed;
    bool stopped = false;
    bool failed = false;

    for (qsizetype i = 0; i < count; ++i) {
        if (cancel->isCancelled()) {
            stopped = true;
            break;
        }
        const QUuid id = ids.at(i);
        if (!editClip(id, [](ClipItem& clip) {
                clip.status = ClipStatus::converting;
                clip.progress = 0;
            })) {
            continue;
        }
        setSelectedClipID(id);
        const ClipItem clip = clips_.at(indexOfClip(id));
        setStatusMessage((combine ? QStringLiteral("Preparing ") : QStringLiteral("Converting ")) +
                         clip.name + QStringLiteral("…"));

        const QString finalPath = combine ? QDir(joinFolder).filePath(QString::asprintf("%03d.mp4", int(i)))
                                          : uniqueOutputPath(clip, folder, claimed);
        const QString writePath = (dryRun || combine) ? finalPath : temporaryOutputPath(folder);
        RemoveOnExit partial(dryRun ? QString() : writePath);

        FFmpegService::ConversionRequest request;
        request.input = clip.url.toLocalFile();
        request.output = writePath;
        request.lutPath = lutPath;
        request.exposure = clip.exposure;
        request.contrast = clip.contrast;
        request.temperature = clip.temperature;
        request.saturation = clip.saturation;
        request.settings = settings_;
        request.duration = playedLength(clip);
        request.startTime = clip.effectiveInPoint();
        request.trim = clip.isTrimmed();
        request.width = clip.width.value_or(width);
        request.height = clip.height.value_or(height);
        request.hasAudio = clip.hasAudio;
        request.normalization = normalization;
        request.watermark = overlay.value();

        Result<void> result;
        if (dryRun) {
            const EncoderChoice encoder = co_await service->encoderFor(request.settings.codec);
            if (!self) {
                co_return;
            }
            recorder(ffmpegPath, FFmpegService::conversionArguments(request, encoder));
            claimed.insert(finalPath);
        } else {
            auto onProgress = [self, cancel, id, i, total](double fraction) {
                if (!self || !self->isCurrentRun(cancel)) {
                    return;
                }
                if (self->editClip(id, [fraction](ClipItem& c) { c.progress = fraction; })) {
                    self->setConversionFraction((fraction + double(i)) / total);
                }
            };
            result = co_await service->convertClip(request, onProgress, cancel);
            if (!self || !isCurrentRun(cancel)) {
                co_return; // a newer run owns the list now
            }
        }

        if (indexOfClip(id) < 0) {
            // Removed while it converted: its result is dropped (the working file with it) and the run goes
            // on with the clips that remain.
            if (cancel->isCancelled() || (!result.ok() && result.error().isCancelled())) {
                stopped = true;
                break;
            }
            continue;
        }

        QString placedPath = finalPath;
        if (result.ok() && !dryRun && !combine) {
            const auto placed = moveToFreeName(
                writePath, [&](const QSet<QString>& taken) { return uniqueOutputPath(clip, folder, taken); },
                claimed);
            if (placed.ok()) {
                placedPath = placed.value();
            } else {
                result = placed.error();
            }
        }
        if (result.ok()) {
            partial.release();
            editClip(id, [&](ClipItem& c) {
                c.status = combine ? ClipStatus::converting : ClipStatus::done;
                c.progress = 1;
                if (!combine) {
                    c.outputURL = QUrl::fromLocalFile(placedPath);
                }
            });
            if (combine) {
                parts << placedPath;
            }
            setConversionFraction(double(i + 1) / total);
            continue;
        }
        if (result.error().isCancelled() || cancel->isCancelled()) {
            editClip(id, [](ClipItem& c) {
                c.status = ClipStatus::ready;
                c.progress = 0;
            });
            stopped = true;
            break;
        }
        // The user knows the name the clip was going to get, not our working name.
        const QString message = combine ? result.error().message()
                                        : withFinalName(result.error().message(), writePath, finalPath);
        editClip(id, [&](ClipItem& c) {
            c.status = ClipStatus::failed;
            c.errorMessage = message;
        });
        setErrorMessage(message);
        failed = true;
        break;
    }

    if (combine && !stopped && !failed && !parts.isEmpty()) {
        setStatusMessage(QStringLiteral("Combining clips…"));
        const QString joinedPath = uniqueCombinedOutputPath(folder, claimed);
        double duration = 0;
        for (const ClipItem& clip : clips_) {
            if (ids.contains(clip.id)) {
                duration += playedLength(clip);
            }
        }
        const EncodeSettings settings = settings_;
        Result<void> result;
        QString placedPath = joinedPath;
        if (dryRun) {
            const EncoderChoice encoder = co_await service->encoderFor(settings.codec);
            if (!self) {
                co_return;
            }
            const QString listPath =
                QDir(folder).filePath(QString::fromLatin1(FFmpegService::concatListName));
            QSaveFile list(listPath);
            if (list.open(QIODevice::WriteOnly) &&
                list.write(FFmpegService::concatListText(parts).toUtf8()) >= 0 && list.commit()) {
                recorder(ffmpegPath, FFmpegService::concatArguments(listPath, joinedPath, true, settings,
                                                                    width, height, encoder));
            } else {
                result = FFmpegError::conversionFailed(
                    QStringLiteral("Could not write %1: %2").arg(listPath, list.errorString()));
            }
        } else {
            const QString writePath = temporaryOutputPath(folder);
            RemoveOnExit partial(writePath);
            const double clipCount = double(count);
            auto onProgress = [self, cancel, clipCount](double fraction) {
                if (self && self->isCurrentRun(cancel)) {
                    self->setConversionFraction((fraction + clipCount) / (clipCount + 1));
                }
            };
            result = co_await service->concatenate(parts, writePath, duration, settings, width, height,
                                                   onProgress, cancel);
            if (!self || !isCurrentRun(cancel)) {
                co_return;
            }
            if (result.ok()) {
                const auto placed = moveToFreeName(
                    writePath,
                    [&](const QSet<QString>& taken) { return uniqueCombinedOutputPath(folder, taken); },
                    claimed);
                if (placed.ok()) {
                    partial.release();
                    placedPath = placed.value();
                } else {
                    result = placed.error();
                }
            }
            if (!result.ok() && !result.error().isCancelled()) {
                result = FFmpegError::conversionFailed(
                    withFinalName(result.error().message(), writePath, joinedPath));
            }
        }

        if (result.ok()) {
            for (ClipItem& clip : clips_) {
                if (ids.contains(clip.id)) {
                    clip.status = ClipStatus::done;
                    clip.progress = 1;
                    clip.outputURL = QUrl::fromLocalFile(placedPath);
                }
            }
            emit clipsChanged();
            setConversionFraction(1);
        } else if (!result.error().isCancelled() && !cancel->isCancelled()) {
            const QString message = result.error().message();
            setErrorMessage(message);
            for (ClipItem& clip : clips_) {
                if (clip.status != ClipStatus::failed) {
                    clip.status = ClipStatus::failed;
                    clip.errorMessage = message;
                }
            }
            emit clipsChanged();
        }
    }

    joinFolderCleanup.removeNow();
    finishRun(cancel, combine);
}

void AppModel::finishRun(const CancelTokenPtr& cancel, bool combined) {
    // Parts converted for a join that never happened are not results: those clips are ready again.
    bool settled = false;
    for (ClipItem& clip : clips_) {
        if (clip.status == ClipStatus::converting) {
            clip.status = ClipStatus::ready;
            clip.progress = 0;
            settled = true;
        }
    }
    if (settled) {
        emit clipsChanged();
    }
    setIsConverting(false);

    const auto succeeded = std::count_if(clips_.cbegin(), clips_.cend(),
                                         [](const ClipItem& c) { return c.status == ClipStatus::done; });
    const auto failedCount = std::count_if(clips_.cbegin(), clips_.cend(),
                                           [](const ClipItem& c) { return c.status == ClipStatus::failed; });
    QString message;
    if (cancel->isCancelled()) {
        message = QStringLiteral("Conversion stopped.");
    } else if (failedCount > 0) {
        message = QStringLiteral("Finished: %1 succeeded, %2 failed.")
                      .arg(QString::number(succeeded), QString::number(failedCount));
    } else if (succeeded > 0 && combined) {
        message = QStringLiteral("Done: combined %1 clips into one video.").arg(QString::number(succeeded));
    } else if (succeeded > 0) {
        message = QStringLiteral("Done: converted %1 clip%2.")
                      .arg(QString::number(succeeded), succeeded == 1 ? QString() : QStringLiteral("s"));
    } else {
        message = QStringLiteral("Conversion stopped.");
    }
    setStatusMessage(message);
    convertTask_.reset();
    emit conversionRunFinished();
}

void AppModel::cancelConversion() {
    if (convertTask_) {
        convertTask_->cancel();
    }
    ffmpeg_->cancel();
    setIsConverting(false);
    setStatusMessage(QStringLiteral("Conversion stopped."));
}

void AppModel::revealOutput() {
    if (!outputFolder_) {
        return;
    }
    const QUrl folder = *outputFolder_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{folder.toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            QDesktopServices::openUrl(folder); // no file manager on the bus: let the desktop open the folder
        }
        finished->deleteLater();
    });
}
