#pragma once

#include "Engine/CancelToken.h"
#include "Grading/CubeLUT.h"
#include "Grading/GradeDefinition.h"
#include "Models/ClipItem.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class FFmpegService;

// A small graded picture of every clip in the list. Each is taken once per clip (after probing, at a tenth
// of its duration or at its in point), the clips waiting at that moment together in one ffmpeg call (a
// small picture costs little more than the tool's start-up), at most two calls at a time and none while
// `held` (the selected clip's still comes first); a committed grade or another LUT re-grades the picture
// taken, with no new call. A clip that cannot be read has none and is marked unreadable: a call that
// fails is made again for each of its clips alone, so that one bad file costs the others nothing.
class ClipThumbnails : public QObject {
    Q_OBJECT

public:
    // The picture's width in pixels (its height follows the clip).
    static constexpr int pictureWidth = 160;
    static constexpr int maximumRunning = 2;
    // Clips in one call at the most, and their pixels: every clip of a call holds its decoder in memory at
    // once (eight 720p clips about 220 MB, eight 4K ones over 3 GB), so large clips go fewer to a call.
    static constexpr int maximumBatch = 8;
    static constexpr qint64 maximumBatchPixels = 8LL * 1280 * 720;

    ClipThumbnails(FFmpegService& ffmpeg, QString folder, QObject* parent = nullptr);
    ~ClipThumbnails() override;

    // Brings the pictures up to date with the list, the LUT and the maths they are graded with: new clips
    // queued, pictures of changed grades re-graded, removed clips dropped.
    void update(const QList<ClipItem>& clips, const std::optional<CubeLUT>& lut,
                GradeDefinition::Maths maths = GradeDefinition::Maths::preview);
    // While held (a still of the selected clip is being made) no new ffmpeg call starts.
    void setHeld(bool held);

    std::optional<QImage> thumbnail(const QUuid& clip) const;
    bool isUnreadable(const QUuid& clip) const;
    int running() const { return running_; }
    // How many ffmpeg calls were made in all, for the tests.
    int calls() const { return calls_; }

    // Where in the clip the picture is taken: its in point when trimmed from the start, else a tenth.
    static double pictureTime(const ClipItem& clip);

signals:
    void thumbnailChanged(const QUuid& clip);

private:
    struct Entry {
        QString path;
        double at = 0;
        QStringList sourceFilters; // to progressive SDR, as the export reads the clip
        qint64 pixels = 0;
        QImage source;
        std::optional<QImage> graded;
        std::optional<Grade> gradedWith;
        GradeDefinition::Choice choice;
        bool unreadable = false;
        bool queued = false;
        bool running = false;
        // Taken in a call of its own, after a call with others failed.
        bool alone = false;
        // Owned by the entry while its picture is taken: cancelling it ends that ffmpeg.
        CancelTokenPtr cancel;
    };

    void startNext();
    QCoro::Task<void> take(QList<QUuid> ids, CancelTokenPtr cancel);
    void regrade(const QUuid& id, Entry& entry);

    FFmpegService& ffmpeg_;
    QString folder_;
    QHash<QUuid, Entry> entries_;
    QList<QUuid> queue_;
    // The LUT the pictures are graded with; its tables are held, so that another LUT is always seen as one.
    std::optional<CubeLUT> lut_;
    QHash<QUuid, Grade> grades_;
    bool held_ = false;
    int running_ = 0;
    int calls_ = 0;
};
