#include "AppModelTestSupport.h"

#include "App/ClipThumbnails.h"
#include "App/LiveGrade.h"
#include "App/PreviewController.h"
#include "Engine/FFmpegService.h"
#include "Export/ClipEditing.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

using testsupport::waitUntil;

namespace {

int meanGrey(const QImage& image) {
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qGray(image.pixel(x, y));
        }
    }
    return int(sum / std::max(1, image.width() * image.height()));
}

// Five clips, one of them unreadable: every readable one gets its picture, from no more calls than clips
// and never more than two at a time, and the unreadable one is marked.
using Thumbnails = AppModelTest;

TEST_F(Thumbnails, EveryClipGetsOnePictureAtMostTwoCallsAtATime) {
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << clip(QStringLiteral("c%1.mp4").arg(i));
    }
    paths << file(QStringLiteral("broken.mp4"), "this is not a video");
    model->setThumbnailsEnabled(true);
    ClipThumbnails& thumbnails = model->thumbnails();
    int mostRunning = 0;
    QObject::connect(&thumbnails, &ClipThumbnails::thumbnailChanged,
                     [&] { mostRunning = std::max(mostRunning, thumbnails.running()); });
    addAndProbe(paths);
    const auto clips = model->clips();
    ASSERT_EQ(clips.size(), 5);
    ASSERT_TRUE(waitUntil(
        [&] {
            mostRunning = std::max(mostRunning, thumbnails.running());
            for (int i = 0; i < 4; ++i) {
                if (!thumbnails.thumbnail(clips.at(i).id)) {
                    return false;
                }
            }
            return thumbnails.running() == 0;
        },
        20000));
    EXPECT_LE(mostRunning, ClipThumbnails::maximumRunning);
    const int calls = thumbnails.calls();
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 4) << "at most one call per readable clip";
    EXPECT_EQ(thumbnails.thumbnail(clips.at(0).id)->width(), ClipThumbnails::pictureWidth);
    EXPECT_FALSE(thumbnails.thumbnail(clips.at(4).id));
    EXPECT_TRUE(thumbnails.isUnreadable(clips.at(4).id));

    // Removing a clip drops its picture; the others stay without a new call.
    model->removeClip(clips.at(1).id);
    EXPECT_FALSE(thumbnails.thumbnail(clips.at(1).id));
    EXPECT_TRUE(thumbnails.thumbnail(clips.at(0).id));
    EXPECT_EQ(thumbnails.calls(), calls);
}

