/*
 * Paints the histogram it was last given as three overlapping filled curves, then marks the ends
 * where channels clip. Setting a histogram only stores it and asks for a repaint; columns, scale
 * and marks are worked out again in each paint, so they follow the widget's width. Without a
 * histogram, or with one of no pixels, just the dark panel is drawn.
 */
#include "Views/HistogramView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor channelColours[3] = {QColor(255, 70, 60), QColor(70, 220, 90), QColor(70, 130, 255)};

// A clipping mark: a small triangle pointing out of the plot at one end, in the colours of the channels
// that clip there (white when all three do).
void drawMark(QPainter& painter, const QRectF& plot, bool atTop, const bool clipped[3]) {
    int red = 0;
    int green = 0;
    int blue = 0;
    int count = 0;
    // Adds up the colours of the clipping channels, as light would mix.
    for (int c = 0; c < 3; ++c) {
        if (clipped[c]) {
            red += channelColours[c].red();
            green += channelColours[c].green();
            blue += channelColours[c].blue();
            ++count;
        }
    }
    if (count == 0) {
        return;
    }
    // Red and green together give 325, 290 and 150, held to 255, 255 and 150: a yellow. Without
    // the limit the sums would leave QColor's range.
    const QColor colour = count == 3 ? QColor(245, 245, 245)
                                     : QColor(std::min(255, red), std::min(255, green), std::min(255, blue));
    const double x = atTop ? plot.right() : plot.left();
    const double inward = atTop ? -7 : 7;
    QPainterPath triangle;
    triangle.moveTo(x, plot.top());
    triangle.lineTo(x + inward, plot.top());
    triangle.lineTo(x, plot.top() + 7);
    triangle.closeSubpath();
    painter.fillPath(triangle, colour);
    // A bar 2 wide runs down the same edge, shifted inwards at the right so that it stays within
    // the plot.
    painter.fillRect(QRectF(atTop ? x - 2 : x, plot.top(), 2, plot.height()), colour);
}

} // namespace

HistogramView::HistogramView(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(preferredHeight);
    setToolTip(
        tr("Histogram of the graded picture; a mark at either end shows clipped shadows or highlights"));
}

void HistogramView::setHistogram(std::optional<RGBHistogram> histogram) {
    histogram_ = std::move(histogram);
    update();
}

QSize HistogramView::sizeHint() const {
    return QSize(256, preferredHeight);
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(255, 255, 255, 40));
    painter.setBrush(QColor(18, 18, 18));
    painter.drawRoundedRect(frame, 5, 5);
    if (!histogram_ || histogram_->pixels == 0) {
        return;
    }
    const QRectF plot = frame.adjusted(6, 5, -6, -4);
    // Columns of a few code values each, so that the curve reads at this size; the scale ignores the two
    // ends, where clipping would flatten everything else, and is a square root's, so that the flat areas
    // of a picture (one tall column each) leave its gradations visible.
    const int columns = std::clamp(int(plot.width() / 2), 16, 256);
    // One run of columns per channel, one after the other: channel c starts at c * columns.
    std::vector<double> sums(std::size_t(columns) * 3, 0.0);
    double tallest = 0;
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            // With 100 columns, values 0 to 2 fall into column 0 and 255 into column 99, so the
            // index stays below columns.
            const int column = v * columns / 256;
            sums[std::size_t(c * columns + column)] += histogram_->counts[std::size_t(c)][std::size_t(v)];
        }
        // All three channels share one maximum, so their heights can be compared with each other.
        for (int column = 1; column + 1 < columns; ++column) {
            tallest = std::max(tallest, sums[std::size_t(c * columns + column)]);
        }
    }
    // When every pixel lies in the end columns the maximum is still 0; this avoids dividing by it.
    tallest = std::max(tallest, 1.0);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int c = 0; c < 3; ++c) {
        QPainterPath curve;
        curve.moveTo(plot.left(), plot.bottom());
        for (int column = 0; column < columns; ++column) {
            // A column with a quarter of the tallest count is drawn at half the height. The end
            // columns can exceed the maximum they were left out of, so they are cut off at the
            // top.
            const double height = std::min(1.0, std::sqrt(sums[std::size_t(c * columns + column)] / tallest));
            const double x0 = plot.left() + plot.width() * column / columns;
            const double x1 = plot.left() + plot.width() * (column + 1) / columns;
            const double y = plot.bottom() - height * plot.height();
            // Two points at one height give each column a flat top.
            curve.lineTo(x0, y);
            curve.lineTo(x1, y);
        }
        curve.lineTo(plot.right(), plot.bottom());
        curve.closeSubpath();
        QColor fill = channelColours[c];
        fill.setAlpha(150);
        painter.fillPath(curve, fill);
    }
    // Back to normal painting, otherwise the marks would be added to the curves beneath them.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const bool high[3] = {histogram_->clipsHighlights(0), histogram_->clipsHighlights(1),
                          histogram_->clipsHighlights(2)};
    const bool low[3] = {histogram_->clipsShadows(0), histogram_->clipsShadows(1),
                         histogram_->clipsShadows(2)};
    drawMark(painter, plot, true, high);
    drawMark(painter, plot, false, low);
}
