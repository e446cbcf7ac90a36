/*
 * Draws a radio button as one segment of a joined bar, with the fill, text and outline taken from
 * the palette. The edge given at construction decides which ends are rounded, while checking and
 * exclusivity stay with QRadioButton.
 */
#include "Views/SegmentButton.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SegmentButton::SegmentButton(const QString& text, Edge edge, QWidget* parent)
    : QRadioButton(text, parent)
    , edge_(edge) {
    setMinimumHeight(24);
}

QSize SegmentButton::sizeHint() const {
    // Leaves 12 pixels on either side of the text and 4 above and below it, and never goes under
    // the height of 24 set in the constructor.
    return {fontMetrics().horizontalAdvance(text()) + 24, std::max(24, fontMetrics().height() + 8)};
}

QSize SegmentButton::minimumSizeHint() const {
    // The same as the hint, so that a layout does not squeeze the text.
    return sizeHint();
}

bool SegmentButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const bool enabled = isEnabled();
    QColor fill = isChecked() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Button);
    QColor text =
        isChecked() ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::ButtonText);
    if (!enabled) {
        fill.setAlphaF(fill.alphaF() * 0.45f);
        text = colours.color(QPalette::Disabled, QPalette::ButtonText);
    }
    // Rounded only at the outer ends, so the options read as one control.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 5;
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    // A rectangle over the left half squares its corners, and the one below does so for the right
    // half; a middle segment gets both and ends up a plain rectangle.
    if (edge_ != Edge::first) {
        shape.addRect(area.adjusted(0, 0, -area.width() / 2, 0));
    }
    if (edge_ != Edge::last) {
        shape.addRect(area.adjusted(area.width() / 2, 0, 0, 0));
    }
    // Under the default odd-even rule the overlapping halves would cancel out and leave holes.
    // simplified() then merges the parts, so no inner edges are drawn.
    shape.setFillRule(Qt::WindingFill);
    const QPainterPath outline = shape.simplified();
    painter.fillPath(outline, fill);
    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    painter.drawPath(outline);
    if (hasFocus()) {
        // The keyboard's place: a ring just inside the segment, in the colour of its text.
        QPainterPath ring;
        // Inset by 2 with a radius of 5 - 2 = 3, which keeps the curve parallel to the outer one.
        ring.addRoundedRect(area.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        QColor mark = text;
        mark.setAlphaF(0.6f);
        painter.setPen(QPen(mark, 1));
        painter.drawPath(ring);
    }
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}
