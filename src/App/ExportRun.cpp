/*
 * Converts the clips of an export plan one after another and, when the plan combines them, joins
 * the parts into one video. start() launches the coroutine run(), which awaits convert() for a
 * clip at a time, then join(), and reports through signals, with finished as the last. Stopping
 * and dropping work by cancelling tokens, and the coroutines wind down when their awaited work
 * returns. Names given out are kept in claimed_, so two outputs of a run do not share one. Each
 * co_await is followed by a check of self, since the run may be deleted during the wait.
 */
#include "App/ExportRun.h"

#include "Engine/FFmpegService.h"
#include "Models/VideoNormalization.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// A name taken by a file, a folder or even a dangling link.
bool isTaken(const QString& path) {
    // exists() follows a link to its target and is false for a dangling one, hence the second
    // test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first of base.mp4, base-2.mp4, base-3.mp4 … that is neither in the folder nor given out already.
QString freeName(const QString& folder, const QString& base, const QString& numberSeparator,
                 const QSet<QString>& claimed) {
    const QDir dir(folder);
    QString candidate = dir.filePath(base + QStringLiteral(".mp4"));
    // Numbering starts at 2: with a_graded.mp4 on disk and a_graded-2.mp4 claimed, the result is
    // a_graded-3.mp4.
    for (int n = 2; isTaken(candidate) || claimed.contains(candidate); ++n) {
        candidate = dir.filePath(base + numberSeparator + QString::number(n) + QStringLiteral(".mp4"));
    }
    return candidate;
}

QString clipOutputPath(const ClipItem& clip, const QString& folder, const QSet<QString>& claimed) {
    // Only the last suffix is cut, so trip.day1.mov becomes trip.day1_graded.mp4.
    const QString base = QFileInfo(clip.url.toLocalFile()).completeBaseName();
    return freeName(folder, base + QStringLiteral("_graded"), QStringLiteral("-"), claimed);
}

QString combinedOutputPath(const QString& folder, const QSet<QString>& claimed) {
    // Colons are not allowed in Windows file names, so a time such as 10:20:30Z is written
    // 10-20-30Z.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    return freeName(folder, QStringLiteral("Loomcut_") + stamp, QStringLiteral("-"), claimed);
}

// The trimmed length if there is one, else the whole clip's, else 0 when neither is known.
double playedLength(const ClipItem& clip) {
    return clip.trimmedDuration().value_or(clip.duration.value_or(0));
}

// Removes a folder when the scope ends, or earlier when asked.
class RemoveFolderOnExit {
public:
    explicit RemoveFolderOnExit(QString path)
        : path_(std::move(path)) {}
    ~RemoveFolderOnExit() { removeNow(); }
    RemoveFolderOnExit(const RemoveFolderOnExit&) = delete;
    RemoveFolderOnExit& operator=(const RemoveFolderOnExit&) = delete;

    void removeNow() {
        // An empty path means nothing to remove. The test matters: QDir takes an empty path for
        // the working directory, which would then be deleted. Clearing the path afterwards makes
        // the destructor's call do nothing.
        if (!path_.isEmpty()) {
            QDir(path_).removeRecursively();
            path_.clear();
        }
    }

private:
    QString path_;
};

} // namespace

QString ExportRun::Summary::statusText() const {
    // A stop outranks the counts, so a stopped run does not mention clips that succeeded or failed
    // before it.
    if (stopped) {
        return tr("Conversion stopped.");
    }
    if (failed > 0) {
        return tr("Finished: %1 succeeded, %2 failed.")
            .arg(QString::number(succeeded), QString::number(failed));
    }
    if (succeeded > 0 && combined) {
        return tr("Done: combined %1 clips into one video.").arg(QString::number(succeeded));
    }
    if (succeeded == 1) {
        return tr("Done: converted 1 clip.");
    }
    if (succeeded > 1) {
        return tr("Done: converted %1 clips.").arg(QString::number(succeeded));
    }
    // Reached without a stop when nothing succeeded or failed, for example when every clip was
    // dropped.
    return tr("Conversion stopped.");
}

