/*
 * Checks the watermark overlay at two levels. The first two tests call its static geometry
 * functions with plain numbers and need no widget. The fixture tests then lay a live overlay over
 * a probed clip, set the watermark through the model, send mouse events to the overlay and read
 * the result back from the model or from a rendered image. Positions and widths in the settings
 * are fractions of the fitted video, so the fixture's 800 × 450 size turns points into fractions
 * by a plain division.
 */
#include "App/LookController.h"
#include "Views/WatermarkPlacementView.h"

#include "../App/AppModelTestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr double tolerance = 1e-9;

TEST(WatermarkGeometry, TheVideoFillsTheOverlayAspectFitAndTheWatermarkKeepsItsAspect) {
    // At 800 wide a 16:9 picture is 450 high; the 150 points left over are split into 75 above and
    // 75 below.
    EXPECT_EQ(WatermarkPlacementView::fittedVideoRect({800, 600}, QSize(1920, 1080), 16.0 / 9),
              QRectF(0, 75, 800, 450));
    // With no pixel size known the aspect alone decides: a 600-point square with 100 points free
    // on either side.
    EXPECT_EQ(WatermarkPlacementView::fittedVideoRect({800, 600}, std::nullopt, 1.0),
              QRectF(100, 0, 600, 600));
    // An aspect fit one point wide would be about half a point high; the expected result is the
    // whole overlay instead.
    EXPECT_EQ(WatermarkPlacementView::fittedVideoRect({1, 600}, QSize(1920, 1080), 16.0 / 9),
              QRectF(0, 0, 1, 600));

    WatermarkSettings square;
    square.x = 0.5;
    square.y = 0.25;
    square.widthFraction = 0.2;
    // The fractions count from the video's corner, not the overlay's: x is 0.5 × 800, y is 75 +
    // 0.25 × 450, the width 0.2 × 800.
    const QRectF placed = WatermarkPlacementView::placedRect(QRectF(0, 75, 800, 450), square, 16.0 / 9, 1.0);
    EXPECT_NEAR(placed.x(), 400, tolerance);
    EXPECT_NEAR(placed.y(), 75 + 112.5, tolerance);
    EXPECT_NEAR(placed.width(), 160, tolerance);
    EXPECT_NEAR(placed.height() / 450, 0.2 * 16 / 9, tolerance); // ≈ 0.356 of the video's height
}

TEST(WatermarkGeometry, ResizingKeepsTheOppositeEdgesAndTheSmallestWidth) {
    WatermarkSettings o;
    o.x = 0.5;
    o.y = 0.5;
    o.widthFraction = 0.2;
    const double video = 16.0 / 9;
    const double image = 2.0;
    // Height as a fraction of the video's height, which is what y is measured in: 0.2 wide gives
    // 0.2 × 1.778 / 2 ≈ 0.178.
    auto height = [&](double w) { return w * video / image; };
    const struct {
        // dx is the pointer's movement as a fraction of the video's width, positive to the right:
        // it narrows from a left corner and widens from a right one.
        WatermarkCorner corner;
        double dx;
        double x, y, width;
    } cases[] = {
        // 40 points right on an 800-point video: 0.05 narrower, the right and bottom edges stay.
        {WatermarkCorner::topLeft, 40.0 / 800, 0.55, 0.5 + height(0.2) - height(0.15), 0.15},
        // Past the smallest width: the width stays 0.05 and x keeps following the pointer.
        {WatermarkCorner::topLeft, 0.3, 0.8, 0.5 + height(0.2) - height(0.05), 0.05},
        {WatermarkCorner::bottomLeft, -0.1, 0.4, 0.5, 0.3},
        {WatermarkCorner::topRight, 0.1, 0.5, 0.5 + height(0.2) - height(0.3), 0.3},
        {WatermarkCorner::bottomRight, 0.1, 0.5, 0.5, 0.3},
        // Up or down alone changes nothing: only the horizontal movement counts.
        {WatermarkCorner::bottomRight, 0, 0.5, 0.5, 0.2},
    };
    for (const auto& c : cases) {
        const WatermarkSettings r = WatermarkPlacementView::resized(o, c.corner, c.dx, video, image);
        EXPECT_NEAR(r.x, c.x, tolerance) << int(c.corner) << " " << c.dx;
        EXPECT_NEAR(r.y, c.y, tolerance) << int(c.corner) << " " << c.dx;
        EXPECT_NEAR(r.widthFraction, c.width, tolerance) << int(c.corner) << " " << c.dx;
    }
}

