#include "Grading/GradeDefinition.h"
#include "Grading/GradePipeline.h"

#include "Grading/CubeLUT.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using GradeDefinition::Maths;

// A grey ramp, one pixel per code value given.
FloatImage greys(std::initializer_list<int> values) {
    FloatImage image(int(values.size()), 1);
    float* p = image.pixels();
    for (const int v : values) {
        p[0] = p[1] = p[2] = float(v) / 255;
        p[3] = 1;
        p += 4;
    }
    return image;
}

std::vector<int> codeValues(const FloatImage& image, int channel) {
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x) {
        values.push_back(int(std::lround(std::clamp(image.pixels()[x * 4 + channel], 0.0f, 1.0f) * 255)));
    }
    return values;
}

// Exposure up with contrast down, on a grey ramp: the preview folds the gain into its matrix and keeps the
// lowest step apart; the export clips after the gain, so its contrast finds four whites and makes one grey
// of them. Both stand; each definition must give its own. (ffmpeg's chain gives the export's 192.)
TEST(GradeDefinition, ExposureUpWithContrastDownIsClippedFirstOnlyInTheExportsMaths) {
    const Grade grade{1, 0.5, 1, 0};
    const FloatImage ramp = greys({159, 191, 223, 255});
    const FloatImage preview = GradePipeline::apply(ramp, grade, nullptr);
    EXPECT_EQ(codeValues(preview, 1), (std::vector<int>{223, 255, 255, 255}));
    const FloatImage exported = GradePipeline::apply(ramp, grade, nullptr, 1, {Maths::exported});
    EXPECT_EQ(codeValues(exported, 1), (std::vector<int>{192, 192, 192, 192}));
}

// White balance: the preview scales red and blue; the export's colorbalance adds to red and takes from
// blue by the pixel's lightness, so mid-grey (all highlight weight) moves by 0.7 × t.
TEST(GradeDefinition, WhiteBalanceScalesInThePreviewAndShiftsByLightnessInTheExport) {
    const Grade warm{0, 1, 1, 120};
    const FloatImage grey = greys({128, 0, 255});
    const FloatImage preview = GradePipeline::apply(grey, warm, nullptr);
    EXPECT_EQ(codeValues(preview, 0)[0], 189);
    const FloatImage exported = GradePipeline::apply(grey, warm, nullptr, 1, {Maths::exported});
    EXPECT_EQ(codeValues(exported, 0), (std::vector<int>{214, 86, 255})) << "ffmpeg gives mid-grey 213.7";
    EXPECT_EQ(codeValues(exported, 1), (std::vector<int>{128, 0, 255}));
    EXPECT_EQ(codeValues(exported, 2), (std::vector<int>{42, 0, 169}));
}

// eq's contrast on luma in its fixed point (measured on every code value against ffmpeg's eq): 8-bit luma
// 235 at contrast 0.8 becomes 212, 16 becomes 37; the change lands on all three channels alike.
TEST(GradeDefinition, TheExportsContrastActsOnTheLumaOfTheClipsMatrix) {
    const Grade flatter{0, 0.8, 1, 0};
    const FloatImage extremes = greys({255, 0});
    const FloatImage out =
        GradePipeline::apply(extremes, flatter, nullptr, 1, {Maths::exported, GradeDefinition::bt709Luma});
    // White: 1 + (212 − 235) / 219 = 228 / 255; black: (37 − 16) / 219 = 24 / 255.
    EXPECT_EQ(codeValues(out, 0), (std::vector<int>{228, 24}));
    EXPECT_EQ(codeValues(out, 2), (std::vector<int>{228, 24}));
    // A saturated red has little BT.709 luma but more BT.601 luma: the matrix decides how far it moves.
    FloatImage red(1, 1);
    red.pixels()[0] = 1;
    const Grade stronger{0, 1.5, 1, 0};
    const float by709 =
        GradePipeline::apply(red, stronger, nullptr, 1, {Maths::exported, GradeDefinition::bt709Luma})
            .pixels()[0];
    const float by601 =
        GradePipeline::apply(red, stronger, nullptr, 1, {Maths::exported, GradeDefinition::bt601Luma})
            .pixels()[0];
    EXPECT_LT(by709, by601 - 0.03f);
}

// The scalar loops, built on every machine, give the SSE2 ones' numbers (NaN and out-of-range values
// included), on a row whose length leaves a tail after the four-pixel groups.
TEST(GradeDefinition, TheScalarLoopsGiveTheNumbersOfTheFastOnes) {
    const CubeLUT cube = std::get<CubeLUT>(CubeLUT::parse(grading::cubeText(5, [](int r, int g, int b) {
        return std::array<float, 3>{(r / 4.0f) * (r / 4.0f), 1.0f - g / 4.0f, b / 8.0f + 0.4f};
    })));
    FloatImage image(67, 3);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> wide(-0.2f, 1.3f);
    for (int i = 0; i < image.width() * image.height() * 4; ++i) {
        image.pixels()[i] = wide(random);
    }
    image.pixels()[0] = std::numeric_limits<float>::quiet_NaN();
    image.pixels()[5] = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        Grade grade;
        const CubeLUT* lut;
    } cases[] = {
        {"matrix", {0.4, 1.3, 0.6, -90}, nullptr},
        {"cube and matrix", {0.4, 1.3, 0.6, -90}, &cube},
        {"cube alone", {}, &cube},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kernel = GradeDefinition::previewKernel(c.grade, c.lut);
        const FloatImage fast = GradePipeline::apply(image, kernel, 1, GradePipeline::Code::fastest);
        const FloatImage scalar = GradePipeline::apply(image, kernel, 1, GradePipeline::Code::scalar);
        for (int i = 0; i < image.width() * image.height() * 4; ++i) {
            const float a = fast.pixels()[i];
            const float b = scalar.pixels()[i];
            if (!std::isfinite(a) || !std::isfinite(b)) {
                EXPECT_TRUE(c.lut == nullptr && (a == b || (std::isnan(a) && std::isnan(b))))
                    << "value " << i;
            } else {
                EXPECT_NEAR(a, b, 1e-5f * std::max(1.0f, std::abs(a))) << "value " << i;
            }
        }
    }
}

} // namespace