// The clips waiting together are taken in one call, with the very picture a call of their own makes; a
// file that cannot be read among them (its probe said it could) fails that call, and each clip is then
// taken alone, so the others still get theirs.
TEST(ThumbnailCalls, ClipsWaitingTogetherShareOneCallAndABadFileCostsTheOthersNothing) {
    QTemporaryDir dir;
    QList<ClipItem> good;
    for (int i = 0; i < 3; ++i) {
        testsupport::ClipSpec spec;
        spec.seconds = 1 + i;
        ClipItem item(
            QUrl::fromLocalFile(testsupport::makeClip(dir.filePath(QStringLiteral("c%1.mp4").arg(i)), spec)));
        item.duration = spec.seconds;
        good << item;
    }
    QFile junk(dir.filePath(QStringLiteral("junk.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    ClipItem broken(QUrl::fromLocalFile(junk.fileName()));
    broken.duration = 1;

    // Clips as large as 4K each hold a decoder as large in memory: one to a call.
    QList<ClipItem> large = good;
    for (ClipItem& clip : large) {
        clip.width = 3840;
        clip.height = 2160;
    }
    const struct {
        QList<ClipItem> clips;
        int calls;
    } cases[] = {{good, 1}, {good + QList<ClipItem>{broken}, 1 + 4}, {large, 3}};
    for (const auto& c : cases) {
        FFmpegService ffmpeg;
        ClipThumbnails thumbnails(ffmpeg, dir.path());
        thumbnails.setHeld(true);
        thumbnails.update(c.clips, std::nullopt);
        thumbnails.setHeld(false);
        ASSERT_TRUE(waitUntil(
            [&] {
                return thumbnails.running() == 0 &&
                       std::all_of(c.clips.begin(), c.clips.end(), [&](const ClipItem& clip) {
                           return thumbnails.thumbnail(clip.id) || thumbnails.isUnreadable(clip.id);
                       });
            },
            30000));
        EXPECT_EQ(thumbnails.calls(), c.calls);
        for (const ClipItem& clip : c.clips.mid(0, 3)) {
            ASSERT_TRUE(thumbnails.thumbnail(clip.id)) << clip.name.toStdString();
            const QString alone = dir.filePath(QStringLiteral("alone.png"));
            // Read as every still of the clip is (an untagged clip by the matrix its size suggests).
            ASSERT_TRUE(testsupport::await(ffmpeg.extractFrame(clip.url.toLocalFile(),
                                                               ClipThumbnails::pictureTime(clip), alone,
                                                               ClipThumbnails::pictureWidth, {},
                                                               ClipEditing::sourceFilters(clip)))
                            .ok());
            EXPECT_EQ(thumbnails.thumbnail(clip.id)->convertToFormat(QImage::Format_RGB32),
                      QImage(alone).convertToFormat(QImage::Format_RGB32))
                << clip.name.toStdString();
        }
        EXPECT_EQ(thumbnails.isUnreadable(broken.id), c.clips.size() == 4);
    }
}

TEST_F(Thumbnails, ACommittedGradeOrAnotherLUTRegradesThePictureWithoutANewCall) {
    model->setThumbnailsEnabled(true);
    testsupport::ClipSpec grey;
    grey.videoSource = QStringLiteral("color=c=0x404040");
    addAndProbe({clip(QStringLiteral("grey.mp4"), grey)});
    const QUuid id = model->clips().first().id;
    ClipThumbnails& thumbnails = model->thumbnails();
    ASSERT_TRUE(waitUntil([&] { return thumbnails.thumbnail(id).has_value(); }, 20000));
    const int before = meanGrey(*thumbnails.thumbnail(id));

    model->selectClip(id);
    QSignalSpy changed(&thumbnails, &ClipThumbnails::thumbnailChanged);
    model->preview().liveGrade().setExposure(1);
    model->preview().showLiveGrade();
    EXPECT_EQ(changed.count(), 0) << "a slider on its way is not committed";
    model->preview().commitLiveGrade();
    ASSERT_GE(changed.count(), 1);
    const int brighter = meanGrey(*thumbnails.thumbnail(id));
    EXPECT_NEAR(brighter, 2 * before, 6);

    // A LUT that darkens everything to a quarter.
    ASSERT_TRUE(
        chooseLUT(file(QStringLiteral("dark.cube"), "LUT_3D_SIZE 2\n0 0 0\n0.25 0 0\n0 0.25 0\n0.25 0.25 0\n"
                                                    "0 0 0.25\n0.25 0 0.25\n0 0.25 0.25\n0.25 0.25 0.25\n")));
    EXPECT_LT(meanGrey(*thumbnails.thumbnail(id)), brighter / 2);
    EXPECT_EQ(thumbnails.calls(), 1);
}

TEST(ThumbnailTimes, ATenthOfTheClipOrItsInPoint) {
    ClipItem clip;
    clip.duration = 20;
    EXPECT_DOUBLE_EQ(ClipThumbnails::pictureTime(clip), 2);
    clip.inPoint = 5;
    EXPECT_DOUBLE_EQ(ClipThumbnails::pictureTime(clip), 5);
    ClipItem tiny;
    tiny.duration = 0.3;
    EXPECT_DOUBLE_EQ(ClipThumbnails::pictureTime(tiny), 0);
}

} // namespace
