#include "Views/GradedPreviewView.h"
#include "Views/PlayerLayerView.h"

#include "Engine/FilterGraph.h"
#include "Engine/Stills.h"
#include "Grading/CubeLUT.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Player/ClipPreviewPlayer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using testsupport::waitUntil;

// Clips made with ffmpeg from a lavfi graph; the ffmpeg lines are the fixtures' whole description.
QString makeVideo(const QString& path, const QString& graph, const QStringList& extra = {}) {
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph};
    args << extra << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path};
    return testsupport::runTool(QStringLiteral("ffmpeg"), args) ? path : QString();
}

QRgb pixelAt(const QImage& image, double fx, double fy) {
    return image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

// Waits until the view has taken no new frame for half a second (a paused player may still deliver the
// frame of its latest seek or filter change).
void settle(const VideoFrameView& view) {
    QElapsedTimer quiet;
    quiet.start();
    auto frames = view.presentedFrames();
    waitUntil(
        [&] {
            if (view.presentedFrames() != frames) {
                frames = view.presentedFrames();
                quiet.restart();
            }
            return quiet.elapsed() > 500;
        },
        8000);
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

using Path = PreviewRenderer::Path;

std::string pathName(const ::testing::TestParamInfo<Path>& info) {
    return info.param == Path::gpu ? "gpu" : "cpu";
}

// One player drawn by one graded view in a window of 480 × 270 points, on the GL shader's path or the CPU
// grade's.
class GLGradedPreviewView : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        if (GetParam() == Path::gpu) {
            ASSERT_TRUE(VideoFrameView::openGLAvailable());
        }
        player_ =
            std::make_unique<ClipPreviewPlayer>(true, nullptr, ClipPreviewPlayer::MpvOptions{{"ao", "null"}});
        view_ = std::make_unique<GradedPreviewView>(player_.get(), nullptr, GetParam());
        view_->resize(480, 270);
        view_->show();
        ASSERT_TRUE(view_->isAttached());
    }
    void TearDown() override {
        view_.reset();
        player_.reset();
    }

    // Loads the clip and goes to its start, as the model does, and waits until the view has drawn it.
    bool loadAndShow(const QString& path) {
        const auto frames = view_->presentedFrames();
        if (!testsupport::await(player_->load(QUrl::fromLocalFile(path)))) {
            return false;
        }
        player_->seek(0);
        return waitUntil([&] {
            view_->update();
            return view_->presentedFrames() > frames && !view_->frameSize().isEmpty();
        });
    }

    QImage shown() { return view_->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888); }

    void setGrade(double exposure, double contrast, double saturation, double temperature) {
        PreviewGrade values;
        values.grade.exposure = exposure;
        values.grade.contrast = contrast;
        values.grade.saturation = saturation;
        values.grade.temperature = temperature;
        view_->setGrade(values);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ClipPreviewPlayer> player_;
    std::unique_ptr<GradedPreviewView> view_;
};

