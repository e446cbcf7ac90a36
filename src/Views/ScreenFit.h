#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window may go: never larger than the screen it is on, at any scale factor. Rectangles are in
// device-independent pixels of the virtual desktop, as QScreen::availableGeometry gives them.
namespace ScreenFit {

// The rectangle moved and shrunk onto the screen it overlaps most (the first screen when it overlaps
// none), so that all of it lies inside that screen's available area.
QRect onto(const QRect& wanted, const QList<QRect>& available);

// A first size: the preferred one, smaller where the area is, and never below the minimum unless the area
// itself is smaller.
QSize firstSize(QSize preferred, QSize minimum, const QRect& available);

// The available areas of every screen, the primary first.
QList<QRect> availableAreas();

// Puts the window at the rectangle, fitted onto a screen.
void place(QWidget& window, const QRect& wanted);

} // namespace ScreenFit
