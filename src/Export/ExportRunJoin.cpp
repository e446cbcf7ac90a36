/*
 * Joins the finished parts into one video as a coroutine. It first settles the output path, the
 * played length, the audio track count and the creation date; then it either hands the ffmpeg
 * command to a recorder or has the service run the join. The run can be deleted while a call is
 * awaited, so self is checked after each co_await before a member is touched. The result is one of
 * three: cancelled, a path, or an error message. Names taken along the way gather in claimed_.
 */
#include "Engine/Concat.h"
#include "Engine/FFmpegService.h"
#include "Engine/ToolRunner.h"
#include "Export/ExportFiles.h"
#include "Export/ExportRun.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

// The join: the parts, in list order, into one video named and dated after the first clip.

using namespace ExportFiles;

QCoro::Task<ExportRun::JoinResult> ExportRun::join(QStringList parts, QPointer<ExportRun> self) {
    const QString output = combinedOutputPath(plan_.folder, claimed_);
    double duration = 0;
    // Dropped clips add nothing: played lengths of 10, 20 and 30 s with the second clip dropped
    // give 40.
    for (const ClipItem& clip : plan_.clips) {
        if (!dropped_.contains(clip.id)) {
            duration += playedLength(clip);
        }
    }
    const int audioTracks = int(std::max<qsizetype>(joinedAudioTracks(plan_.clips).size(), 1));
    FFmpegService& service = ffmpeg_;
    // The joined video is dated as its first clip.
    const auto first = std::find_if(plan_.clips.cbegin(), plan_.clips.cend(),
                                    [this](const ClipItem& c) { return !dropped_.contains(c.id); });
    // Stays empty when every clip was dropped or the URL is not a local file; no date is then
    // looked up or carried over.
    const QString firstSource = first != plan_.clips.cend() ? first->url.toLocalFile() : QString();
    QString created;
    if (!firstSource.isEmpty()) {
        created = co_await service.creationTime(firstSource, token_);
        if (!self) {
            co_return JoinResult{true, std::nullopt, {}};
        }
    }

    if (plan_.recorder) {
        const EncoderChoice encoder = co_await service.encoderFor(plan_.settings.codec);
        if (!self) {
            co_return JoinResult{true, std::nullopt, {}};
        }
        // The list goes where a real join writes it, beside the parts, and the command reads it there.
        const QString listFolder = QFileInfo(parts.first()).absolutePath();
        const QString listName = concat::uniqueConcatListName();
        const QString listPath = QDir(listFolder).filePath(listName);
        QSaveFile list(listPath);
        // QSaveFile puts the list in place at commit, so a failed open or write leaves no
        // half-written list there.
        if (!list.open(QIODevice::WriteOnly) ||
            list.write(concat::concatListText(parts, listFolder).toUtf8()) < 0 || !list.commit()) {
            co_return JoinResult{false, std::nullopt,
                                 tr("Could not write %1: %2").arg(listPath, list.errorString())};
        }
        // The list is named relative to listFolder, so the recorded command finds it when run from
        // that folder.
        plan_.recorder(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                       concat::concatArguments(QStringLiteral("./") + listName, output, true, plan_.settings,
                                               width_, height_, encoder, created, audioTracks),
                       listFolder);
        claimed_.insert(output);
        co_return JoinResult{false, output, {}};
    }

    // The join counts as one step after all the clips: with 4 clips the total starts at 0.8,
    // stands at 0.9 halfway and ends at 1.
    const auto onProgress = [self, count = double(plan_.clips.size())](double fraction) {
        if (self) {
            self->estimate_.setProgress(0, fraction, self->now());
            emit self->joinProgress((fraction + count) / (count + 1));
        }
    };
    const auto nameIfTaken = [self](const QString& taken) -> QString {
        if (!self) {
            return {};
        }
        // The taken name must be claimed first, so that the next path is chosen with it among the
        // names to avoid.
        self->claimed_.insert(taken);
        return combinedOutputPath(self->plan_.folder, self->claimed_);
    };
    const Result<QString> result =
        co_await service.concatenate(parts, output, duration, plan_.settings, width_, height_, onProgress,
                                     token_, nameIfTaken, created, audioTracks);
    if (!self) {
        co_return JoinResult{true, std::nullopt, {}};
    }
    if (result.ok()) {
        // The path comes from the result, not from output, because nameIfTaken may have supplied
        // another name.
        claimed_.insert(result.value());
        if (!firstSource.isEmpty()) {
            keepSourceDate(firstSource, result.value());
        }
        co_return JoinResult{false, result.value(), {}};
    }
    // Success is tested first, so a join that finished stands even if cancelled late; any other
    // error under a cancelled token counts as a cancellation and carries no message.
    if (result.error().isCancelled() || token_->isCancelled()) {
        co_return JoinResult{true, std::nullopt, {}};
    }
    co_return JoinResult{false, std::nullopt, result.error().message()};
}
