/*
 * Runs GradePipeline::apply on small images and compares the result with three authorities: short
 * formulas written beside the test values, a slower grade in doubles, and ffmpeg's lut3d filter.
 * The helpers turn lists of RGBA floats into one-row images and read single pixels back, so that
 * expected values can be worked out by hand. The stages under test run in a fixed order: exposure,
 * cube, temperature, contrast, saturation. A stage is skipped when its value lies within a small
 * threshold of neutral. Other tests feed in NaN and infinities, vary the thread count and convert
 * to and from QImage.
 */
#include "Grading/GradePipeline.h"

#include "Grading/CubeLUT.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using testsupport::testdataPath;

namespace {

// Builds an image one row high, with pixel i at float offset i * 4 in RGBA order. The index in the
// list is therefore also the x position in the QImage made from it.
FloatImage imageOf(const std::vector<std::array<float, 4>>& pixels) {
    FloatImage image(int(pixels.size()), 1);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::copy(pixels[i].begin(), pixels[i].end(), image.pixels() + i * 4);
    }
    return image;
}

// Copies the four floats out, so the result does not depend on the image afterwards. The index is
// not checked and must be below the pixel count.
std::array<float, 4> pixel(const FloatImage& image, std::size_t i) {
    const float* p = image.pixels() + i * 4;
    return {p[0], p[1], p[2], p[3]};
}

// std::get throws if the parse returned an error instead of a cube, so a broken fixture fails the
// test here and not later as a wrong colour.
CubeLUT cubeFrom(int edge, const grading::CubeFunction& f) {
    return std::get<CubeLUT>(CubeLUT::parse(grading::cubeText(edge, f)));
}

// Only the last pixel has unequal channels, so it alone can reveal swapped channels or a wrong
// saturation. The alphas differ so that a stage which scales alpha along with the colour is
// noticed.
const std::vector<std::array<float, 4>> samples{
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.2f, 0.6f, 0.9f, 1.0f}};

TEST(GradePipeline, EachStageFollowsItsFormula) {
    using Px = std::array<float, 4>;
    struct Case {
        const char* name;
        double exposure, contrast, saturation, temperature;
        // Returns the whole expected pixel, alpha included, from the ungraded one.
        std::function<Px(Px)> expected;
    };
    // The weights add up to 1, so a grey is its own luma and saturation leaves it alone. The last
    // sample gives 0.0425 + 0.42924 + 0.06489 = 0.53663.
    auto luma = [](const Px& p) { return 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2]; };
    const Case cases[] = {
        {"exposure +1 doubles", 1, 1, 1, 0,
         [](Px p) {
             return Px{2 * p[0], 2 * p[1], 2 * p[2], p[3]};
         }},
        {"exposure -1 halves", -1, 1, 1, 0,
         [](Px p) {
             return Px{p[0] / 2, p[1] / 2, p[2] / 2, p[3]};
         }},
        {"exposure at the threshold is skipped", 0.0005, 1, 1, 0, [](Px p) { return p; }},
        {"temperature 125", 0, 1, 1, 125,
         [](Px p) {
             // 125 / 250 = 0.5, so red is multiplied by 1 + 0.5 and blue by 1 - 0.5. Green is not
             // part of this stage.
             return Px{1.5f * p[0], p[1], 0.5f * p[2], p[3]};
         }},
        {"temperature 500 is clamped", 0, 1, 1, 500,
         [](Px p) {
             // 500 / 250 = 2 is limited to 1, which doubles red and removes blue. Without the
             // limit, blue would be multiplied by -1.
             return Px{2 * p[0], p[1], 0, p[3]};
         }},
        {"temperature -250", 0, 1, 1, -250,
         [](Px p) {
             return Px{0, p[1], 2 * p[2], p[3]};
         }},
        {"temperature 0.5 is skipped", 0, 1, 1, 0.5, [](Px p) { return p; }},
        {"contrast 1.2 about mid-grey", 0, 1.2, 1, 0,
         [](Px p) {
             // Contrast is v * f + (1 - f) * 0.5. With f = 1.2 the offset is -0.2 * 0.5 = -0.1,
             // which keeps 0.5 where it is.
             return Px{1.2f * p[0] - 0.1f, 1.2f * p[1] - 0.1f, 1.2f * p[2] - 0.1f, p[3]};
         }},
        {"saturation 0 is grey", 0, 1, 0, 0,
         [&](Px p) {
             const float l = luma(p);
             return Px{l, l, l, p[3]};
         }},
        {"saturation 2.5 is not clamped", 0, 1, 2.5, 0,
         [&](Px p) {
             const float l = luma(p);
             // Red of the last sample becomes 0.53663 + 2.5 * (0.2 - 0.53663), about -0.305, and
             // must come out negative.
             return Px{l + 2.5f * (p[0] - l), l + 2.5f * (p[1] - l), l + 2.5f * (p[2] - l), p[3]};
         }},
        {"the stages in order", 0.5, 1.3, 0.7, 100,
         [&](Px p) {
             // The contrast offset makes the order visible: exposure and temperature have to come
             // before it. Contrast and saturation could trade places with no change beyond
             // rounding, because the luma weights add up to 1.
             const float k = std::exp2(0.5f);
             // Temperature 100 gives 100 / 250 = 0.4, hence the factors 1.4 for red and 0.6 for
             // blue.
             Px q{p[0] * k * 1.4f, p[1] * k, p[2] * k * 0.6f, p[3]};
             for (int c = 0; c < 3; ++c) {
                 q[std::size_t(c)] = q[std::size_t(c)] * 1.3f + (1 - 1.3f) * 0.5f;
             }
             const float l = luma(q);
             return Px{l + 0.7f * (q[0] - l), l + 0.7f * (q[1] - l), l + 0.7f * (q[2] - l), p[3]};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FloatImage out = GradePipeline::apply(
            imageOf(samples), {c.exposure, c.contrast, c.saturation, c.temperature}, nullptr);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Px want = c.expected(samples[i]);
            const Px got = pixel(out, i);
            for (std::size_t ch = 0; ch < 4; ++ch) {
                EXPECT_NEAR(got[ch], want[ch], 2e-6f) << "pixel " << i << " channel " << ch;
            }
        }
    }
    // Contrast 1.2 maps 0.5, 0 and 1 as stated.
    const FloatImage contrast = GradePipeline::apply(imageOf(samples), {0, 1.2, 1, 0}, nullptr);
    // Results below 0 and above 1 stay in the float image; the conversion to QImage is what limits
    // them.
    EXPECT_NEAR(pixel(contrast, 0)[0], -0.1f, 1e-6f);
    EXPECT_NEAR(pixel(contrast, 1)[0], 1.1f, 1e-6f);
    EXPECT_NEAR(pixel(contrast, 2)[0], 0.5f, 1e-6f);
}

