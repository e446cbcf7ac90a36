// The live view's two ways to grade: the GL shader, and the CPU grade where the GL is a software one or
// there is none. The choice, the CPU path's picture against the shader's, and its handling of frames that
// come faster than they are graded.
#include "Views/CPUFrameGrader.h"
#include "Views/GradedPreviewView.h"
#include "Views/PreviewRenderer.h"

#include "Grading/CubeLUT.h"
#include "Player/ClipPreviewPlayer.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

using Path = PreviewRenderer::Path;
using testsupport::waitUntil;

TEST(PreviewRendererChoice, TheCPUGradesUnderASoftwareGLOrWithoutAny) {
    const struct {
        const char* forced;
        std::optional<QString> renderer;
        Path expected;
    } cases[] = {
        {"", QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), Path::cpu},
        {"", QStringLiteral("softpipe"), Path::cpu},
        {"", QStringLiteral("Mesa X11 SWRAST"), Path::cpu},
        {"", QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), Path::gpu},
        {"", QStringLiteral("NVIDIA GeForce RTX 3060/PCIe/SSE2"), Path::gpu},
        {"", std::nullopt, Path::cpu},
        {"gpu", QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), Path::gpu},
        {"cpu", QStringLiteral("NVIDIA GeForce RTX 3060/PCIe/SSE2"), Path::cpu},
        // The shader cannot run without a GL, whatever is asked.
        {"gpu", std::nullopt, Path::cpu},
        {"sideways", QStringLiteral("AMD Radeon RX 6600"), Path::gpu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewRenderer::choose(QString::fromLatin1(c.forced), c.renderer), c.expected)
            << c.forced << " " << c.renderer.value_or(QStringLiteral("(no GL)")).toStdString();
    }
}

// A frame of one grey level, as mpv would hand it over.
std::shared_ptr<CPUFrameGrader::Frame> greyFrame(CPUFrameGrader& grader, QSize size, uchar level) {
    const std::size_t stride = std::size_t(size.width()) * 4;
    auto frame = grader.frameBuffer(size, stride);
    std::memset(frame->pixels(), level, stride * std::size_t(size.height()));
    return frame;
}

// Frames handed over faster than they are graded, and no one taking the pictures: each replaces the one
// still waiting, none queue up, and the picture in the end is the newest frame's.
TEST(CPUFrameGrader, AFrameThatComesWhileOneIsGradedReplacesTheOneWaiting) {
    CPUFrameGrader grader;
    std::atomic<int> graded{0};
    QObject::connect(
        &grader, &CPUFrameGrader::resultReady, &grader, [&] { ++graded; }, Qt::DirectConnection);
    PreviewGrade grade;
    grade.grade.exposure = 0.5;
    grade.grade.saturation = 1.4;
    const int sent = 12;
    for (int i = 0; i < sent; ++i) {
        CPUFrameGrader::Request request;
        request.frame = greyFrame(grader, QSize(1280, 720), uchar(10 * (i + 1)));
        request.grade = grade;
        request.target = QSize(1280, 720);
        request.newFrame = true;
        grader.submit(std::move(request));
    }
    grader.waitUntilIdle();
    const auto result = grader.takeResult();
    ASSERT_TRUE(result);
    // Every frame but the last was replaced waiting, or graded into a picture no one took; far fewer were
    // graded than sent.
    EXPECT_EQ(grader.droppedFrames(), sent - 1);
    EXPECT_LT(graded, sent / 2);
    const int expected = std::clamp(int(std::lround(120 * std::exp2(0.5))), 0, 255);
    EXPECT_NEAR(qRed(result->picture.pixel(640, 360)), expected, 1) << "the newest frame's picture";
    EXPECT_FALSE(grader.takeResult()) << "a result is taken once";
}

// Grades the same paused frame on both paths, each with a player and a view of its own, and compares the
// two pictures.
class GLPreviewPaths : public ::testing::Test {
protected:
    struct Side {
        std::unique_ptr<ClipPreviewPlayer> player;
        std::unique_ptr<GradedPreviewView> view;
    };

    void SetUp() override {
        ASSERT_TRUE(VideoFrameView::openGLAvailable());
        for (const Path path : {Path::gpu, Path::cpu}) {
            Side& side = path == Path::gpu ? gpu_ : cpu_;
            side.player = std::make_unique<ClipPreviewPlayer>(true, nullptr,
                                                              ClipPreviewPlayer::MpvOptions{{"ao", "null"}});
            side.view = std::make_unique<GradedPreviewView>(side.player.get(), nullptr, path);
            side.view->resize(480, 270);
            side.view->show();
        }
    }