// The overlay over an 800 × 450 picture of a 16:9 clip, with a square watermark placed at (0.3, 0.4).
class WatermarkPlacement : public AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        addAndProbe({clip(QStringLiteral("wide.mp4"))});
        model->selectClip(model->clips().first().id);
        parent.resize(800, 450);
        overlay = new WatermarkPlacementView(*model, &parent);
        overlay->setGeometry(0, 0, 800, 450);
        parent.show();
    }
    // The image is read asynchronously, so the layout is set after the wait. On the 800 × 450
    // overlay it covers 160 × 160 points from (240, 180). A failed assertion leaves this helper,
    // not the calling test.
    void placeWatermark() {
        model->look().setWatermark(QUrl::fromLocalFile(png(QStringLiteral("logo.png"), 64, 64)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !model->look().isReadingWatermark(); }));
        model->look().updateWatermarkLayout(0.3, 0.4, 0.2);
    }
    QImage drawn() {
        QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without the window background keeps the parent's own fill out, so an opaque
        // pixel comes from the overlay.
        overlay->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
    static bool blank(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    return false;
                }
            }
        }
        return true;
    }
    // Points are in the overlay's coordinates, and the list must not be empty because the release
    // uses its last point.
    void drag(QPoint from, QList<QPoint> through) {
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        for (const QPoint p : through) {
            QTest::mouseMove(overlay, p);
        }
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, through.last());
    }

    // Owns the overlay as its Qt parent and deletes it, so no test may delete the overlay itself.
    QWidget parent;
    WatermarkPlacementView* overlay = nullptr;
};

TEST_F(WatermarkPlacement, NothingIsDrawnWithoutAWatermarkAndTheImageWithIt) {
    EXPECT_TRUE(blank(drawn()));
    placeWatermark();
    const QImage image = drawn();
    EXPECT_FALSE(blank(image));
    // The watermark's middle is the white of the image; well away from it nothing is drawn.
    EXPECT_EQ(qAlpha(image.pixel(240 + 80, 180 + 80)), 255);
    EXPECT_EQ(qAlpha(image.pixel(700, 60)), 0);
}

TEST_F(WatermarkPlacement, AMoveWorksFromWhereTheDragBegan) {
    placeWatermark();
    // (80, −45) points on the 800 × 450 video, in several steps: +0.1 in x, −0.1 in y.
    drag({300, 220}, {{302, 219}, {330, 200}, {360, 190}, {380, 175}});
    // Adding every step's offset from the press onto the already moved position would sum 2 + 30 +
    // 60 + 80 = 172 points, 0.215 instead of 0.1.
    EXPECT_NEAR(model->look().watermark().x, 0.4, 1e-6);
    EXPECT_NEAR(model->look().watermark().y, 0.3, 1e-6);
    EXPECT_NEAR(model->look().watermark().widthFraction, 0.2, 1e-6);
}

TEST_F(WatermarkPlacement, ATopLeftHandleResizesKeepingTheRightAndBottomEdges) {
    placeWatermark();
    const QRectF before = overlay->placedRect();
    // The last point is 40 right and 5 down: 40 / 800 takes 0.05 off the width, and the 5 points
    // down have no effect.
    drag(before.topLeft().toPoint(),
         {before.topLeft().toPoint() + QPoint(10, 0), before.topLeft().toPoint() + QPoint(40, 5)});
    EXPECT_NEAR(model->look().watermark().widthFraction, 0.15, 1e-6);
    EXPECT_NEAR(model->look().watermark().x, 0.35, 1e-6);
    const QRectF after = overlay->placedRect();
    EXPECT_NEAR(after.right(), before.right(), 1e-6);
    EXPECT_NEAR(after.bottom(), before.bottom(), 1e-6);
}

// Presses away from the watermark belong to the picture beneath (its press-and-hold comparison).
TEST_F(WatermarkPlacement, PressesOutsideTheHitRegionReachThePictureBeneath) {
    struct Recorder : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Counts presses that the overlay lets through to its parent; returning false leaves
            // their handling unchanged.
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } recorder;
    parent.installEventFilter(&recorder);
    placeWatermark();
    const QRectF placed = overlay->placedRect();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, (placed.topLeft() - QPointF(10, 10)).toPoint());
    EXPECT_EQ(recorder.presses, 1);
    // Six points out on both axes is about 8.5 in a straight line, yet the press is taken. The
    // count is cumulative, so staying at 1 means this press did not get through.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, (placed.topLeft() - QPointF(6, 6)).toPoint());
    EXPECT_EQ(recorder.presses, 1) << "within 8 points of the watermark the overlay takes the press";
    const auto before = model->look().watermark();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, placed.center().toPoint());
    EXPECT_EQ(model->look().watermark(), before) << "a click is not a drag";
}

} // namespace
