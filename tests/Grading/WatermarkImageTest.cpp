/*
 * Writes small PNG and SVG logos into a temporary directory, loads them through
 * WatermarkImage::load and checks the size, kind and pixels that come back. Bitmap and vector
 * fixtures both paint their left half and leave the right half clear, so one pair of sample points
 * serves both formats. rasterPixelSize picks a size, pngData renders at it, and the decoded bytes
 * are compared with it. Files that hold no image must give an empty result from load, and sizes
 * that cannot be drawn must give one from pngData.
 */
#include "Grading/WatermarkImage.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using grading::writeFile;

namespace {

// Opaque red on the left half, fully transparent on the right.
QImage halfLogo(int width, int height) {
    // The format needs an alpha channel for the clear half, and the fill must come first because a
    // new QImage starts with undefined pixels.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        // Integer division rounds down: 3001 columns get 1500 red ones, and the 1x1 image gets
        // none.
        for (int x = 0; x < width / 2; ++x) {
            image.setPixelColor(x, y, QColor(255, 0, 0));
        }
    }
    return image;
}

// Blue instead of red, so the colour alone tells which fixture was drawn. Each arg() replaces
// every copy of the lowest marker left, which is why %1 and %2 may appear twice.
QByteArray svg(int width, int height) {
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2' viewBox='0 0 %1 %2'>"
               "<rect x='0' y='0' width='%3' height='%2' fill='#0000ff'/></svg>")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .toUtf8();
}