ExportRun::ExportRun(ExportPlan plan, FFmpegService& ffmpeg, QObject* parent)
    : QObject(parent)
    , plan_(std::move(plan))
    , ffmpeg_(ffmpeg) {
    // The parts of a join share the first clip's frame: even, as the encoders need, and never empty.
    if (!plan_.clips.isEmpty()) {
        const ClipItem& first = plan_.clips.first();
        const int width = first.width.value_or(1920);
        const int height = first.height.value_or(1080);
        // An odd size loses one pixel, 1081 becoming 1080, and a size of 1 would become 0 but is
        // raised to 2.
        width_ = std::max(width - width % 2, 2);
        height_ = std::max(height - height % 2, 2);
    }
}

ExportRun::~ExportRun() {
    // Ends work still under way; the suspended coroutines then find self null and return without
    // touching members.
    token_->cancel();
}

void ExportRun::start() {
    if (started_) {
        return;
    }
    started_ = true;
    run();
}

void ExportRun::stop() {
    // Only asks for the end: run() still cleans up and emits finished once the awaited work has
    // returned.
    token_->cancel();
}

void ExportRun::dropClip(const QUuid& id) {
    // Remembered even for a clip not yet started, which run() then skips. The clip converting now
    // is cancelled through its own token, so the run goes on with the next one.
    dropped_.insert(id);
    if (current_ == id && currentToken_) {
        currentToken_->cancel();
    }
}

double ExportRun::runFraction(double clipFraction, int index) const {
    // A join counts as one more step. With four clips to combine, the second clip (index 1) half
    // done gives (0.5 + 1) / 5 = 0.3. The minimum of 1 avoids dividing by zero for an empty plan.
    const double total = double(std::max<qsizetype>(plan_.clips.size(), 1) + (plan_.combines() ? 1 : 0));
    return (clipFraction + double(index)) / total;
}

