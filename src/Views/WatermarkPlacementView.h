#pragma once

#include "Models/WatermarkSettings.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class AppModel;

enum class WatermarkCorner { topLeft, topRight, bottomLeft, bottomRight };

// Lies over the preview picture with the picture's frame: draws the watermark where the export puts it,
// moves it when dragged and resizes it from its four corner handles, writing every change to the model.
// Presses away from the watermark go through to the picture beneath (its press-and-hold comparison).
class WatermarkPlacementView : public QWidget {
    Q_OBJECT

public:
    // The hit region is the placed rectangle grown by this much on every side.
    static constexpr double hitMargin = 8;
    static constexpr double handleSize = 10;
    static constexpr double moveThreshold = 2;
    static constexpr double resizeThreshold = 1;
    static constexpr double minimumWidthFraction = 0.05;
    // An arrow key moves the watermark by this fraction of the frame, with Shift by the larger one.
    static constexpr double keyStep = 0.01;
    static constexpr double largeKeyStep = 0.1;

    explicit WatermarkPlacementView(AppModel& model, QWidget* parent = nullptr);

    // The part of an overlay of size `overlay` that an aspect-fit, centred picture takes: from the clip's
    // own size when known, else from the video aspect.
    static QRectF fittedVideoRect(QSizeF overlay, std::optional<QSize> clipSize, double videoAspect);
    // The watermark's rectangle inside the video rectangle for settings already clamped.
    static QRectF placedRect(const QRectF& video, const WatermarkSettings& clamped, double videoAspect,
                             double imageAspect);
    // Where a resize from corner `corner` by a horizontal drag of `dx` (a fraction of the video width)
    // puts the watermark, starting from `origin`; the aspect stays locked and the opposite edges stay.
    static WatermarkSettings resized(const WatermarkSettings& origin, WatermarkCorner corner, double dx,
                                     double videoAspect, double imageAspect);

    QRectF videoRect() const;
    QRectF placedRect() const;
    // Whether a press at the point (in this view) is the overlay's rather than the picture's.
    bool hits(QPointF point) const;
    // What the overlay draws and takes presses on (the watermark, its handles and their reach), in this
    // view; nothing without a watermark shown.
    std::optional<QRectF> occupiedRect() const;

signals:
    // What the overlay draws may have moved or changed.
    void placementChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double imageAspect() const;
    WatermarkSettings shownClamped() const;
    const WatermarkSettings& beginDrag();
    std::optional<WatermarkCorner> handleAt(QPointF point) const;
    void updateCursor(QPointF point);

    AppModel& model_;
    std::optional<WatermarkSettings> dragOrigin_;
    // The press that may become a drag, and which kind: a corner resizes, none moves.
    std::optional<QPointF> pressPoint_;
    std::optional<WatermarkCorner> pressCorner_;
    bool dragging_ = false;
};