TEST(GradePipeline, NeutralValuesWithoutALUTReturnTheImageUntouched) {
    FloatImage image = imageOf(samples);
    // The copy has to be taken before the move below, since the original must not be relied on
    // afterwards.
    const FloatImage copy = image;
    const float* storage = image.pixels();
    // Each value is off neutral by less than its threshold: 0.0004 against 0.0005, and 0.4 against
    // 0.5 for temperature. The equal pointer then proves that the moved-in buffer itself comes
    // back, not a copy with the same contents.
    const FloatImage out = GradePipeline::apply(std::move(image), {0.0004, 1.0004, 0.9996, -0.4}, nullptr);
    EXPECT_EQ(out.pixels(), storage);
    EXPECT_EQ(out, copy);
}

TEST(GradePipeline, TheLUTStageClampsItsInputAndInterpolates) {
    // An edge of 2 stores just the eight corners, so 0.2 or 0.6 can come back unchanged only
    // through interpolation.
    const CubeLUT identity = cubeFrom(2, grading::identity(2));
    const FloatImage same = GradePipeline::apply(imageOf(samples), {0, 1, 1, 0}, &identity);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (std::size_t ch = 0; ch < 4; ++ch) {
            EXPECT_NEAR(pixel(same, i)[ch], samples[i][ch], 1e-6f);
        }
    }
    // Exposure runs before the cube, so +1 on 0.6 reaches the cube as 1.0 (clamped from 1.2).
    const CubeLUT squares = cubeFrom(5, [](int r, int g, int b) {
        // Each output channel depends on one input channel, so the three can be checked apart.
        // Blue runs from 0.5 to 1.5, so entries above 1 occur as well.
        return std::array<float, 3>{(r / 4.0f) * (r / 4.0f), 1.0f - g / 4.0f, b / 4.0f + 0.5f};
    });
    const FloatImage out =
        GradePipeline::apply(imageOf({{0.6f, 0.3f, -0.2f, 0.25f}}), {1, 1, 1, 0}, &squares);
    const auto p = pixel(out, 0);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    // 0.6 on a 5-grid: between 0.5 and 0.75.
    EXPECT_NEAR(p[1], 1.0f - 0.6f, 1e-6f);
    // -0.2 doubles to -0.4 and is clamped to grid point 0, where blue is 0 / 4 + 0.5.
    EXPECT_NEAR(p[2], 0.5f, 1e-6f);
    // An exact comparison, because neither exposure nor the cube may touch alpha.
    EXPECT_EQ(p[3], 0.25f);
    // Between the grid points the cube interpolates linearly: 0.625 lies halfway between 0.25 and 0.5625.
    const FloatImage mid = GradePipeline::apply(imageOf({{0.625f, 0, 0, 1}}), {0, 1, 1, 0}, &squares);
    // 0.625 * 4 = 2.5 lies midway between entries 2 and 3, giving 0.40625. The true square would
    // be 0.390625, so the check tells interpolation from the function itself.
    EXPECT_NEAR(pixel(mid, 0)[0], (0.25f + 0.5625f) / 2, 1e-6f);
}