QCoro::Task<void> ExportRun::run() {
    const QPointer<ExportRun> self(this);
    const bool combine = plan_.combines();
    const QString joinFolder =
        combine
            ? QDir(plan_.workspace)
                  .filePath(QStringLiteral("concat-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
            : QString();
    // A dry run leaves the folder: the recorded commands write their parts there.
    RemoveFolderOnExit joinFolderCleanup(plan_.recorder ? QString() : joinFolder);
    if (combine) {
        QDir().mkpath(joinFolder); // a failure shows up as the first part's own error
    }

    Summary summary;
    summary.combined = combine;
    QStringList parts;
    bool ended = false;
    for (int i = 0; i < plan_.clips.size() && !ended; ++i) {
        if (token_->isCancelled()) {
            break;
        }
        if (isDropped(i)) {
            continue;
        }
        emit clipStarted(i);
        const ClipResult result = co_await convert(i, joinFolder, self);
        if (!self) {
            co_return;
        }
        switch (result.outcome) {
        case ClipOutcome::converted:
            ++summary.succeeded;
            break;
        case ClipOutcome::partReady:
            parts << result.output;
            break;
        case ClipOutcome::failed:
            ++summary.failed;
            // One failure ends the run: later clips are not started and no join is made.
            ended = true;
            break;
        case ClipOutcome::stopped:
            ended = true;
            break;
        case ClipOutcome::dropped:
            break;
        }
        emit clipFinished(i, result, runFraction(1, i));
    }

    // Parts can be empty without a failure when all clips were dropped, and then there is nothing
    // to join.
    if (combine && !ended && !token_->isCancelled() && !parts.isEmpty()) {
        emit joinStarted();
        const JoinResult joined = co_await join(parts, self);
        if (!self) {
            co_return;
        }
        if (joined.output) {
            // Finished parts were not counted in the loop, because they are no result until the
            // join is made. Its outcome now counts for all of them: three parts give three
            // succeeded or three failed.
            summary.succeeded = int(parts.size());
        } else if (!joined.stopped) {
            summary.failed = int(parts.size());
        }
        emit joinFinished(joined);
    }
    // The run lets go of its files before it says it has ended.
    joinFolderCleanup.removeNow();
    // Read from the token rather than from the outcomes, so a stop between clips or during the
    // join is counted too.
    summary.stopped = token_->isCancelled();
    emit finished(summary);
}

QCoro::Task<ExportRun::ClipResult> ExportRun::convert(int index, QString joinFolder,
                                                      QPointer<ExportRun> self) {
    const ClipItem& clip = plan_.clips.at(index);
    const QUuid id = clip.id;
    const bool combine = plan_.combines();
    // Parts are numbered by their place in the plan, index 7 giving 007.mp4, so clips with equal
    // names cannot collide in the join folder.
    const QString output = combine ? QDir(joinFolder).filePath(QString::asprintf("%03d.mp4", index))
                                   : clipOutputPath(clip, plan_.folder, claimed_);

    FFmpegService::ConversionRequest request;
    request.input = clip.url.toLocalFile();
    request.output = output;
    request.lutPath = plan_.lutPath;
    request.grade = clip.grade;
    request.settings = plan_.settings;
    request.duration = playedLength(clip);
    request.startTime = clip.effectiveInPoint();
    request.trim = clip.isTrimmed();
    request.width = clip.width.value_or(width_);
    request.height = clip.height.value_or(height_);
    request.hasAudio = clip.hasAudio;
    if (combine) {
        // Parts must match to be joined, so size, frame rate and the audio flag are the same for
        // each. The flag is set when at least one clip has sound and sound is not removed. The
        // rate is the first clip's, 24 if unknown, held within 1 to 120: a 240 fps clip gives 120.
        const bool anyAudio = std::any_of(plan_.clips.cbegin(), plan_.clips.cend(),
                                          [](const ClipItem& c) { return c.hasAudio; });
        const double fps = std::clamp(plan_.clips.first().fps.value_or(24.0), 1.0, 120.0);
        request.normalization =
            VideoNormalization{width_, height_, fps, !plan_.settings.removeAudio && anyAudio};
    }
    request.watermark = plan_.watermark;

    const ClipOutcome success = combine ? ClipOutcome::partReady : ClipOutcome::converted;
    FFmpegService& service = ffmpeg_;
    if (plan_.recorder) {
        const EncoderChoice encoder = co_await service.encoderFor(request.settings.codec);
        if (!self) {
            co_return ClipResult{ClipOutcome::stopped, {}, {}};
        }
        plan_.recorder(FFmpegService::binaryURL(QStringLiteral("ffmpeg")),
                       FFmpegService::conversionArguments(request, encoder), QString());
        // The dry run writes no video here, so only this entry keeps a later clip of the same name
        // from getting the same output path.
        claimed_.insert(output);
        co_return ClipResult{success, output, {}};
    }

    // A file that takes the chosen name while ffmpeg writes keeps it; ours moves on to the next free one.
    request.nameIfTaken = [self, clip](const QString& taken) -> QString {
        if (!self) {
            return {};
        }
        // Claimed first, so that the search below passes over this name even if the other file has
        // gone again.
        self->claimed_.insert(taken);
        return clipOutputPath(clip, self->plan_.folder, self->claimed_);
    };
    const auto onProgress = [self, index](double fraction) {
        if (self) {
            emit self->clipProgress(index, fraction, self->runFraction(fraction, index));
        }
    };
    current_ = id;
    // Each clip gets a token of its own, which lets dropClip() end it without ending the run. The
    // scope below passes a stop of the whole run on to it.
    currentToken_ = makeCancelToken();
    const CancelTokenPtr clipToken = currentToken_;
    const CancelHandlerScope stopWithRun(token_, [clipToken] { clipToken->cancel(); });
    const Result<QString> result = co_await service.convertClip(request, onProgress, clipToken);
    if (!self) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    // Cleared before the outcome is sorted out, so a later dropClip() does not cancel a token
    // whose work is over.
    current_.reset();
    currentToken_.reset();

    if (dropped_.contains(id)) {
        // Whatever it made is not wanted any more; a stop of the whole run still ends it.
        if (result.ok()) {
            QFile::remove(result.value());
        }
        co_return ClipResult{token_->isCancelled() ? ClipOutcome::stopped : ClipOutcome::dropped, {}, {}};
    }
    if (result.ok()) {
        // The path returned is used, not the one planned, as nameIfTaken may have changed it.
        claimed_.insert(result.value());
        co_return ClipResult{success, result.value(), {}};
    }
    // Once the run is stopped, an error of another kind also counts as stopped, so it is not
    // reported as a failure.
    if (result.error().isCancelled() || token_->isCancelled()) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    co_return ClipResult{ClipOutcome::failed, {}, result.error().message()};
}

QCoro::Task<ExportRun::JoinResult> ExportRun::join(QStringList parts, QPointer<ExportRun> self) {
    const QString output = combinedOutputPath(plan_.folder, claimed_);
    double duration = 0;
    for (const ClipItem& clip : plan_.clips) {
        // Dropped clips have no part in the join, so their length would make the expected duration
        // too long: clips of 10, 20 and 5 seconds with the last dropped give 30.
        if (!dropped_.contains(clip.id)) {
            duration += playedLength(clip);
        }
    }
    FFmpegService& service = ffmpeg_;

    if (plan_.recorder) {
        const EncoderChoice encoder = co_await service.encoderFor(plan_.settings.codec);
        if (!self) {
            co_return JoinResult{true, std::nullopt, {}};
        }
        // The list goes where a real join writes it, beside the parts, and the command reads it there.
        const QString listFolder = QFileInfo(parts.first()).absolutePath();
        const QString listName = FFmpegService::uniqueConcatListName();
        const QString listPath = QDir(listFolder).filePath(listName);
        // QSaveFile puts the list in place only on commit, so a failed write leaves no
        // half-written list under that name.
        QSaveFile list(listPath);
        if (!list.open(QIODevice::WriteOnly) ||
            list.write(FFmpegService::concatListText(parts, listFolder).toUtf8()) < 0 || !list.commit()) {
            co_return JoinResult{false, std::nullopt,
                                 tr("Could not write %1: %2").arg(listPath, list.errorString())};
        }
        plan_.recorder(FFmpegService::binaryURL(QStringLiteral("ffmpeg")),
                       FFmpegService::concatArguments(QStringLiteral("./") + listName, output, true,
                                                      plan_.settings, width_, height_, encoder),
                       listFolder);
        claimed_.insert(output);
        co_return JoinResult{false, output, {}};
    }

    const auto onProgress = [self, count = double(plan_.clips.size())](double fraction) {
        if (self) {
            // Carries on where the clips ended: with four clips they reach 4/5 = 0.8, and a join
            // half done gives (0.5 + 4) / 5 = 0.9.
            emit self->joinProgress((fraction + count) / (count + 1));
        }
    };
    const auto nameIfTaken = [self](const QString& taken) -> QString {
        if (!self) {
            return {};
        }
        self->claimed_.insert(taken);
        return combinedOutputPath(self->plan_.folder, self->claimed_);
    };
    // The join takes the run's own token, so stop() ends it, while dropping a clip at this stage
    // does not.
    const Result<QString> result = co_await service.concatenate(
        parts, output, duration, plan_.settings, width_, height_, onProgress, token_, nameIfTaken);
    if (!self) {
        co_return JoinResult{true, std::nullopt, {}};
    }
    if (result.ok()) {
        claimed_.insert(result.value());
        co_return JoinResult{false, result.value(), {}};
    }
    if (result.error().isCancelled() || token_->isCancelled()) {
        co_return JoinResult{true, std::nullopt, {}};
    }
    co_return JoinResult{false, std::nullopt, result.error().message()};
}
