#include "Views/GradeFilterEngine.h"

#include "Grading/CubeLUT.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Grading/LUTFileReader.h"
#include "support/TestSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

// A GL 3.3 core context on an offscreen surface, current, with an initialised engine.
class GLEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context_.setFormat(format);
        ASSERT_TRUE(context_.create()) << "no OpenGL here";
        surface_.setFormat(context_.format());
        surface_.create();
        ASSERT_TRUE(context_.makeCurrent(&surface_));
        ASSERT_TRUE(engine_.initialize());
    }
    void TearDown() override {
        engine_.release();
        context_.doneCurrent();
    }

    QOpenGLContext context_;
    QOffscreenSurface surface_;
    GradeFilterEngine engine_;
};

// With a framebuffer of the frame's size, so that the shader draws every frame pixel once, unscaled.
class GLGradeEngine : public GLEngineTest {
protected:
    void SetUp() override {
        GLEngineTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        frame_ = testFrame();
        engine_.uploadFrame(frame_.constBits(), frame_.size(), int(frame_.bytesPerLine()));
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(frame_.size());
    }
    void TearDown() override {
        fbo_.reset();
        GLEngineTest::TearDown();
    }

    // Ramps of every value in each channel beside random colours (and a few out of gamut after grading).
    static QImage testFrame() {
        QImage image(256, 64, QImage::Format_RGBA8888);
        std::mt19937 random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<uchar*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                uchar* p = row + x * 4;
                if (y < 8) {
                    p[0] = uchar(x);
                    p[1] = uchar(y % 2 == 0 ? x : 255 - x);
                    p[2] = uchar(y < 4 ? 255 - x : x / 2);
                } else {
                    p[0] = uchar(random() & 255);
                    p[1] = uchar(random() & 255);
                    p[2] = uchar(random() & 255);
                }
                p[3] = 255;
            }
        }
        return image;
    }

    QImage render(const PreviewGrade* grade, bool* lutOK = nullptr,
                  std::optional<double> split = std::nullopt) {
        fbo_->bind();
        const bool ok = engine_.draw(frame_.size(), grade, split);
        if (lutOK != nullptr) {
            *lutOK = ok;
        }
        QImage image = fbo_->toImage().convertToFormat(QImage::Format_RGBA8888);
        fbo_->release();
        return image;
    }

    QImage cpu(const PreviewGrade& grade) const {
        return GradePipeline::apply(FloatImage::fromQImage(frame_), grade.grade,
                                    grade.lut ? &*grade.lut : nullptr, 1, grade.choice)
            .toQImage();
    }

    // The largest difference of one colour channel between the two pictures, in code values.
    static int largestDifference(const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* pa = a.constScanLine(y);
            const uchar* pb = b.constScanLine(y);
            for (int x = 0; x < a.width() * 4; ++x) {
                if (x % 4 != 3) {
                    largest = std::max(largest, std::abs(int(pa[x]) - int(pb[x])));
                }
            }
        }
        return largest;
    }

    static CubeLUT lut(const QString& name) {
        auto result = CubeLUT::load(testsupport::testdataPath(QStringLiteral("luts/") + name));
        EXPECT_TRUE(std::holds_alternative<CubeLUT>(result)) << name.toStdString();
        return std::holds_alternative<CubeLUT>(result) ? std::get<CubeLUT>(result) : CubeLUT{};
    }

    QImage frame_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

PreviewGrade grade(double exposure, double contrast, double saturation, double temperature,
                   std::optional<CubeLUT> lut = std::nullopt) {
    PreviewGrade values;
    values.grade.exposure = exposure;
    values.grade.contrast = contrast;
    values.grade.saturation = saturation;
    values.grade.temperature = temperature;
    values.lut = std::move(lut);
    return values;
}

