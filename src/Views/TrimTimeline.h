#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

// One horizontal track showing the whole clip: the range between the in and out points, a handle at each,
// and the playhead. It owns no trim data: it draws the times it is given and reports the time under the
// pointer; the owner clamps that time and hands the result back.
class TrimTimeline : public QWidget {
    Q_OBJECT

public:
    enum class DragTarget { inHandle, outHandle, playhead };

    static constexpr double horizontalInset = 9;
    static constexpr double verticalInset = 13;
    static constexpr double handleReach = 8;
    static constexpr int preferredHeight = 34;

    explicit TrimTimeline(QWidget* parent = nullptr);

    double duration() const { return duration_; }
    double inPoint() const { return inPoint_; }
    double outPoint() const { return outPoint_; }
    double playhead() const { return playhead_; }
    // Not QWidget's enabled state: a disabled widget would miss the release that ends a drag under way,
    // and the cursor is meant to change over the handles either way.
    bool isTimelineEnabled() const { return timelineEnabled_; }

    // A negative duration is kept as 0, which draws nothing and takes no presses.
    void setDuration(double seconds);
    void setInPoint(double seconds);
    void setOutPoint(double seconds);
    void setPlayhead(double seconds);
    void setTimelineEnabled(bool enabled);

    // Geometry shared by drawing, hit testing and dragging, in widget coordinates.
    QRectF trackRect() const;
    double xForTime(double seconds) const;
    double timeForX(double x) const;
    std::optional<DragTarget> hitTest(QPointF point) const;
    std::optional<DragTarget> dragTarget() const { return dragTarget_; }

    // What assistive tools read as the value: the playhead, then the in and out points ("0:02.2, in 0:01.0,
    // out 0:07.5").
    QString valueText() const;
    // The playhead moved as a scrub would move it (an assistive tool setting the value).
    void scrubTo(double seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The change signals come on the press and on every movement of a drag.
    void inChange(double seconds);
    void outChange(double seconds);
    void playheadChange(double seconds);
    void scrubStart();
    void scrubEnd();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void applyDrag(QPointF point);
    void updateCursor(QPointF point);

    double duration_ = 1;
    double inPoint_ = 0;
    double outPoint_ = 1;
    double playhead_ = 0;
    bool timelineEnabled_ = true;
    std::optional<DragTarget> dragTarget_;
};
