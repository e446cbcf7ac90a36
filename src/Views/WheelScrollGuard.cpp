/*
 * Puts an event filter on the controls under a scroll area that react to the wheel, and sends a
 * turn over a control without focus to the area's viewport as a new wheel event. The filter sits
 * on each control, so one created after guardControls has run is not covered until it runs again.
 * The area is held by a QPointer: once it is gone, events pass through unchanged.
 */
#include "Views/WheelScrollGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QWheelEvent>

namespace {

bool takesTheWheel(const QWidget* widget) {
    return qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

} // namespace

WheelScrollGuard::WheelScrollGuard(QAbstractScrollArea* area)
    : QObject(area)
    , area_(area) {}

void WheelScrollGuard::guardControls() {
    // A QScrollArea holds its controls in its content widget; for other scroll areas the search
    // starts at the viewport.
    auto* scroll = qobject_cast<QScrollArea*>(area_.data());
    QWidget* content = scroll != nullptr ? scroll->widget() : area_->viewport();
    if (content == nullptr) {
        return;
    }
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!takesTheWheel(widget)) {
            continue;
        }
        // StrongFocus still allows focus by Tab and click. Other policies stay as set, so a
        // control with NoFocus does not gain any.
        if (widget->focusPolicy() == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
        }
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

bool WheelScrollGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || area_.isNull()) {
        return false;
    }
    auto* control = static_cast<QWidget*>(watched);
    if (control->hasFocus()) {
        return false;
    }
    // The column scrolls as if the pointer were over its empty space.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = area_->viewport();
    // The new event goes to the viewport, so its local position must be in the viewport's
    // coordinates, not the control's.
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent scroll(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       Qt::MouseEventNotSynthesized, wheel->pointingDevice());
    QApplication::sendEvent(viewport, &scroll);
    // Taken: the parents the application would hand an ignored turn to must not scroll a second time.
    event->accept();
    return true;
}
