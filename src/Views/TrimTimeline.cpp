/*
 * Draws a clip's trim range and playhead, and turns mouse drags into signals carrying a time in
 * seconds. Press, move and release share one drag target: the press picks it by hit testing, moves
 * report through it, and the release clears it. Drawing and hit testing place times with the same
 * mapping, and dragging uses its inverse. A drag changes no stored time, so the picture follows
 * only once the setters are called. The slider interface for assistive tools reads the same state
 * and sends its changes out as a complete scrub.
 */
#include "Views/TrimTimeline.h"

#include "Models/TimeFormatting.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QColor towardsWhite(const QColor& color, double amount) {
    // Moves a channel the given share of its remaining distance to 1: with 0.18, a channel of 0.5
    // becomes 0.59.
    const auto mix = [amount](float channel) { return channel + float(amount) * (1.0f - channel); };
    return QColor::fromRgbF(mix(color.redF()), mix(color.greenF()), mix(color.blueF()), color.alphaF());
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The timeline as a slider over the clip for assistive tools: the playhead is its value, read with the in
// and out points.
class TrimTimelineAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TrimTimelineAccessible(TrimTimeline* timeline)
        : QAccessibleWidget(timeline, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast happens here because this is the second base class, whose address can
            // differ from the object's own once it is a void pointer.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? timeline()->valueText() : QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return timeline()->playhead(); }
    void setCurrentValue(const QVariant& value) override { timeline()->scrubTo(value.toDouble()); }
    QVariant maximumValue() const override { return timeline()->duration(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.1; }

private:
    TrimTimeline* timeline() const { return static_cast<TrimTimeline*>(object()); }
};

// Returning null for other classes lets Qt go on to its other factories.
QAccessibleInterface* accessibleTrimTimeline(const QString& className, QObject* object) {
    if (className == QLatin1String("TrimTimeline") && object != nullptr && object->isWidgetType()) {
        return new TrimTimelineAccessible(static_cast<TrimTimeline*>(object));
    }
    return nullptr;
}

} // namespace

TrimTimeline::TrimTimeline(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt keeps one entry per factory, so every timeline may ask.
    QAccessible::installFactory(&accessibleTrimTimeline);
}

QString TrimTimeline::valueText() const {
    return tr("%1, in %2, out %3")
        .arg(TimeFormatting::clock(playhead_, true), TimeFormatting::clock(inPoint_, true),
             TimeFormatting::clock(outPoint_, true));
}

void TrimTimeline::scrubTo(double seconds) {
    // NaN has to be stopped here, because clamp would pass it through.
    if (!timelineEnabled_ || duration_ <= 0 || !std::isfinite(seconds)) {
        return;
    }
    // Sent in the order of a real drag; the stored playhead stays put until setPlayhead is called.
    emit scrubStart();
    emit playheadChange(std::clamp(seconds, 0.0, duration_));
    emit scrubEnd();
}

void TrimTimeline::setDuration(double seconds) {
    // With 0.0 as the first argument NaN also ends up as 0, since comparing with NaN is false.
    duration_ = std::max(0.0, seconds);
    update();
}

void TrimTimeline::setInPoint(double seconds) {
    // Stored as given, even outside the clip; xForTime limits it to the track when it is used.
    inPoint_ = seconds;
    update();
}

void TrimTimeline::setOutPoint(double seconds) {
    outPoint_ = seconds;
    update();
}

void TrimTimeline::setPlayhead(double seconds) {
    playhead_ = seconds;
    update();
}

void TrimTimeline::setTimelineEnabled(bool enabled) {
    timelineEnabled_ = enabled;
    update();
}

QSize TrimTimeline::sizeHint() const {
    return {320, preferredHeight};
}

QSize TrimTimeline::minimumSizeHint() const {
    return {int(2 * horizontalInset) + 40, preferredHeight};
}

QRectF TrimTimeline::trackRect() const {
    return QRectF(rect()).adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
}

double TrimTimeline::xForTime(double seconds) const {
    const QRectF track = trackRect();
    double fraction = 0;
    // Negative times and NaN fail this test and land on the left edge. At width 320 the track runs
    // from 9 to 311, so 2.5 s of 10 s gives 9 + 0.25 * 302 = 84.5.
    if (duration_ > 0 && seconds / duration_ > 0) {
        fraction = std::min(seconds / duration_, 1.0);
    }
    return track.left() + fraction * track.width();
}

double TrimTimeline::timeForX(double x) const {
    const QRectF track = trackRect();
    // Avoids dividing by zero when the widget is no wider than its two insets.
    if (track.width() <= 0 || duration_ <= 0) {
        return 0;
    }
    const double ratio = (x - track.left()) / track.width();
    // A pointer dragged past either end of the track gives 0 or the full duration.
    return duration_ * (ratio > 0 ? std::min(ratio, 1.0) : 0.0);
}