TEST(GradePipeline, ExtremeValuesNeverReadOutsideTheCube) {
    const CubeLUT lut =
        std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/arri_logc_to_rec709_davinci3d_33.cube")));
    const double extremes[] = {1e6, -1e6, std::nan(""), INFINITY, -INFINITY};
    for (double value : extremes) {
        SCOPED_TRACE(value);
        FloatImage image = imageOf(samples);
        // The pixels carry bad numbers too, so the cube lookup meets them whatever the grade
        // values do. A NaN is the awkward case: comparisons with it are false, so a plain range
        // check may let it through to the index.
        image.pixels()[0] = std::nanf("");
        image.pixels()[1] = INFINITY;
        const FloatImage out = GradePipeline::apply(image, {value, value, value, value}, &lut);
        // No particular colours are expected here. What counts is that both paths, with and
        // without the cube, run to the end and give an image of full size.
        const QImage bytes = out.toQImage();
        ASSERT_EQ(bytes.size(), QSize(int(samples.size()), 1));
        const FloatImage noLut = GradePipeline::apply(image, {value, value, value, value}, nullptr);
        EXPECT_EQ(noLut.toQImage().size(), QSize(int(samples.size()), 1));
    }
}

// Pixel values are the stored bytes over 255; the conversion back clamps and rounds.
TEST(GradePipeline, ConvertsToAndFromQImage) {
    // This format stores colour not multiplied by alpha. A premultiplied one would lose the colour
    // of the nearly transparent pixel set below, whose alpha is 3.
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(10, 128, 255, 200));
    source.setPixelColor(2, 1, QColor(0, 1, 2, 3));
    const FloatImage image = FloatImage::fromQImage(source);
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    EXPECT_FLOAT_EQ(image.pixels()[0], 10 / 255.0f);
    EXPECT_FLOAT_EQ(image.pixels()[3], 200 / 255.0f);
    const QImage back = image.toQImage();
    EXPECT_EQ(back.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 128, 255, 200));
    EXPECT_EQ(back.pixelColor(2, 1), QColor(0, 1, 2, 3));

    const FloatImage out = imageOf({{1.1f, -0.1f, 0.5f, 0.999f}, {std::nanf(""), 0.0019f, 0.002f, 1}});
    const QImage bytes = out.toQImage();
    // 1.1 and -0.1 are limited to 255 and 0, 0.5 * 255 = 127.5 rounds up to 128, and 0.999 * 255 =
    // 254.7 rounds to 255.
    EXPECT_EQ(bytes.pixelColor(0, 0), QColor(255, 0, 128, 255));
    // NaN becomes 0. The next two values sit on either side of half a code: 0.0019 * 255 = 0.48
    // gives 0 and 0.002 * 255 = 0.51 gives 1.
    EXPECT_EQ(bytes.pixelColor(1, 0), QColor(0, 0, 1, 255));
    EXPECT_TRUE(FloatImage::fromQImage(QImage()).isNull());
    EXPECT_TRUE(FloatImage().toQImage().isNull());
}

