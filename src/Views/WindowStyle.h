#pragma once

#include <QProxyStyle>

// Fusion, which draws alike on every desktop and takes the window's palette whole, with the edge of the
// check boxes drawn from the text colour: Fusion darkens the window colour for it, which on a dark palette
// leaves the box without a visible edge.
class WindowStyle : public QProxyStyle {
    Q_OBJECT

public:
    WindowStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
