/*
 * Chooses a screen for a wanted rectangle and fits the rectangle into that screen's available
 * area. place() feeds onto() with the areas of the current screens, primary first, which makes the
 * primary the fallback for a window that lies on none.
 */
#include "Views/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenFit {

QRect onto(const QRect& wanted, const QList<QRect>& available) {
    if (available.isEmpty()) {
        return wanted;
    }
    QRect screen = available.first();
    qint64 best = 0;
    for (const QRect& area : available) {
        const QRect common = area.intersected(wanted);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // Strictly greater, so equal overlaps keep the earlier screen and no overlap keeps the
        // first.
        if (overlap > best) {
            best = overlap;
            screen = area;
        }
    }
    // Shrunk before it is moved, because std::clamp needs its upper bound not to lie below its
    // lower one.
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(screen.size()));
    // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a window 400
    // wide at 1800 moves to 1520.
    fitted.moveLeft(std::clamp(fitted.left(), screen.left(), screen.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), screen.top(), screen.bottom() - fitted.height() + 1));
    return fitted;
}

QSize firstSize(QSize preferred, QSize minimum, const QRect& available) {
    // The area is applied last, so it wins over the minimum.
    return preferred.expandedTo(minimum).boundedTo(available.size());
}

QList<QRect> availableAreas() {
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        areas << primary->availableGeometry();
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas << screen->availableGeometry();
        }
    }
    return areas;
}

void place(QWidget& window, const QRect& wanted) {
    window.setGeometry(onto(wanted, availableAreas()));
}

} // namespace ScreenFit
