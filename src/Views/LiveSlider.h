#pragma once

#include <QSlider>

// A horizontal slider over a range of doubles for values that travel to the model on every movement and
// come back from it. A press on the slider begins an edit and the release ends it (one notice each, also
// for a click that does not move); while the mouse holds it, values from the model do not move the knob,
// so the knob follows only the mouse. A click on the groove jumps there.
class LiveSlider : public QSlider {
    Q_OBJECT

public:
    // Positions between the ends of the range; fine enough that a drag over a wide slider is smooth.
    static constexpr int steps = 10000;
    // Values closer than this to the shown one are not written back.
    static constexpr double writeBackTolerance = 0.0001;

    using ValueText = QString (*)(double);

    explicit LiveSlider(QWidget* parent = nullptr);

    double value() const { return value_; }
    double minimumValue() const { return minimum_; }
    double maximumValue() const { return maximum_; }
    // True from a press on the slider until its release.
    bool isTracking() const { return tracking_; }

    // The value from the model: ignored while tracking, or when it differs from the shown one by no more
    // than writeBackTolerance. Announces nothing.
    void setValue(double value);
    // Announces nothing either; an upper bound below the lower one is taken as the lower one.
    void setRange(double minimum, double maximum);
    // How assistive tools read the value, with its unit ("+0.50 EV"); the plain number without one.
    void setValueText(ValueText text) { valueText_ = text; }
    QString valueText() const;
    // A value set as the user would set it (by an assistive tool): one edit, from its start to its end.
    void setValueAsUser(double value);

signals:
    // true when a press on the slider begins an edit, false when it ends.
    void editingChanged(bool editing);
    // The slider's value after every change the user makes (mouse, keyboard, wheel).
    void changed(double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showValue();
    void positionChanged(int position);
    // Ends an edit the release of which will never arrive (the slider was disabled or hidden meanwhile).
    void endTracking();

    double minimum_ = 0;
    double maximum_ = 1;
    double value_ = 0;
    bool tracking_ = false;
    bool settingPosition_ = false;
    ValueText valueText_ = nullptr;
};