std::optional<TrimTimeline::DragTarget> TrimTimeline::hitTest(QPointF point) const {
    // On a tie the earlier target wins, so a playhead sitting on a handle leaves the handle grabbable.
    const std::array<std::pair<DragTarget, double>, 3> distances{{
        {DragTarget::inHandle, std::abs(point.x() - xForTime(inPoint_))},
        {DragTarget::outHandle, std::abs(point.x() - xForTime(outPoint_))},
        {DragTarget::playhead, std::abs(point.x() - xForTime(playhead_))},
    }};
    const auto nearest = std::min_element(distances.begin(), distances.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    // Only the horizontal distance counts, so a handle can be grabbed at any height of the widget.
    if (nearest->second <= handleReach) {
        return nearest->first;
    }
    // Away from the handles, a press on or just around the track takes the playhead, which then
    // jumps to the pointer.
    if (trackRect().adjusted(-4, -10, 4, 10).contains(point)) {
        return DragTarget::playhead;
    }
    return std::nullopt;
}

void TrimTimeline::paintEvent(QPaintEvent*) {
    if (duration_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    const QRectF track = trackRect();
    const double h = height();

    fillRounded(painter, track, 3, withAlpha(label, 0.12));

    const double inX = xForTime(inPoint_);
    const double outX = xForTime(outPoint_);
    // At least one pixel wide, so the range stays visible when both points coincide and never gets
    // a negative width when they are reversed.
    const QRectF range(inX, track.top(), std::max(1.0, outX - inX), track.height());
    fillRounded(painter, range, 3, withAlpha(accent, timelineEnabled_ ? 0.38 : 0.18));

    const QColor handle = withAlpha(accent, timelineEnabled_ ? 1.0 : 0.45);
    const auto drawHandle = [&](double x, DragTarget target) {
        const QColor color = dragTarget_ == target ? towardsWhite(handle, 0.18) : handle;
        fillRounded(painter, QRectF(x - 3.5, 6, 7, h - 12), 2, color);
    };
    drawHandle(inX, DragTarget::inHandle);
    drawHandle(outX, DragTarget::outHandle);

    const QColor playheadColor = withAlpha(label, timelineEnabled_ ? 0.92 : 0.4);
    const double x = xForTime(playhead_);
    // Drawn after the handles, so the playhead stays visible on top of them.
    painter.fillRect(QRectF(x - 0.75, 4, 1.5, h - 8), playheadColor);
    QPainterPath triangle;
    triangle.moveTo(x, 2);
    triangle.lineTo(x + 5, 9);
    triangle.lineTo(x - 5, 9);
    triangle.closeSubpath();
    painter.fillPath(triangle, playheadColor);
}

void TrimTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !timelineEnabled_ || duration_ <= 0) {
        // Ignoring the event passes the press on to the parent widget.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    dragTarget_ = hitTest(event->position());
    // A press that hits nothing starts no scrub, so its release sends no scrubEnd either.
    if (!dragTarget_) {
        return;
    }
    emit scrubStart();
    // No grab offset is kept: pressing 5 pixels beside a handle already reports the time under the
    // pointer.
    applyDrag(event->position());
}

void TrimTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (!dragTarget_) {
        // During a drag the cursor stays what the press picked, even where the owner holds the handle.
        updateCursor(event->position());
    } else if (timelineEnabled_) {
        // If the timeline is disabled during a drag, moves stop reporting but the target stays, so
        // the release still sends scrubEnd.
        applyDrag(event->position());
    }
}

void TrimTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const bool wasDragging = dragTarget_.has_value();
    // Cleared before the signal, so a slot connected to scrubEnd already finds no drag under way.
    dragTarget_.reset();
    if (wasDragging) {
        emit scrubEnd();
    }
    update();
}

void TrimTimeline::enterEvent(QEnterEvent* event) {
    // Sets the cursor on entry, before the first move arrives.
    updateCursor(event->position());
}

void TrimTimeline::applyDrag(QPointF point) {
    const double seconds = timeForX(point.x());
    // The target must be set here; both callers make sure of it.
    switch (*dragTarget_) {
    case DragTarget::inHandle:
        emit inChange(seconds);
        break;
    case DragTarget::outHandle:
        emit outChange(seconds);
        break;
    case DragTarget::playhead:
        emit playheadChange(seconds);
        break;
    }
    // Repaints even if no setter is called in response, so the grabbed handle shows its lighter
    // colour.
    update();
}

void TrimTimeline::updateCursor(QPointF point) {
    const auto target = hitTest(point);
    if (!target) {
        unsetCursor();
    } else if (*target == DragTarget::playhead) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(Qt::SizeHorCursor);
    }
}
