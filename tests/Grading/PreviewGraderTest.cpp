/*
 * Checks when PreviewGrader has a graded picture to offer and which colours it holds, then which
 * files PixelImage::load accepts. A grader is given a source image and optionally a LUT, and
 * render returns an image or nothing. It returns nothing without a source, for neutral values
 * without a LUT, and for a source only one pixel wide or high. Both are kept between calls, so the
 * tests change them step by step on one grader.
 */
#include "Grading/PreviewGrader.h"
#include "Grading/PixelImage.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using grading::writeFile;

namespace {

// Each pixel encodes its position in red and green. Sizes must stay within 9 by 7, since x * 30
// and y * 40 may not pass 255.
QImage still(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(x * 30, y * 40, 100));
        }
    }
    return image;
}

// Swaps red and blue and inverts green: easy to read back exactly at the corners of the grid.
std::string swappingCube() {
    return grading::cubeText(2, [](int r, int g, int b) {
        return std::array<float, 3>{float(b), 1.0f - float(g), float(r)};
    });
}

TEST(PreviewGrader, RendersOnlyWhenThereIsSomethingToShow) {
    PreviewGrader grader;
    // Exposure 1 is far from neutral, so the missing source image is the only reason to return
    // nothing.
    EXPECT_FALSE(grader.render({1, 1, 1, 0}));

    grader.sourceImage = still(8, 6);
    EXPECT_FALSE(grader.render({0, 1, 1, 0})) << "neutral values and no LUT show the ungraded still";
    EXPECT_FALSE(grader.render({0.0004, 1.0004, 0.9996, 0.4}));

    // 0.0005 is not neutral here, but the grade maths skip it: an ungraded copy.
    const auto copy = grader.render({0.0005, 1, 1, 0});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), QSize(8, 6));
    // The skipped exposure leaves the colours alone, but the result is in RGBA8888, so the source
    // is converted before the two are compared.
    EXPECT_EQ(*copy, grader.sourceImage->convertToFormat(QImage::Format_RGBA8888));

    const auto brighter = grader.render({1, 1, 1, 0});
    ASSERT_TRUE(brighter);
    // Pixel (1, 1) is (30, 40, 100) in the source, and exposure +1 doubles it.
    EXPECT_EQ(brighter->pixelColor(1, 1), QColor(60, 80, 200));
    EXPECT_EQ(brighter->pixelColor(7, 5), QColor(255, 255, 200)); // 420 and 400 clamp

    for (QSize tiny : {QSize(1, 1), QSize(2, 1), QSize(1, 5)}) {
        grader.sourceImage = still(tiny.width(), tiny.height());
        // The exposure would change the picture, so the size alone causes the refusal.
        EXPECT_FALSE(grader.render({1, 1, 1, 0})) << tiny.width() << "x" << tiny.height();
    }
    grader.sourceImage.reset();
    EXPECT_FALSE(grader.render({1, 1, 1, 0}));
}

TEST(PreviewGrader, AppliesTheChosenLUTAndForgetsABadOne) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("swap.cube"));
    const QString bad = dir.filePath(QStringLiteral("bad.cube"));
    ASSERT_TRUE(writeFile(good, QByteArray::fromStdString(swappingCube())));
    // The header promises eight entries and only one follows, so the parse fails.
    ASSERT_TRUE(writeFile(bad, "LUT_3D_SIZE 2\n0 0 0\n"));

    PreviewGrader grader;
    grader.sourceImage = QImage(4, 4, QImage::Format_RGB32);
    grader.sourceImage->fill(QColor(255, 0, 0));

    grader.setLUT(good);
    ASSERT_TRUE(grader.lut());
    const auto graded = grader.render({0, 1, 1, 0});
    ASSERT_TRUE(graded) << "a LUT with neutral values still grades";
    // Red is grid point (1, 0, 0), where the cube holds (b, 1 - g, r) = (0, 1, 1).
    EXPECT_EQ(graded->pixelColor(2, 2), QColor(0, 255, 255));

    grader.setLUT(bad);
    // The failed load must also drop the LUT set before, or the still would go on showing a look
    // that is no longer chosen.
    EXPECT_FALSE(grader.lut());
    EXPECT_FALSE(grader.render({0, 1, 1, 0}));
    const auto withoutLut = grader.render({-1, 1, 1, 0});
    ASSERT_TRUE(withoutLut);
    // 255 / 2 = 127.5 rounds up to 128; no trace of the swapped colours may remain.
    EXPECT_EQ(withoutLut->pixelColor(0, 0), QColor(128, 0, 0));

    // Loaded again first, so that clearing has something to remove.
    grader.setLUT(good);
    grader.setLUT(std::optional<QString>());
    EXPECT_FALSE(grader.lut());
    grader.setLUT(dir.filePath(QStringLiteral("absent.cube")));
    EXPECT_FALSE(grader.lut());
}

TEST(PixelImage, DecodesStillsAsStoredAndRejectsOtherFiles) {
    QTemporaryDir dir;
    // A still written by ffmpeg itself, as the frame extraction does.
    const QString frame = dir.filePath(QStringLiteral("frame.png"));
    // Asking for rgb24 avoids a detour through YUV, whose rounding could shift the colour compared
    // exactly below.
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"),
                                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "color=c=0x3366CC:s=64x36,format=rgb24", "-frames:v", "1", frame}));
    const auto image = PixelImage::load(frame);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 36));
    EXPECT_EQ(image->pixelColor(10, 10), QColor(0x33, 0x66, 0xCC));

    const QString text = dir.filePath(QStringLiteral("notes.png"));
    // The name ends in .png, so only the contents can give the file away.
    ASSERT_TRUE(writeFile(text, "not an image at all"));
    EXPECT_FALSE(PixelImage::load(text));
    EXPECT_FALSE(PixelImage::load(dir.filePath(QStringLiteral("absent.png"))));
    EXPECT_FALSE(PixelImage::load(dir.path()));
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally waits until a writer appears. None does here, so a
    // loader that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(PixelImage::load(fifo));
}

} // namespace
