#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

// Keeps a turn of the mouse wheel over a scrolling column from changing the controls that pass under the
// pointer: a slider, combo box or spin box takes the wheel only while it has the keyboard focus (clicked
// or tabbed to); otherwise the wheel scrolls the column. The controls no longer take the focus from the
// wheel itself, which would hand them the very turn meant for scrolling.
class WheelScrollGuard : public QObject {
    Q_OBJECT

public:
    explicit WheelScrollGuard(QAbstractScrollArea* area);

    // Guards every such control inside the area's widget as it is now.
    void guardControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractScrollArea> area_;
};