// An independent, stage-by-stage grade in doubles, for checking the folded fast path.
std::array<double, 3> referenceGrade(std::array<double, 3> c, double ev, double f, double s, double temp,
                                     const CubeLUT* lut) {
    // The comparison is strict, so exactly 0.0005 is skipped. These thresholds must match those of
    // the pipeline, or the two part for values near neutral.
    if (std::abs(ev) > 0.0005) {
        for (double& v : c) {
            v *= std::pow(2.0, ev);
        }
    }
    if (lut) {
        const int n = lut->size;
        const auto e = lut->entries();
        double pos[3];
        int i0[3];
        for (int a = 0; a < 3; ++a) {
            pos[a] = std::clamp(c[std::size_t(a)], 0.0, 1.0) * (n - 1);
            // The lower corner stops at n - 2 so that its upper neighbour exists. With n = 33,
            // input 1.0 lands at 32, takes corner 31 and keeps the fraction 1.
            i0[a] = std::min(int(pos[a]), n - 2);
            // From here on pos holds the fraction inside the cell, no longer the position on the
            // grid.
            pos[a] -= i0[a];
        }
        // Tetrahedral: walk from the lower corner along the axes in falling order of their fractions.
        int order[3] = {0, 1, 2};
        std::stable_sort(order, order + 3, [&](int x, int y) { return pos[x] > pos[y]; });
        int corner[3] = {i0[0], i0[1], i0[2]};
        const auto at = [&](const int* p, int ch) {
            // Red varies fastest and each entry takes four floats. With n = 33, point (1, 2, 0) is
            // entry 1 + 66 = 67 and starts at float 268.
            return double(e[std::size_t(p[0] + p[1] * n + p[2] * n * n) * 4 + std::size_t(ch)]);
        };
        // The weights add up to 1. Fractions 0.7, 0.2 and 0.5 order the axes red, blue, green and
        // give 0.3, 0.2, 0.3 and 0.2, for the corners (0,0,0), (1,0,0), (1,0,1) and (1,1,1) of the
        // cell. Equal fractions give a weight of 0 between them, so the order of a tie does not
        // matter.
        const double weights[4] = {1 - pos[order[0]], pos[order[0]] - pos[order[1]],
                                   pos[order[1]] - pos[order[2]], pos[order[2]]};
        std::array<double, 3> out{};
        for (int step = 0; step < 4; ++step) {
            if (step > 0) {
                ++corner[order[step - 1]];
            }
            for (int ch = 0; ch < 3; ++ch) {
                out[std::size_t(ch)] += weights[step] * at(corner, ch);
            }
        }
        c = out;
    }
    if (std::abs(temp) > 0.5) {
        const double t = std::clamp(temp / 250, -1.0, 1.0);
        c[0] *= 1 + t;
        c[2] *= 1 - t;
    }
    if (std::abs(f - 1) > 0.0005) {
        for (double& v : c) {
            v = v * f + (1 - f) * 0.5;
        }
    }
    if (std::abs(s - 1) > 0.0005) {
        // Luma is taken from the colour after contrast, and before the loop, which overwrites the
        // channels it is computed from.
        const double l = 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2];
        for (double& v : c) {
            v = l + s * (v - l);
        }
    }
    return c;
}

TEST(GradePipeline, FullGradeMatchesTheStageByStageDefinitionOnEveryThreadCount) {
    const CubeLUT lut =
        std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/red_ipp2_log3g10_to_rec709_33.cube")));
    // A fixed seed repeats the same picture on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Neither 61 rows nor 5917 pixels divide evenly by 2, 3 or 8, so splitting the work has to
    // deal with a remainder.
    FloatImage image(97, 61);
    for (std::size_t i = 0; i < image.floatCount(); ++i) {
        image.pixels()[i] = unit(random);
    }
    struct Values {
        double ev, f, s, temp;
        bool withLut;
    };
    // The first and third rows differ only in the cube, which covers both paths with the same
    // values. The last row leaves the cube as the only active stage.
    const Values settings[] = {{0.7, 1.25, 1.4, -80, true},
                               {-1.3, 0.8, 0.3, 200, true},
                               {0.7, 1.25, 1.4, -80, false},
                               {0, 1, 1, 0, true}};
    for (const auto& v : settings) {
        SCOPED_TRACE(v.ev);
        const CubeLUT* cube = v.withLut ? &lut : nullptr;
        // The single-threaded result is checked against the reference and then serves as the
        // standard for the other thread counts.
        const FloatImage single = GradePipeline::apply(image, {v.ev, v.f, v.s, v.temp}, cube, 1);
        double worst = 0;
        for (std::size_t px = 0; px < std::size_t(image.width() * image.height()); ++px) {
            const float* in = image.pixels() + px * 4;
            const auto want = referenceGrade({in[0], in[1], in[2]}, v.ev, v.f, v.s, v.temp, cube);
            const float* got = single.pixels() + px * 4;
            for (int ch = 0; ch < 3; ++ch) {
                worst = std::max(worst, std::abs(got[ch] - want[std::size_t(ch)]));
            }
            ASSERT_EQ(got[3], in[3]);
        }
        EXPECT_LT(worst, 1e-5);
        // Equality is exact here: how the work is split must not change a single float. 500 asks
        // for more threads than the image has rows.
        for (int threads : {2, 3, 8, 0, 500}) {
            EXPECT_EQ(GradePipeline::apply(image, {v.ev, v.f, v.s, v.temp}, cube, threads), single)
                << threads;
        }
    }
}