TEST_F(GLGradeEngine, ShaderAndCPUGradeAgreeWithinOneCodeValueOnEveryPixel) {
    const CubeLUT arri = lut(QStringLiteral("arri_logc_to_rec709_davinci3d_33.cube"));
    const CubeLUT agx = lut(QStringLiteral("nuke_foundry_agx_srgb_32.cube"));
    // Random entries: every cell far from linear, so that only the same interpolation agrees.
    QByteArray randomText = "LUT_3D_SIZE 3\n";
    std::mt19937 random(11);
    for (int i = 0; i < 27 * 3; ++i) {
        randomText += QByteArray::number(double(random() % 1000) / 999.0) + (i % 3 == 2 ? "\n" : " ");
    }
    const CubeLUT rough = std::get<CubeLUT>(CubeLUT::parse(randomText.toStdString()));
    // Tables read through OpenColorIO, and a shaper baked before its cube.
    auto read = [](const char* name) {
        auto result = LUTFileReader::read(testsupport::testdataPath(QStringLiteral("luts/") + name));
        EXPECT_TRUE(std::holds_alternative<CubeLUT>(result)) << name;
        return std::holds_alternative<CubeLUT>(result) ? std::get<CubeLUT>(result) : CubeLUT{};
    };
    const CubeLUT mesh = read("Presetpro-Cinematic.3dl");
    const CubeLUT spi3d = read("blender_filmic_desat65cube.spi3d");
    const CubeLUT shaper = lut(QStringLiteral("colour_resolve_3d_with_shaper.cube"));
    const struct {
        const char* name;
        PreviewGrade values;
    } cases[] = {
        {"neutral", grade(0, 1, 1, 0)},
        {"exposure up", grade(1.3, 1, 1, 0)},
        {"exposure down", grade(-0.8, 1, 1, 0)},
        {"contrast up", grade(0, 1.45, 1, 0)},
        {"contrast down", grade(0, 0.6, 1, 0)},
        {"saturation up", grade(0, 1, 1.8, 0)},
        {"saturation off", grade(0, 1, 0, 0)},
        {"warm", grade(0, 1, 1, 120)},
        {"full cool", grade(0, 1, 1, -400)},
        {"below every threshold", grade(0.0004, 1.0004, 0.9996, 0.4)},
        {"all stages", grade(0.6, 1.3, 1.4, -80)},
        {"real LUT alone", grade(0, 1, 1, 0, arri)},
        {"second real LUT alone", grade(0, 1, 1, 0, agx)},
        {"real LUT with all stages", grade(-0.5, 1.2, 0.7, 60, arri)},
        {"LUT after a strong exposure", grade(2.0, 1, 1, 0, agx)},
        {"rough LUT", grade(0, 1, 1, 0, rough)},
        {".3dl", grade(0, 1, 1, 0, mesh)},
        {".spi3d", grade(0.3, 1.1, 1, 0, spi3d)},
        {"shaper before the cube", grade(0, 1, 1, 0, shaper)},
    };
    // Both definitions, the export's with the matrices its contrast meets most.
    const GradeDefinition::Choice choices[] = {
        {GradeDefinition::Maths::preview},
        {GradeDefinition::Maths::exported, GradeDefinition::bt709Luma},
        {GradeDefinition::Maths::exported, GradeDefinition::bt601Luma}};
    for (const auto& choice : choices) {
        for (const auto& c : cases) {
            PreviewGrade values = c.values;
            values.choice = choice;
            EXPECT_LE(largestDifference(render(&values), cpu(values)), 1)
                << c.name << (choice.maths == GradeDefinition::Maths::exported ? ", export's maths" : "");
        }
    }
}

TEST_F(GLGradeEngine, WithoutAGradeTheFrameIsDrawnAsItIs) {
    EXPECT_EQ(largestDifference(render(nullptr), frame_), 0);
}

// The split is drawn in parts (each side by its own build, the divider by the split's): every pixel away
// from the divider is exactly the original or the graded picture, and the divider is drawn whole, with no
// pixel left black between the parts.
TEST_F(GLGradeEngine, ASplitIsTheOriginalLeftAndTheGradeRightWithTheDividerBetween) {
    const auto graded = grade(0.3, 1.2, 1.3, 40, lut(QStringLiteral("red_ipp2_log3g10_to_rec709_33.cube")));
    const QImage whole = render(&graded);
    for (const double share : {0.25, 0.6}) {
        const QImage split = render(&graded, nullptr, share);
        const double x = share * frame_.width();
        int wrong = 0;
        for (int row = 0; row < split.height(); ++row) {
            for (int column = 0; column < split.width(); ++column) {
                const double across = std::abs(column + 0.5 - x);
                const double fromGrip = std::hypot(column + 0.5 - x, row + 0.5 - split.height() / 2.0);
                const QRgb got = split.pixel(column, row);
                if (across <= 3 || fromGrip <= 9) {
                    // The divider's line and the grip are light, whatever lies under them.
                    wrong += across <= 0.5 && qGray(got) < 200;
                    continue;
                }
                wrong += got != (column + 0.5 < x ? frame_ : whole).pixel(column, row);
            }
        }
        EXPECT_EQ(wrong, 0) << "divider at " << share;
    }
}

