/*
 * Leaves the drawing of primitives to Fusion and then strokes a rounded edge over check box
 * indicators, half transparent when the box is disabled.
 */
#include "Views/WindowStyle.h"

#include "Views/Palette.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

WindowStyle::WindowStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    // Fusion goes first so that the edge lies on top; without a brush, the check mark stays
    // visible.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor edge = Palette::tertiaryText(option->palette);
    if (!(option->state & State_Enabled)) {
        edge.setAlphaF(0.5f);
    }
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on its path: for a box from 0 to 16 the path runs from 0.5 to 15.5, and
    // the stroke fills whole pixels inside the box.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}
