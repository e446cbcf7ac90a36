/*
 * Checks that clamping a watermark's width, opacity and position keeps it inside the frame,
 * whatever the aspects of image and frame.
 */
#include "Models/WatermarkSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(WatermarkSettings, ClampsWidthOpacityAndPosition) {
    WatermarkSettings settings;
    EXPECT_FALSE(settings.isEnabled());
    settings.widthFraction = 0.9;
    settings.opacity = 0;
    const auto clamped = settings.clamped(1.0, 16.0 / 9.0);
    // The width is first cut to 0.8. A square image would then be 16/9 x 0.8 = 1.42 frame heights
    // tall, so it shrinks until its height is 0.96, which leaves a width of 0.54.
    EXPECT_DOUBLE_EQ(clamped.widthFraction, 0.8 * 0.96 / (16.0 / 9.0 * 0.8));
    EXPECT_DOUBLE_EQ(clamped.opacity, 0.05);

    WatermarkSettings wide;
    wide.widthFraction = 0.9;
    const auto unknownAspect = wide.clamped(0, 0);
    EXPECT_DOUBLE_EQ(unknownAspect.widthFraction, 0.8);
    // The right edge may not pass 1, so x moves to 1 - 0.8.
    EXPECT_NEAR(unknownAspect.x, 0.2, 1e-12);
}

TEST(WatermarkSettings, TallImageIsShrunkToFitTheFrameHeight) {
    WatermarkSettings settings;
    settings.url = QUrl::fromLocalFile(QStringLiteral("/logo.png"));
    const auto clamped = settings.clamped(0.25, 16.0 / 9.0);
    // 0.96 x 0.25 / (16/9) is 0.135; y then has only 1 - 0.96 left.
    EXPECT_NEAR(clamped.widthFraction, 0.135, 1e-12);
    EXPECT_NEAR(clamped.y, 0.04, 1e-12);
    EXPECT_NEAR(clamped.x, 0.78, 1e-12);
    EXPECT_EQ(clamped.url, settings.url);
    EXPECT_TRUE(clamped.isEnabled());
}

TEST(WatermarkSettings, AlwaysInsideTheFrame) {
    for (double x : {-1.0, 0.0, 0.5, 2.0}) {
        for (double y : {-1.0, 0.5, 2.0}) {
            WatermarkSettings settings;
            settings.x = x;
            settings.y = y;
            settings.widthFraction = 0.5;
            const auto c = settings.clamped(2.0, 16.0 / 9.0);
            // Height as a fraction of the frame: frame aspect times width, divided by the image's
            // aspect of 2.
            const double h = 16.0 / 9.0 * c.widthFraction / 2.0;
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.widthFraction, 1 + 1e-12);
            EXPECT_LE(c.y + h, 1 + 1e-12);
        }
    }
}

} // namespace
