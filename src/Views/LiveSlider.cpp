#include "Views/LiveSlider.h"

#include <QEvent>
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

} // namespace

LiveSlider::LiveSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    auto* style = new JumpToClickStyle;
    style->setParent(this);
    setStyle(style);
    QSlider::setRange(0, steps);
    setSingleStep(steps / 100);
    setPageStep(steps / 10);
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, &LiveSlider::positionChanged);
}

void LiveSlider::setValue(double value) {
    if (tracking_ || !std::isfinite(value) || std::abs(value - value_) <= writeBackTolerance) {
        return;
    }
    value_ = value;
    showValue();
}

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
    emit editingChanged(true);
    QSlider::mousePressEvent(event);
}

void LiveSlider::mouseReleaseEvent(QMouseEvent* event) {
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
    tracking_ = false;
    emit editingChanged(false);
}
