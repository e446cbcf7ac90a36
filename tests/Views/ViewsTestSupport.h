#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace viewtest {

// Sends one left-button mouse event straight to the widget, as the window system would deliver it.
inline void mouse(QWidget* widget, QEvent::Type type, QPointF point) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPointF point) {
    mouse(widget, QEvent::MouseButtonPress, point);
}
inline void drag(QWidget* widget, QPointF point) {
    mouse(widget, QEvent::MouseMove, point);
}
inline void release(QWidget* widget, QPointF point) {
    mouse(widget, QEvent::MouseButtonRelease, point);
}

// A move with no button held (hovering).
inline void hover(QWidget* widget, QPointF point) {
    QMouseEvent event(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace viewtest