// Two cubes of the same size and byte count: the second must replace the first on the GPU.
TEST_F(GLGradeEngine, AReplacedLUTOfTheSameSizeIsUploadedAndAnUnusableOneShowsTheFrameUngraded) {
    auto two = [](const char* text) { return std::get<CubeLUT>(CubeLUT::parse(text)); };
    const CubeLUT identity = two("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    const CubeLUT inverted = two("LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n");
    const auto first = grade(0.5, 1, 1, 0, identity);
    const auto second = grade(0.5, 1, 1, 0, inverted);
    EXPECT_LE(largestDifference(render(&first), cpu(first)), 1);
    EXPECT_LE(largestDifference(render(&second), cpu(second)), 1);
    EXPECT_LE(largestDifference(render(&first), cpu(first)), 1) << "the first LUT chosen again";

    CubeLUT broken = inverted;
    broken.size = 64; // its tables hold 2³ entries
    const auto unusable = grade(0.5, 1, 1, 0, broken);
    bool lutOK = true;
    const QImage shown = render(&unusable, &lutOK);
    EXPECT_FALSE(lutOK);
    EXPECT_EQ(largestDifference(shown, frame_), 0) << "ungraded, not with the last good LUT";
}

TEST(GradeFilterEngineFit, TheFrameIsFittedAndCentred) {
    EXPECT_EQ(GradeFilterEngine::fitted({1920, 1080}, {800, 600}), QRect(0, 75, 800, 450));
    EXPECT_EQ(GradeFilterEngine::fitted({720, 1280}, {1600, 900}), QRect(547, 0, 506, 900));
    EXPECT_EQ(GradeFilterEngine::fitted({320, 180}, {320, 180}), QRect(0, 0, 320, 180));
}

} // namespace

namespace {

// The histogram of the graded frame, from the engine's reduced copy.
class GLGradeHistogram : public GLEngineTest {
protected:
    // A 1280 × 720 grey ramp from black at the left to white at the right.
    void uploadRamp() {
        QImage ramp(1280, 720, QImage::Format_RGBA8888);
        for (int y = 0; y < ramp.height(); ++y) {
            auto* p = ramp.scanLine(y);
            for (int x = 0; x < ramp.width(); ++x, p += 4) {
                p[0] = p[1] = p[2] = uchar(x * 256 / 1280);
                p[3] = 255;
            }
        }
        engine_.uploadFrame(ramp.constBits(), ramp.size(), int(ramp.bytesPerLine()));
    }
};

TEST_F(GLGradeHistogram, ARampIsFlatAndExposurePilesItUpAtTheTop) {
    EXPECT_FALSE(engine_.histogram(nullptr, 0)) << "no frame, no histogram";
    uploadRamp();
    const auto flat = engine_.histogram(nullptr, 0);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->pixels, 256u * 144u) << "taken from a reduced copy";
    for (int c = 0; c < 3; ++c) {
        // Sixteen code values to a bin: every bin holds a sixteenth of the picture.
        for (int bin = 0; bin < 16; ++bin) {
            double share = 0;
            for (int v = bin * 16; v < bin * 16 + 16; ++v) {
                share += flat->share(c, v);
            }
            EXPECT_NEAR(share, 1.0 / 16, 0.1 / 16) << "channel " << c << " bin " << bin;
        }
        EXPECT_FALSE(flat->clipsHighlights(c));
    }

    PreviewGrade bright;
    bright.grade.exposure = 3;
    const auto piled = engine_.histogram(&bright, 0);
    ASSERT_TRUE(piled);
    // Everything from an eighth of white up ends at 255.
    EXPECT_NEAR(piled->share(1, 255), 7.0 / 8, 0.02);
    EXPECT_TRUE(piled->clipsHighlights());
    EXPECT_FALSE(piled->clipsShadows(1) && piled->share(1, 0) > 0.02);
}

} // namespace