TEST_P(GLGradedPreviewView, ShowsTheFrameGradedAndTheOriginalWhileCompared) {
    const QString clip = makeVideo(dir_.filePath("bars.mp4"), "smptebars=size=320x180:rate=25:duration=1");
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(loadAndShow(clip));
    const QImage original = shown();

    setGrade(0.7, 1.3, 1.4, 90);
    const QImage graded = shown();
    const QImage expected =
        GradePipeline::apply(FloatImage::fromQImage(original), {0.7, 1.3, 1.4, 90}, nullptr).toQImage();
    int largest = 0;
    for (int y = 0; y < graded.height(); ++y) {
        for (int x = 0; x < graded.width(); ++x) {
            const QRgb a = graded.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(largest, 1);

    view_->setCompareOriginal(true);
    EXPECT_EQ(shown(), original);
    view_->setCompareOriginal(false);
    EXPECT_EQ(shown(), graded);
}

// Left of the divider the frame as it is, right of it the grade, wherever the divider is; the divider and
// its grip take a few pixels either side of it.
TEST_P(GLGradedPreviewView, TheSplitShowsTheOriginalLeftAndTheGradeRightOfTheDivider) {
    const QString clip = makeVideo(dir_.filePath("bars.mp4"), "smptebars=size=480x270:rate=25:duration=1");
    ASSERT_TRUE(loadAndShow(clip));
    settle(*view_);
    const QImage original = shown();
    setGrade(0.8, 1.2, 1.5, 60);
    const QImage graded = shown();
    ASSERT_NE(original, graded);
    for (const double share : {0.25, 0.75}) {
        view_->setSplit(share);
        const QImage split = shown();
        const int divider = int(share * 480);
        int wrong = 0;
        for (int y = 0; y < 270; y += 3) {
            for (int x = 0; x < 480; ++x) {
                if (std::abs(x - divider) <= 10) {
                    continue;
                }
                wrong += split.pixel(x, y) != (x < divider ? original : graded).pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "divider at " << share;
        // The divider itself is drawn: light at its centre line.
        EXPECT_GT(qGray(split.pixel(divider, 20)), 200) << share;
    }
    // Held, the whole picture is the original; without the split the whole picture is graded.
    view_->setCompareOriginal(true);
    EXPECT_EQ(shown(), original);
    view_->setCompareOriginal(false);
    view_->setSplit(std::nullopt);
    EXPECT_EQ(shown(), graded);
}

TEST_P(GLGradedPreviewView, TheHistogramFollowsTheGradeAndMarksClipping) {
    const QString clip = makeVideo(dir_.filePath("grey.mp4"), "color=c=0x606060:size=320x180:rate=25:d=1");
    ASSERT_TRUE(loadAndShow(clip));
    std::optional<RGBHistogram> latest;
    QObject::connect(view_.get(), &VideoFrameView::histogramChanged,
                     [&](const RGBHistogram& histogram) { latest = histogram; });
    view_->setHistogramEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    EXPECT_FALSE(latest->clipsHighlights());
    latest.reset();
    setGrade(3, 1, 1, 0);
    ASSERT_TRUE(waitUntil([&] { return latest && latest->share(1, 255) > 0.99; }));
    EXPECT_TRUE(latest->clipsHighlights());
    // The comparison shows the original, but the histogram stays the grade's.
    latest.reset();
    view_->setCompareOriginal(true);
    setGrade(3, 1, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    EXPECT_TRUE(latest->clipsHighlights());
}

TEST_P(GLGradedPreviewView, AGradeChangeWhilePausedRedrawsTheSameFrame) {
    const QString clip = makeVideo(dir_.filePath("grey.mp4"), "color=c=0x808080:size=320x180:rate=25:d=1");
    ASSERT_TRUE(loadAndShow(clip));
    settle(*view_);
    const auto frames = view_->presentedFrames();
    const QRgb before = pixelAt(shown(), 0.5, 0.5);
    setGrade(1.0, 1, 1, 0);
    // The player asks for the repaint; nothing else does.
    ASSERT_TRUE(waitUntil([&] { return pixelAt(view_->grabFramebuffer(), 0.5, 0.5) != before; }, 2000));
    EXPECT_TRUE(near(pixelAt(shown(), 0.5, 0.5),
                     qRgb(std::min(255, qRed(before) * 2), std::min(255, qGreen(before) * 2),
                          std::min(255, qBlue(before) * 2)),
                     1));
    EXPECT_EQ(view_->presentedFrames(), frames) << "no new frame was taken";
}

// At most 1280 pixels on the longest side, and no more than the picture it is shown as: a view smaller
// than the clip grades the pixels it shows; a larger one never makes the clip larger than it is.
TEST_P(GLGradedPreviewView, FramesAreGradedAtMost1280PixelsOnTheLongestSide) {
    const struct {
        const char* graph;
        QSize view;
        QSize expected;
    } cases[] = {
        {"testsrc2=size=3840x2160:rate=25:duration=0.2", QSize(1400, 800), QSize(1280, 720)},
        {"testsrc2=size=1280x720:rate=25:duration=0.2", QSize(1400, 800), QSize(1280, 720)},
        {"testsrc2=size=320x180:rate=25:duration=0.2", QSize(1400, 800), QSize(320, 180)},
        {"testsrc2=size=3840x2160:rate=25:duration=0.2", QSize(480, 300), QSize(480, 270)},
    };
    int index = 0;
    for (const auto& c : cases) {
        view_->resize(c.view);
        const QString clip = makeVideo(dir_.filePath(QStringLiteral("size%1.mp4").arg(index++)), c.graph);
        ASSERT_TRUE(loadAndShow(clip)) << c.graph;
        EXPECT_EQ(view_->frameSize(), c.expected) << c.graph;
    }
}

// Paused, a larger view renders the frame again at the size it now shows.
TEST_P(GLGradedPreviewView, AResizedViewRendersThePausedFrameAtItsNewSize) {
    const QString clip = makeVideo(dir_.filePath("big.mp4"), "testsrc2=size=1280x720:rate=25:duration=0.2");
    ASSERT_TRUE(loadAndShow(clip));
    EXPECT_EQ(view_->frameSize(), QSize(480, 270));
    view_->resize(960, 540);
    EXPECT_TRUE(waitUntil([&] {
        view_->update();
        return view_->frameSize() == QSize(960, 540);
    }));
}

// The clip is stored landscape with a red top half and says it must be shown turned a quarter: it shows
// portrait, the way ffmpeg turns it, between black bars.
TEST_P(GLGradedPreviewView, ARotatedClipIsShownUprightAndLetterBoxed) {
    const QString stored =
        makeVideo(dir_.filePath("stored.mp4"),
                  "color=c=blue:size=320x180:rate=25:d=1,drawbox=x=0:y=0:w=320:h=90:color=red:t=fill");
    const QString clip = dir_.filePath("rotated.mp4");
    ASSERT_TRUE(
        testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", stored, "-c",
                                                        "copy", "-metadata:s:v:0", "rotate=90", clip}));
    const QString still = dir_.filePath("upright.png");
    ASSERT_TRUE(testsupport::runTool(
        QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", clip, "-frames:v", "1", still}));
    const QImage upright(still);
    ASSERT_EQ(upright.size(), QSize(180, 320));

    ASSERT_TRUE(loadAndShow(clip));
    // Upright, at the size it is shown.
    EXPECT_EQ(view_->frameSize(), QSize(152, 270));
    const QImage picture = shown();
    // The 480 × 270 view holds a 152 × 270 picture in its middle.
    EXPECT_TRUE(near(pixelAt(picture, 0.05, 0.5), qRgb(0, 0, 0), 0));
    EXPECT_TRUE(near(pixelAt(picture, 0.95, 0.5), qRgb(0, 0, 0), 0));
    const QRect area(164, 0, 152, 270);
    for (const auto& [fx, fy] : {std::pair{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}) {
        const QRgb got = picture.pixel(area.x() + int(fx * area.width()), int(fy * area.height()));
        const QRgb want = pixelAt(upright, fx, fy);
        EXPECT_TRUE(near(got, want, 40))
            << fx << "," << fy << " shown " << std::hex << got << " ffmpeg " << want;
    }
}

TEST_P(GLGradedPreviewView, AnotherClipNeverShowsThePreviousClipsFrame) {
    const QString red = makeVideo(dir_.filePath("red.mp4"), "color=c=red:size=320x180:rate=25:d=1");
    const QString green = makeVideo(dir_.filePath("green.mp4"), "color=c=green:size=320x180:rate=25:d=1");
    ASSERT_TRUE(loadAndShow(red));
    ASSERT_GT(qRed(pixelAt(shown(), 0.5, 0.5)), 200);

    bool sawRed = false;
    bool sawGreen = false;
    auto load = player_->load(QUrl::fromLocalFile(green));
    const QUuid redID = player_->loadID();
    bool sought = false;
    waitUntil([&] {
        if (player_->loadID() != redID) {
            if (!sought) {
                player_->seek(0);
                sought = true;
            }
            const QRgb p = pixelAt(shown(), 0.5, 0.5);
            sawRed = sawRed || qRed(p) > 100;
            sawGreen = qGreen(p) > 100;
        }
        return sawGreen;
    });
    EXPECT_TRUE(sawGreen);
    EXPECT_FALSE(sawRed);
}

INSTANTIATE_TEST_SUITE_P(GL, GLGradedPreviewView, ::testing::Values(Path::gpu, Path::cpu), pathName);

class GLPlayerLayerView : public ::testing::TestWithParam<Path> {};

TEST_P(GLPlayerLayerView, ShowsTheWholeFrameFittedOnBlack) {
    QTemporaryDir dir;
    const QString clip = makeVideo(dir.filePath("white.mp4"), "color=c=white:size=320x180:rate=25:d=1");
    ClipPreviewPlayer player(false, nullptr, {{"ao", "null"}});
    PlayerLayerView view(&player, nullptr, GetParam());
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(testsupport::await(player.load(QUrl::fromLocalFile(clip))));
    player.seek(0);
    ASSERT_TRUE(waitUntil([&] { return qRed(view.grabFramebuffer().pixel(200, 200)) > 200; }));
    const QImage picture = view.grabFramebuffer();
    // 400 × 225 in the middle: bars of 87 or 88 above and below, and the frame's edges are there.
    EXPECT_EQ(picture.pixel(200, 80), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(200, 320), qRgb(0, 0, 0));
    EXPECT_GT(qRed(picture.pixel(1, 95)), 200);
    EXPECT_GT(qRed(picture.pixel(398, 305)), 200);
}

// Every device pixel of the view is painted, the picture's and the black around it, also where the
// picture's edge falls inside a point (run again at twice the density, see CMakeLists.txt).
TEST_P(GLPlayerLayerView, PaintsEveryDevicePixel) {
    QTemporaryDir dir;
    const QString clip = makeVideo(dir.filePath("white.mp4"), "color=c=white:size=1280x720:rate=25:d=1");
    ClipPreviewPlayer player(false, nullptr, {{"ao", "null"}});
    PlayerLayerView view(&player, nullptr, GetParam());
    // 1280 × 720 fitted into 900 × 470 points is 835.5 points wide at two device pixels a point.
    view.resize(900, 470);
    view.show();
    ASSERT_TRUE(testsupport::await(player.load(QUrl::fromLocalFile(clip))));
    player.seek(0);
    ASSERT_TRUE(waitUntil([&] {
        const QImage shown = view.grabFramebuffer();
        return !shown.isNull() && qRed(shown.pixel(shown.width() / 2, shown.height() / 2)) > 200;
    }));
    const double scale = view.devicePixelRatioF();
    QImage painted((QSizeF(view.size()) * scale).toSize(), QImage::Format_RGB32);
    painted.setDevicePixelRatio(scale);
    painted.fill(Qt::magenta);
    view.render(&painted);
    int unpainted = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            unpainted += painted.pixel(x, y) == qRgb(255, 0, 255);
        }
    }
    EXPECT_EQ(unpainted, 0) << "at " << scale << " device pixels a point";
}

INSTANTIATE_TEST_SUITE_P(GL, GLPlayerLayerView, ::testing::Values(Path::gpu, Path::cpu), pathName);

} // namespace

namespace {

// What you see is what you export: a paused frame of a smooth 1280 × 720 clip, read back from the live
// view with a LUT, against the graded still of the same frame that ffmpeg extracts for the model.
class GLWhatYouSeeIsWhatYouExport : public ::testing::TestWithParam<Path> {};

TEST_P(GLWhatYouSeeIsWhatYouExport, TheLiveFrameMatchesTheGradedStill) {
    QTemporaryDir dir;
    // One smooth frame held for a second and stored losslessly, so every frame of the clip is the same:
    // what is measured is the colour path, and on a busy machine the view may still show the frame from
    // before the seek when the position already names the seek's.
    const QString clip = makeVideo(
        dir.filePath("smooth.mp4"),
        "gradients=size=1280x720:rate=25:duration=0.04:speed=0.00001,loop=loop=24:size=1", {"-qp", "0"});
    ASSERT_FALSE(clip.isEmpty());
    auto loaded = CubeLUT::load(testsupport::testdataPath("luts/arri_logc_to_rec709_davinci3d_33.cube"));
    ASSERT_TRUE(std::holds_alternative<CubeLUT>(loaded));
    PreviewGrade grade;
    grade.lut = std::get<CubeLUT>(loaded);

    ClipPreviewPlayer player(true, nullptr, {{"ao", "null"}});
    GradedPreviewView view(&player, nullptr, GetParam());
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(testsupport::await(player.load(QUrl::fromLocalFile(clip))));
    view.setGrade(grade);
    // The load's own first frame is shown first; only a frame that came after the seek is the one asked for
    // (on a busy machine it may come well after the seek has landed).
    ASSERT_TRUE(waitUntil([&] { return view.presentedFrames() > 0; }));
    settle(view);
    const auto beforeSeek = view.presentedFrames();
    player.seek(0.4);
    ASSERT_TRUE(waitUntil(
        [&] { return view.presentedFrames() > beforeSeek && !player.timeUpdatesSuppressed(); }, 15000));
    // On a busy machine a late frame of the seek may still arrive: the picture counts only when no frame
    // came and the position held while it was read back.
    QImage live;
    double at = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        settle(view);
        const auto frames = view.presentedFrames();
        at = player.position().value_or(0.4);
        live = view.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        if (view.presentedFrames() == frames && player.position().value_or(0.4) == at) {
            break;
        }
    }
    ASSERT_EQ(view.frameSize(), QSize(1280, 720));
    ASSERT_EQ(live.size(), QSize(1280, 720));

    // Under load mpv's position may name the neighbouring frame of the one on screen; the colour path is
    // what is measured here, so the best of the three frames around the position counts.
    double mean = 1e9;
    int p99 = 255;
    for (const double offset : {0.0, -0.04, 0.04}) {
        const QString still = dir.filePath("still.png");
        ASSERT_TRUE(
            testsupport::runTool(QStringLiteral("ffmpeg"),
                                 stills::extractFrameArguments(clip, std::max(0.0, at + offset), still, 1280,
                                                               filters::sourceFilters({}, {}, 1280, 720))));
        const QImage graded =
            GradePipeline::apply(FloatImage::fromQImage(QImage(still)), {}, &*grade.lut).toQImage();
        ASSERT_EQ(graded.size(), live.size());
        std::vector<int> differences;
        differences.reserve(std::size_t(live.width()) * live.height() * 3);
        for (int y = 0; y < live.height(); ++y) {
            const uchar* a = live.constScanLine(y);
            const uchar* b = graded.constScanLine(y);
            for (int x = 0; x < live.width() * 4; ++x) {
                if (x % 4 != 3) {
                    differences.push_back(std::abs(int(a[x]) - int(b[x])));
                }
            }
        }
        const double m = std::accumulate(differences.begin(), differences.end(), 0.0) / differences.size();
        std::nth_element(differences.begin(), differences.begin() + differences.size() * 99 / 100,
                         differences.end());
        if (m < mean) {
            mean = m;
            p99 = differences[differences.size() * 99 / 100];
        }
    }
    std::printf("live view against the graded still: mean %.3f, 99th percentile %d code values\n", mean, p99);
    EXPECT_LE(mean, 1.5);
    EXPECT_LE(p99, 4);
}

INSTANTIATE_TEST_SUITE_P(GL, GLWhatYouSeeIsWhatYouExport, ::testing::Values(Path::gpu, Path::cpu), pathName);

} // namespace
