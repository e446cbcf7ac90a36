/*
 * Keeps one small picture per clip, taken by ffmpeg into a temporary PNG and graded in memory.
 * update matches the entries to the list and queues what needs a new picture, startNext turns the
 * queue into calls, and take waits for a call, stores its pictures and starts the next. The cancel
 * token in an entry is shared by its whole call and also tells take whether the entry still
 * belongs to that call. The untouched source is kept beside the graded picture, so a new grade
 * needs no new call.
 */
#include "App/ClipThumbnails.h"

#include "App/ExportColours.h"
#include "Export/ClipEditing.h"

#include "Engine/FFmpegService.h"
#include "Engine/Stills.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>

ClipThumbnails::ClipThumbnails(FFmpegService& ffmpeg, QString folder, QObject* parent)
    : QObject(parent)
    , ffmpeg_(ffmpeg)
    , folder_(std::move(folder)) {}

ClipThumbnails::~ClipThumbnails() {
    for (Entry& entry : entries_) {
        if (entry.cancel) {
            entry.cancel->cancel();
        }
    }
}

// An in point above 0 wins. Otherwise a 60 s clip gives 6 s, while one of 0.4 s or less, or with
// no known duration, gives 0.
double ClipThumbnails::pictureTime(const ClipItem& clip) {
    const double duration = clip.duration.value_or(0);
    if (clip.inPoint > 0) {
        return clip.inPoint;
    }
    // Clear of the very end, which some clips cannot seek to.
    return duration <= 0.4 ? 0.0 : std::min(duration / 10, duration - 0.04);
}

void ClipThumbnails::update(const QList<ClipItem>& clips, const std::optional<CubeLUT>& lut,
                            GradeDefinition::Maths maths) {
    // Tables are compared by address, not by content, which is quick but counts an equal LUT
    // stored elsewhere as a new one. This has to run before lut_ is replaced below.
    const bool lutChanged =
        lut.has_value() != lut_.has_value() ||
        (lut && (lut->size != lut_->size || lut->data.constData() != lut_->data.constData()));
    lut_ = lut;
    QHash<QUuid, Entry> kept;
    grades_.clear();
    for (const ClipItem& clip : clips) {
        grades_.insert(clip.id, clip.grade);
        // Clips still in the list are taken out one by one, so whatever is left in entries_ after
        // the loop belongs to removed clips.
        Entry entry = entries_.take(clip.id);
        const GradeDefinition::Choice choice = gradeChoiceFor(clip, maths);
        const bool choiceChanged = entry.choice != choice;
        entry.choice = choice;
        const QString path = clip.url.toLocalFile();
        if (!clip.duration) {
            // Not probed yet, or unreadable: nothing to take.
            entry.unreadable = clip.errorMessage.has_value();
            const bool changed = entry.unreadable && !entry.source.isNull();
            entry.source = QImage();
            entry.graded.reset();
            kept.insert(clip.id, std::move(entry));
            if (changed) {
                emit thumbnailChanged(clip.id);
            }
            continue;
        }
        const double at = pictureTime(clip);
        entry.pixels = qint64(clip.width.value_or(1280)) * clip.height.value_or(720);
        // A new entry has an empty path and so is queued here as well. A moved picture time counts
        // only once there is a picture, and only beyond 0.02 s: from 6.00 to 6.01 nothing is taken
        // again.
        const bool retake = entry.path != path || (!entry.source.isNull() && std::abs(entry.at - at) > 0.02);
        if ((entry.source.isNull() && !entry.unreadable && !entry.running && !entry.queued) || retake) {
            // Cancelling ends the call for the other clips in it too; take queues those again.
            // Resetting the token here makes take pass over this entry, whose new request is
            // already in the queue.
            if (entry.cancel) {
                entry.cancel->cancel();
                entry.cancel.reset();
            }
            entry.path = path;
            entry.at = at;
            entry.sourceFilters = ClipEditing::sourceFilters(clip);
            entry.unreadable = false;
            entry.running = false;
            entry.alone = false;
            entry.queued = true;
            queue_.removeAll(clip.id);
            queue_.append(clip.id);
        } else if (!entry.source.isNull() &&
                   (lutChanged || choiceChanged || entry.gradedWith != clip.grade)) {
            // The entry goes into its final place first, since regrade writes to it by reference;
            // the grade it reads was put into grades_ at the top of the loop.
            kept.insert(clip.id, std::move(entry));
            regrade(clip.id, kept[clip.id]);
            continue;
        }
        kept.insert(clip.id, std::move(entry));
    }
    for (Entry& gone : entries_) {
        if (gone.cancel) {
            gone.cancel->cancel();
        }
    }
    entries_ = std::move(kept);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [this](const QUuid& id) { return !entries_.contains(id); }),
                 queue_.end());
    startNext();
}

void ClipThumbnails::setHeld(bool held) {
    held_ = held;
    startNext();
}