// A test picture that covers the cube: red and green ramps across, blue scattered.
QImage oracleImage() {
    QImage image(128, 128, QImage::Format_RGB888);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The parity terms fill in the odd codes: x = 127 on an odd row gives 255, where x * 2
            // alone would stop at 254. Blue wraps at 256, so neighbouring pixels fall in distant
            // parts of the cube.
            image.setPixelColor(x, y, QColor(x * 2 + (y & 1), y * 2 + (x & 1), (x * 37 + y * 91) & 255));
        }
    }
    return image;
}

TEST(GradePipeline, LUTStageAgreesWithFfmpegOnRealFiles) {
    const QStringList files{"red_ipp2_log3g10_to_rec709_33.cube",
                            "arri_logc_to_rec709_davinci3d_33.cube",
                            "nuke_foundry_agx_srgb_32.cube",
                            "opendrt_rec1886_48_sci.cube",
                            "sonicfield_smpte2084_srgb_grading_33.cube",
                            "colour_foundry_colour_correct_4.cube"};
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.png"));
    const QImage picture = oracleImage();
    ASSERT_TRUE(picture.save(input));
    const FloatImage source = FloatImage::fromQImage(picture);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString lutPath = dir.filePath(QStringLiteral("lut.cube"));
        // QFile::copy does not overwrite, so from the second file on the copy below would fail
        // without this.
        QFile::remove(lutPath);
        ASSERT_TRUE(QFile::copy(testdataPath("luts/" + file), lutPath));
        const QString output = dir.filePath(QStringLiteral("out.rgb"));
        // The raw output has no header and no row padding, just three bytes per pixel. The -y flag
        // lets each round replace the file of the round before.
        const QStringList args{
            "-nostdin", "-v",       "error",    "-y",
            "-i",       input,      "-vf",      "lut3d=file=" + lutPath + ":interp=tetrahedral",
            "-f",       "rawvideo", "-pix_fmt", "rgb24",
            output};
        ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"), args));
        QFile raw(output);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray theirs = raw.readAll();
        // Guards the indexing below, which relies on exactly 49152 bytes.
        ASSERT_EQ(theirs.size(), 128 * 128 * 3);

        const CubeLUT lut = std::get<CubeLUT>(CubeLUT::load(lutPath));
        // All four values are neutral, so the cube is the only stage that acts, as in the ffmpeg
        // filter.
        const QImage ours = GradePipeline::apply(source, {0, 1, 1, 0}, &lut).toQImage();
        int worst = 0;
        for (int y = 0; y < 128; ++y) {
            const uchar* line = ours.constScanLine(y);
            for (int x = 0; x < 128; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    // char may be signed, in which case a byte of 200 would read as -56 without
                    // the cast. Our rows hold four bytes per pixel and ffmpeg's three, hence the
                    // two index formulas.
                    const int theirValue = uchar(theirs[(y * 128 + x) * 3 + ch]);
                    worst = std::max(worst, std::abs(int(line[x * 4 + ch]) - theirValue));
                }
            }
        }
        EXPECT_LE(worst, 1);

        // The clean copy that the export stages reads the same in ffmpeg.
        const QString staged = dir.filePath(QStringLiteral("active-lut.cube"));
        ASSERT_TRUE(lut.writeCube(staged));
        const QString stagedOutput = dir.filePath(QStringLiteral("staged.rgb"));
        const QStringList stagedArgs{
            "-nostdin",  "-v",       "error",    "-y",
            "-i",        input,      "-vf",      "lut3d=file=" + staged + ":interp=tetrahedral",
            "-f",        "rawvideo", "-pix_fmt", "rgb24",
            stagedOutput};
        ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"), stagedArgs));
        QFile stagedRaw(stagedOutput);
        ASSERT_TRUE(stagedRaw.open(QIODevice::ReadOnly));
        // Here the bytes must be identical, not merely within one code: ffmpeg has to get the same
        // picture from the rewritten cube as from the source file.
        EXPECT_EQ(stagedRaw.readAll(), theirs);
    }
}

} // namespace