    bool show(const QString& clip, QSize viewSize) {
        for (Side* side : {&gpu_, &cpu_}) {
            side->view->resize(viewSize);
            const auto frames = side->view->presentedFrames();
            if (!testsupport::await(side->player->load(QUrl::fromLocalFile(clip)))) {
                return false;
            }
            side->player->seek(0);
            if (!waitUntil([&] {
                    side->view->update();
                    return side->view->presentedFrames() > frames && !side->view->frameSize().isEmpty() &&
                           !side->player->timeUpdatesSuppressed();
                })) {
                return false;
            }
        }
        return true;
    }

    struct Difference {
        double mean = 0;
        int largest = 0;
    };
    static Difference compare(const QImage& a, const QImage& b) {
        Difference d;
        if (a.size() != b.size()) {
            d.largest = 255;
            d.mean = 255;
            return d;
        }
        double sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                for (const int delta : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                    sum += std::abs(delta);
                    d.largest = std::max(d.largest, std::abs(delta));
                }
            }
        }
        d.mean = sum / (double(a.width()) * a.height() * 3);
        return d;
    }

    QTemporaryDir dir_;
    Side gpu_;
    Side cpu_;
};

TEST_F(GLPreviewPaths, TheCPUPictureIsTheShadersForEveryStageTheLUTAndTheSplit) {
    const QString bars = dir_.filePath("bars.mp4");
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"),
                                     {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "smptehdbars=size=480x270:rate=25:duration=1", "-c:v", "libx264",
                                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", bars}));
    auto loaded = CubeLUT::load(testsupport::testdataPath("luts/arri_logc_to_rec709_davinci3d_33.cube"));
    ASSERT_TRUE(std::holds_alternative<CubeLUT>(loaded));
    const CubeLUT lut = std::get<CubeLUT>(loaded);

    const struct {
        const char* name;
        Grade grade;
        bool withLUT;
        std::optional<double> split;
    } cases[] = {
        {"as it is", {}, false, std::nullopt},
        {"exposure", {0.8, 1, 1, 0}, false, std::nullopt},
        {"exposure down", {-1.3, 1, 1, 0}, false, std::nullopt},
        {"LUT", {}, true, std::nullopt},
        {"white balance", {0, 1, 1, 120}, false, std::nullopt},
        {"cool white balance", {0, 1, 1, -400}, false, std::nullopt},
        {"contrast", {0, 1.4, 1, 0}, false, std::nullopt},
        {"saturation", {0, 1, 0.3, 0}, false, std::nullopt},
        {"every stage and the LUT", {0.4, 1.2, 1.3, 40}, true, std::nullopt},
        {"split", {0.4, 1.2, 1.3, 40}, true, 0.37},
        {"split at the left edge", {0.4, 1.2, 1.3, 40}, false, 0.0},
        {"split at the right edge", {0.7, 0.8, 1.6, -60}, false, 1.0},
    };
    ASSERT_TRUE(show(bars, QSize(480, 270)));
    for (const auto& c : cases) {
        PreviewGrade values;
        values.grade = c.grade;
        if (c.withLUT) {
            values.lut = lut;
        }
        for (Side* side : {&gpu_, &cpu_}) {
            side->view->setGrade(values);
            side->view->setSplit(c.split);
        }
        const QImage shader = gpu_.view->grabFramebuffer();
        const QImage cpu = cpu_.view->grabFramebuffer();
        ASSERT_FALSE(shader.isNull());
        const Difference d = compare(shader, cpu);
        EXPECT_LE(d.mean, 0.5) << c.name;
        EXPECT_LE(d.largest, 2) << c.name;
    }
}

// A view larger than the clip shows the frame enlarged, a quarter-turned clip upright: the CPU path's
// enlarging and turning are the shader's, within a code value or two where the picture is smooth.
TEST_F(GLPreviewPaths, TheCPUPictureIsTheShadersEnlargedAndTurned) {
    const QString stored = dir_.filePath("stored.mp4");
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"),
                                     {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "gradients=size=320x180:rate=25:duration=1:speed=0.00001", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", stored}));
    const QString smooth = dir_.filePath("turned.mp4");
    ASSERT_TRUE(
        testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", stored, "-c",
                                                        "copy", "-metadata:s:v:0", "rotate=90", smooth}));
    ASSERT_TRUE(show(smooth, QSize(640, 720)));
    EXPECT_EQ(cpu_.view->frameSize(), QSize(180, 320));
    EXPECT_EQ(cpu_.view->frameSize(), gpu_.view->frameSize());
    PreviewGrade values;
    values.grade = {0.3, 1.1, 1.2, 30};
    for (Side* side : {&gpu_, &cpu_}) {
        side->view->setGrade(values);
    }
    const QImage shader = gpu_.view->grabFramebuffer();
    const QImage cpu = cpu_.view->grabFramebuffer();
    const Difference d = compare(shader, cpu);
    EXPECT_LE(d.mean, 0.5);
    EXPECT_LE(d.largest, 2);
}

} // namespace