std::optional<QImage> ClipThumbnails::thumbnail(const QUuid& clip) const {
    const auto found = entries_.constFind(clip);
    if (found == entries_.constEnd() || found->source.isNull()) {
        return std::nullopt;
    }
    return found->graded ? *found->graded : found->source;
}

bool ClipThumbnails::isUnreadable(const QUuid& clip) const {
    const auto found = entries_.constFind(clip);
    return found != entries_.constEnd() && found->unreadable;
}

void ClipThumbnails::regrade(const QUuid& id, Entry& entry) {
    const Grade grade = grades_.value(id);
    // Noted for a neutral grade too, or update would see a difference and regrade on every pass.
    // With a neutral grade and no LUT, thumbnail falls back to the source.
    entry.gradedWith = grade;
    if (grade.isNeutralForPreview() && !lut_) {
        entry.graded.reset();
    } else {
        entry.graded = GradePipeline::apply(FloatImage::fromQImage(entry.source), grade,
                                            lut_ ? &*lut_ : nullptr, 1, entry.choice)
                           .toQImage();
    }
    emit thumbnailChanged(id);
}

void ClipThumbnails::startNext() {
    while (!held_ && running_ < maximumRunning && !queue_.isEmpty()) {
        // The clips waiting now, in list order, go together, except one that failed beside others.
        QList<QUuid> batch;
        qint64 pixels = 0;
        while (!queue_.isEmpty() && batch.size() < maximumBatch) {
            const auto found = entries_.find(queue_.first());
            if (found == entries_.end() || !found->queued) {
                queue_.removeFirst();
                continue;
            }
            // The first clip is accepted whatever its size, or a large one would block the queue.
            // The limit is 7,372,800 pixels: a 3840x2160 clip has 8,294,400 and goes by itself,
            // while 1920x1080 clips go three to a call.
            if (!batch.isEmpty() && (found->alone || pixels + found->pixels > maximumBatchPixels)) {
                break;
            }
            pixels += found->pixels;
            batch << queue_.takeFirst();
            if (found->alone) {
                break;
            }
        }
        if (batch.isEmpty()) {
            break;
        }
        const CancelTokenPtr cancel = makeCancelToken();
        for (const QUuid& id : batch) {
            Entry& entry = entries_[id];
            entry.queued = false;
            entry.running = true;
            entry.cancel = cancel;
        }
        // Counted before take is called, because a QCoro task runs at once up to its first wait.
        ++running_;
        ++calls_;
        take(batch, cancel);
    }
}

QCoro::Task<void> ClipThumbnails::take(QList<QUuid> ids, CancelTokenPtr cancel) {
    const QPointer<ClipThumbnails> self(this);
    QList<stills::FrameRequest> frames;
    for (const QUuid& id : ids) {
        const Entry& entry = entries_[id];
        frames.append(
            {entry.path, entry.at,
             QDir(folder_).filePath(id.toString(QUuid::WithoutBraces) + QStringLiteral("-thumbnail.png")),
             entry.sourceFilters});
    }
    FFmpegService* service = &ffmpeg_;
    Result<void> result;
    if (frames.size() == 1) {
        result = co_await service->extractFrame(frames.first().from, frames.first().at, frames.first().output,
                                                pictureWidth, cancel, frames.first().sourceFilters);
    } else {
        result = co_await service->extractFrames(frames, pictureWidth, cancel);
    }
    QList<QImage> pictures;
    // Files are read and deleted before the check on self, so none stay behind when the object has
    // gone during the call.
    for (const stills::FrameRequest& frame : frames) {
        QImage picture;
        if (result.ok()) {
            picture.load(frame.output);
        }
        QFile::remove(frame.output);
        pictures << picture;
    }
    if (!self) {
        co_return;
    }
    --running_;
    QList<QUuid> again;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        auto found = entries_.find(ids.at(i));
        if (found == entries_.end() || found->cancel != cancel) {
            continue; // removed, or to be taken again anyway
        }
        found->running = false;
        found->cancel.reset();
        // A clip of the call was dropped, which stopped it; or the call failed for one of several clips.
        if (cancel->isCancelled() || (!result.ok() && ids.size() > 1)) {
            // A cancelled call says nothing about its clips, so they may share a call again. One
            // that failed without being cancelled marks each of its clips to go alone, which shows
            // which of them is bad.
            found->queued = true;
            found->alone = found->alone || !cancel->isCancelled();
            again << ids.at(i);
            continue;
        }
        found->source = pictures.at(i);
        // A picture that did not load marks the clip, which keeps update from queuing the same
        // file over and over.
        found->unreadable = pictures.at(i).isNull();
        if (found->unreadable) {
            found->graded.reset();
            emit thumbnailChanged(ids.at(i));
        } else {
            regrade(ids.at(i), *found);
        }
    }
    queue_ = again + queue_;
    startNext();
}