TEST(WatermarkImage, ChoosesTheRasterSize) {
    QTemporaryDir dir;
    struct Case {
        QString file;
        QSize size;
        QSizeF pixelSize;
        QSize raster;
    };
    // The limit of 2048 applies to the longer side. Bitmaps are only scaled down to it (4000x1000
    // times 0.512 is 2048x512), while vectors are scaled up to it as well (100x50 becomes
    // 2048x1024). Neither side goes below 2, as the 1x1 row shows.
    const Case cases[] = {
        {"wide.png", {4000, 1000}, {4000, 1000}, {2048, 512}},
        {"small.png", {500, 250}, {500, 250}, {500, 250}},
        {"dot.png", {1, 1}, {1, 1}, {2, 2}},
        {"odd.png", {3001, 999}, {3001, 999}, {2048, 682}}, // 681.77 rounds up
        {"logo.svg", {100, 50}, {100, 50}, {2048, 1024}},
        {"tall.svg", {10, 400}, {10, 400}, {51, 2048}}, // 51.2
        {"logo.svgz", {100, 50}, {100, 50}, {2048, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = dir.filePath(c.file);
        const bool vector = c.file.endsWith(QLatin1String(".svg")) || c.file.endsWith(QLatin1String(".svgz"));
        if (c.file.endsWith(QLatin1String(".svgz"))) {
            // gzip names its result: logo.svg becomes logo.svgz.
            const QString plain = path.chopped(1);
            // This is the same logo.svg an earlier row wrote and has finished with; gzip then
            // replaces it with the compressed file.
            ASSERT_TRUE(writeFile(plain, svg(c.size.width(), c.size.height())));
            ASSERT_TRUE(testsupport::runTool(QStringLiteral("gzip"),
                                             {QStringLiteral("-S"), QStringLiteral("z"), plain}));
            ASSERT_TRUE(QFile::exists(path));
        } else if (vector) {
            ASSERT_TRUE(writeFile(path, svg(c.size.width(), c.size.height())));
        } else {
            ASSERT_TRUE(halfLogo(c.size.width(), c.size.height()).save(path));
        }
        const auto image = WatermarkImage::load(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->isVector(), vector);
        EXPECT_EQ(WatermarkImage::pixelSize(*image), c.pixelSize);
        EXPECT_EQ(WatermarkImage::rasterPixelSize(*image, 2048), c.raster);
    }
}

TEST(WatermarkImage, RasterisesWithTransparencyKept) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    const QString vector = dir.filePath(QStringLiteral("logo.svg"));
    ASSERT_TRUE(halfLogo(400, 100).save(png));
    ASSERT_TRUE(writeFile(vector, svg(100, 50)));
    for (const QString& path : {png, vector}) {
        SCOPED_TRACE(path.toStdString());
        const auto image = WatermarkImage::load(path);
        ASSERT_TRUE(image);
        // The PNG keeps its 400x100 and the SVG grows to 2048x1024. The samples at a quarter and
        // three quarters of the width (100 and 300, or 512 and 1536) stay well clear of the edge
        // in the middle.
        const QSize size = WatermarkImage::rasterPixelSize(*image, 2048);
        const auto bytes = WatermarkImage::pngData(*image, size);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(bytes->startsWith("\x89PNG"));
        const QImage decoded = QImage::fromData(*bytes, "PNG");
        ASSERT_EQ(decoded.size(), size);
        ASSERT_TRUE(decoded.hasAlphaChannel());
        const QColor inside = decoded.pixelColor(size.width() / 4, size.height() / 2);
        const QColor outside = decoded.pixelColor(size.width() * 3 / 4, size.height() / 2);
        EXPECT_EQ(inside.alpha(), 255);
        EXPECT_EQ(inside, path == png ? QColor(255, 0, 0) : QColor(0, 0, 255));
        EXPECT_EQ(outside.alpha(), 0);
    }
    // A size with another aspect stretches the image to fill it.
    const auto stretched = WatermarkImage::pngData(*WatermarkImage::load(png), QSizeF(40.7, 40));
    // The width of 40.7 must come out as 40, so fractions are cut off, not rounded.
    ASSERT_TRUE(stretched);
    const QImage square = QImage::fromData(*stretched, "PNG");
    EXPECT_EQ(square.size(), QSize(40, 40));
    // Row 39 is painted only if the 4:1 logo really fills the square; with its aspect kept it
    // would be 10 rows high.
    EXPECT_EQ(square.pixelColor(5, 39).alpha(), 255);
    EXPECT_EQ(square.pixelColor(35, 0).alpha(), 0);
}

TEST(WatermarkImage, AnythingThatIsNotAnImageGivesNothing) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("readme.png"));
    const QString brokenSvg = dir.filePath(QStringLiteral("broken.svg"));
    const QString sizeless = dir.filePath(QStringLiteral("sizeless.svg"));
    ASSERT_TRUE(writeFile(text, "hello"));
    ASSERT_TRUE(writeFile(brokenSvg, "<svg xmlns='http://www.w3.org/2000/svg'><rect"));
    ASSERT_TRUE(writeFile(sizeless, ""));
    const QString fifo = dir.filePath(QStringLiteral("pipe.svg"));
    // Opening a pipe that has no writer would normally wait, so load has to turn it down without
    // hanging.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
         {text, brokenSvg, sizeless, fifo, dir.filePath(QStringLiteral("absent.png")), dir.path()}) {
        EXPECT_FALSE(WatermarkImage::load(path)) << path.toStdString();
    }
    // A PNG whose name says SVG is still read, as a bitmap.
    const QString misnamed = dir.filePath(QStringLiteral("misnamed.svg"));
    ASSERT_TRUE(halfLogo(20, 10).save(misnamed, "PNG"));
    const auto image = WatermarkImage::load(misnamed);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isVector());
    EXPECT_EQ(WatermarkImage::pixelSize(*image), QSizeF(20, 10));

    // No width, a height under one pixel, a negative width and a NaN: none of them leaves a bitmap
    // to draw.
    for (QSizeF bad : {QSizeF(0, 10), QSizeF(10, 0.5), QSizeF(-3, 4), QSizeF(std::nan(""), 4)}) {
        EXPECT_FALSE(WatermarkImage::pngData(*image, bad)) << bad.width() << "x" << bad.height();
    }
    EXPECT_FALSE(WatermarkImage::pngData(WatermarkGraphic{}, QSizeF(4, 4)));
    // An empty graphic still reports 1x1, so an aspect worked out from it stays finite.
    EXPECT_EQ(WatermarkImage::pixelSize(WatermarkGraphic{}), QSizeF(1, 1));
}

} // namespace
