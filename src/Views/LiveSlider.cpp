/*
 * Maps a range of doubles onto the whole positions of a QSlider and keeps the exact double beside
 * the position. A user's movement reaches positionChanged, which derives the value and emits
 * changed; a value from the program goes through setValue and showValue, which move the knob under
 * settingPosition_ so that nothing is emitted. tracking_ marks an open edit, begun by a press or
 * by setValueAsUser and closed by endTracking.
 */
#include "Views/LiveSlider.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QProxyStyle>

#include <algorithm>
#include <cmath>

namespace {

// A left click on the groove puts the knob there (as scrubbers do) instead of stepping a page.
class JumpToClickStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The slider as assistive tools see it: its value in the slider's own units and words, not the position
// of the knob among the steps.
class LiveSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LiveSliderAccessible(LiveSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // With two base classes, the value interface lies at another address than the object's start,
    // so the cast must come before the conversion to void*.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? slider()->valueText() : QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override {
        if (slider()->isEnabled()) {
            slider()->setValueAsUser(value.toDouble());
        }
    }
    QVariant maximumValue() const override { return slider()->maximumValue(); }
    QVariant minimumValue() const override { return slider()->minimumValue(); }
    // One arrow key step in the slider's units: a range of -2 to 2 with a single step of 100 gives
    // 4 * 100 / 10000 = 0.04.
    QVariant minimumStepSize() const override {
        return (slider()->maximumValue() - slider()->minimumValue()) * slider()->singleStep() /
               LiveSlider::steps;
    }

private:
    LiveSlider* slider() const { return static_cast<LiveSlider*>(object()); }
};

// Qt finds the class by its name as text, so renaming LiveSlider means changing the string too.
// Null lets Qt go on to other factories.
QAccessibleInterface* accessibleLiveSlider(const QString& className, QObject* object) {
    if (className == QLatin1String("LiveSlider") && object != nullptr && object->isWidgetType()) {
        return new LiveSliderAccessible(static_cast<LiveSlider*>(object));
    }
    return nullptr;
}

} // namespace

LiveSlider::LiveSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    // setStyle() does not take ownership, so the slider becomes the style's parent and deletes it.
    auto* style = new JumpToClickStyle;
    style->setParent(this);
    setStyle(style);
    QSlider::setRange(0, steps);
    setSingleStep(steps / 100);
    setPageStep(steps / 10);
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, &LiveSlider::positionChanged);
    // Qt keeps one entry per factory, so every slider may ask.
    QAccessible::installFactory(&accessibleLiveSlider);
}

QString LiveSlider::valueText() const {
    return valueText_ != nullptr ? valueText_(value_) : QLocale().toString(value_, 'f', 2);
}

// Refused during another edit, whose end it would announce too early. The value is rounded to a
// position: 1 in a range of 0 to 3 lands on 3333 and becomes 0.9999.
void LiveSlider::setValueAsUser(double value) {
    if (!std::isfinite(value) || tracking_) {
        return;
    }
    const double span = maximum_ - minimum_;
    const double fraction = span > 0 ? std::clamp((value - minimum_) / span, 0.0, 1.0) : 0.0;
    tracking_ = true;
    emit editingChanged(true);
    // Through the position, as a key press goes, so that the value is the one the knob can show.
    QSlider::setValue(int(std::lround(fraction * steps)));
    endTracking();
}

// The tolerance swallows the echo of a value just sent to the model. The value is stored unrounded
// and unclamped; only the knob stops at the ends.
void LiveSlider::setValue(double value) {
    if (tracking_ || !std::isfinite(value) || std::abs(value - value_) <= writeBackTolerance) {
        return;
    }
    value_ = value;
    showValue();
}

// The value survives a change of range and only the knob moves: 0.5 sits at 5000 in 0 to 1, and at
// 2500 in 0 to 2.
void LiveSlider::setRange(double minimum, double maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        return;
    }
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    showValue();
}

void LiveSlider::showValue() {
    const double span = maximum_ - minimum_;
    const double fraction = span > 0 ? std::clamp((value_ - minimum_) / span, 0.0, 1.0) : 0.0;
    // QSlider::setValue() calls positionChanged before it returns; without the flag the exact
    // value would be replaced by the rounded one and sent out as a user's change.
    settingPosition_ = true;
    QSlider::setValue(int(std::lround(fraction * steps)));
    settingPosition_ = false;
}

void LiveSlider::positionChanged(int position) {
    if (settingPosition_) {
        return;
    }
    value_ = minimum_ + (maximum_ - minimum_) * double(position) / steps;
    emit changed(value_);
}

void LiveSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || tracking_) {
        QSlider::mousePressEvent(event);
        return;
    }
    tracking_ = true;
    // Announced before the base class handles the press, because a click on the groove already
    // moves the knob there and emits changed.
    emit editingChanged(true);
    QSlider::mousePressEvent(event);
}

void LiveSlider::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so that a last movement is reported before the edit ends.
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        endTracking();
    }
}

void LiveSlider::changeEvent(QEvent* event) {
    QSlider::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        endTracking();
    }
}

void LiveSlider::hideEvent(QHideEvent* event) {
    QSlider::hideEvent(event);
    endTracking();
}

void LiveSlider::endTracking() {
    if (!tracking_) {
        return;
    }
    // Cleared before the notice, so that a handler which answers with setValue() is heeded again.
    tracking_ = false;
    emit editingChanged(false);
}
