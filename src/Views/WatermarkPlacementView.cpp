/*
 * Draws the watermark over the video picture and turns mouse drags and arrow keys into changes of
 * its layout. The layout is kept as fractions of the video's rectangle: `fittedVideoRect` finds
 * that rectangle in the view, `placedRect` turns the fractions into points, and painting and hit
 * tests both use the result. The settings stay with the model's look controller. Input goes there
 * through `updateWatermarkLayout`, and the controller's change signals bring the repaint. The view
 * itself holds only the state of a press, from the press through the moves to the release.
 */
#include "Views/WatermarkPlacementView.h"
#include "App/LookController.h"

#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/PreviewController.h"
#include "Grading/WatermarkImage.h"
#include "Views/ClipWatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// The watermark's height as a fraction of the video's height, from its width as a fraction of the
// video's width. For a width of 0.2, a 16:9 video and a 2:1 image it is 0.2 * 1.778 / 2 = 0.178:
// on 1600x900, 320 wide and 160 high.
double heightFor(double widthFraction, double videoAspect, double imageAspect) {
    if (videoAspect > 0.001 && imageAspect > 0.001) {
        return widthFraction * videoAspect / imageAspect;
    }
    // An aspect at or near zero would divide by zero or flatten the result, so the width fraction
    // stands in for the height.
    return widthFraction;
}

bool isLeft(WatermarkCorner corner) {
    return corner == WatermarkCorner::topLeft || corner == WatermarkCorner::bottomLeft;
}

bool isTop(WatermarkCorner corner) {
    return corner == WatermarkCorner::topLeft || corner == WatermarkCorner::topRight;
}

QPointF cornerPoint(const QRectF& r, WatermarkCorner corner) {
    switch (corner) {
    case WatermarkCorner::topLeft:
        return r.topLeft();
    case WatermarkCorner::topRight:
        return r.topRight();
    case WatermarkCorner::bottomLeft:
        return r.bottomLeft();
    case WatermarkCorner::bottomRight:
        return r.bottomRight();
    }
    return r.topLeft();
}

constexpr WatermarkCorner allCorners[] = {WatermarkCorner::topLeft, WatermarkCorner::topRight,
                                          WatermarkCorner::bottomLeft, WatermarkCorner::bottomRight};

// The watermark drawn into a transparent picture of the given pixel size.
QImage rasterised(const WatermarkGraphic& graphic, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the drawing below blends with what is there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    if (graphic.isVector()) {
        QSvgRenderer svg(graphic.svgData);
        // Both branches stretch the graphic over the whole picture, so the caller must pass a size
        // that already has the graphic's aspect, as `paintEvent` does.
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    } else {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), graphic.bitmap);
    }
    return image;
}

// Its silhouette in black, softened by about `radius` pixels.
QImage shadowOf(const QImage& image, double radius) {
    QImage silhouette = image;
    {
        QPainter painter(&silhouette);
        // SourceIn keeps the alpha already in the picture and replaces its colour, so the fill
        // turns the opaque parts black and leaves the transparent ones clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(silhouette.rect(), Qt::black);
    }
    // The blur comes from shrinking by the radius and smoothly enlarging again: with radius 8, a
    // 200x80 picture goes down to 25x10 and back. The lower limits of 1 avoid a division by zero
    // and an empty small picture.
    const int step = std::max(1, int(std::lround(radius)));
    const QImage small =
        silhouette.scaled(std::max(1, image.width() / step), std::max(1, image.height() / step),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

WatermarkPlacementView::WatermarkPlacementView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive only while a button is down, and the cursor could not follow
    // the handles on hover.
    setMouseTracking(true);
    setAccessibleName(tr("Watermark placement"));
    setAccessibleDescription(tr("Drag the watermark to place it, or a corner to resize it"));
    // Tab reaches the watermark only while there is one; a press on it gives it focus too, but a press on
    // the picture around it leaves focus to the picture.
    const auto refresh = [this] {
        const bool shown =
            model_.look().watermarkPreview().has_value() && model_.look().watermark().isEnabled();
        setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
        // A new focus policy does not take away focus the view already has, so it is handed on
        // here when the watermark goes.
        if (!shown && hasFocus()) {
            parentWidget()->setFocus(Qt::OtherFocusReason);
        }
        update();
        emit placementChanged();
    };
    connect(&model_.look(), &LookController::watermarkChanged, this, refresh);
    connect(&model_.look(), &LookController::watermarkPreviewChanged, this, refresh);
    connect(&model_, &AppModel::selectedClipIDChanged, this, refresh);
    connect(&model_.preview(), &PreviewController::shownClipChanged, this, refresh);
    // The picture's shape is the shown clip's (the selection's while none is shown).
    ClipWatch::onRecordEdited(
        model_.clipList(), this,
        [this] {
            const auto shown = model_.preview().shownClip();
            return shown ? std::optional<QUuid>(shown->id) : model_.selectedClipID();
        },
        refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, refresh);
    connect(&model_.preview(), &PreviewController::sourceStillChanged, this, refresh);
    // The signals report later changes only, so the first run sets the focus policy for the state
    // the model is in now.
    refresh();
}

// The largest rectangle of the video's shape centred in the overlay. A known clip size decides the
// shape and `videoAspect` is then ignored. A 1920x1080 clip in 800x600 has scale min(0.417,
// 0.556), which gives 800x450 at (0, 75).
QRectF WatermarkPlacementView::fittedVideoRect(QSizeF overlay, std::optional<QSize> clipSize,
                                               double videoAspect) {
    const double w = overlay.width();
    const double h = overlay.height();
    const QRectF whole(0, 0, w, h);
    if (w <= 1 || h <= 1) {
        return whole;
    }
    if (clipSize && clipSize->width() >= 1 && clipSize->height() >= 1) {
        const double s = std::min(w / clipSize->width(), h / clipSize->height());
        const double vw = clipSize->width() * s;
        const double vh = clipSize->height() * s;
        return QRectF((w - vw) / 2, (h - vh) / 2, vw, vh);
    }
    // With no usable clip size the aspect alone gives the shape: 0.5 in 800x600 gives height
    // min(600, 1600) = 600 and width 300, at x 250. The lower limit keeps the division below from
    // meeting zero.
    const double a = std::max(videoAspect, 0.01);
    const double vh = std::min(h, w / a);
    const double vw = a * vh;
    return QRectF((w - vw) / 2, (h - vh) / 2, vw, vh);
}

// Fractions to points; nothing is limited here, so the settings must come in clamped. In a video
// at (0, 75) of 800x450, x 0.7, y 0.1 and width 0.2 with a 2:1 image give (560, 120) and 160x80.
QRectF WatermarkPlacementView::placedRect(const QRectF& video, const WatermarkSettings& clamped,
                                          double videoAspect, double imageAspect) {
    const double hf = heightFor(clamped.widthFraction, videoAspect, imageAspect);
    return QRectF(video.left() + video.width() * clamped.x, video.top() + video.height() * clamped.y,
                  video.width() * clamped.widthFraction, video.height() * hf);
}

// The layout after a corner moved by `dx`, a fraction of the video's width. While the width stays
// above the minimum, the opposite corner stays put. The result is not limited to the picture.
WatermarkSettings WatermarkPlacementView::resized(const WatermarkSettings& origin, WatermarkCorner corner,
                                                  double dx, double videoAspect, double imageAspect) {
    WatermarkSettings next = origin;
    if (isLeft(corner)) {
        next.x = origin.x + dx;
        // The right edge is the fixed one: from x 0.1 and width 0.3, a `dx` of 0.05 gives x 0.15
        // and width 0.25, and the edge stays at 0.4.
        next.widthFraction = (origin.x + origin.widthFraction) - next.x;
    } else {
        next.widthFraction = origin.widthFraction + dx;
    }
    next.widthFraction = std::max(next.widthFraction, minimumWidthFraction);
    if (isTop(corner)) {
        // The bottom edge is the fixed one, so the top moves by the change in height. This must
        // follow the minimum above, so that it uses the final width.
        next.y = origin.y + heightFor(origin.widthFraction, videoAspect, imageAspect) -
                 heightFor(next.widthFraction, videoAspect, imageAspect);
    }
    return next;
}

double WatermarkPlacementView::imageAspect() const {
    const auto graphic = model_.look().watermarkPreview();
    if (!graphic) {
        return 1;
    }
    const QSizeF size = WatermarkImage::pixelSize(*graphic);
    return size.height() > 0 ? size.width() / size.height() : 1;
}

// The layout as it is seen. Drags and arrow keys start from it too, so that the first step does
// not jump from a stored position outside the limits.
WatermarkSettings WatermarkPlacementView::shownClamped() const {
    return model_.look().watermark().clamped(imageAspect(), model_.preview().videoAspect());
}

QRectF WatermarkPlacementView::videoRect() const {
    std::optional<QSize> clipSize;
    // Both dimensions must be known; otherwise `fittedVideoRect` falls back to the aspect.
    if (const auto clip = model_.preview().shownClip(); clip && clip->width && clip->height) {
        clipSize = QSize(*clip->width, *clip->height);
    }
    return fittedVideoRect(size(), clipSize, model_.preview().videoAspect());
}

QRectF WatermarkPlacementView::placedRect() const {
    return placedRect(videoRect(), shownClamped(), model_.preview().videoAspect(), imageAspect());
}

// Tests the geometry only: whether there is a watermark that may be edited is for the callers to
// check.
bool WatermarkPlacementView::hits(QPointF point) const {
    return placedRect().adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin).contains(point);
}

std::optional<QRectF> WatermarkPlacementView::occupiedRect() const {
    if (!model_.look().watermarkPreview() || !model_.look().watermark().isEnabled()) {
        return std::nullopt;
    }
    return placedRect().adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin);
}

std::optional<WatermarkCorner> WatermarkPlacementView::handleAt(QPointF point) const {
    if (!model_.look().watermarkEditable()) {
        return std::nullopt;
    }
    const QRectF placed = placedRect();
    // A little more than the drawn circle, so the handle is easy to catch.
    const double reach = handleSize / 2 + 3;
    // On a watermark so small that the handles overlap, the first match in `allCorners` wins,
    // which starts with the top left. The reach is a square around the corner, not a circle.
    for (const WatermarkCorner corner : allCorners) {
        const QPointF c = cornerPoint(placed, corner);
        if (std::abs(point.x() - c.x()) <= reach && std::abs(point.y() - c.y()) <= reach) {
            return corner;
        }
    }
    return std::nullopt;
}

// Takes the layout once per drag and returns the same one until the release clears it. Moves are
// measured from the press point, so adding them to the already updated layout would count the
// earlier movement again.
const WatermarkSettings& WatermarkPlacementView::beginDrag() {
    if (!dragOrigin_) {
        dragOrigin_ = shownClamped();
    }
    return *dragOrigin_;
}

void WatermarkPlacementView::paintEvent(QPaintEvent*) {
    const WatermarkSettings shown = model_.look().watermark();
    const auto graphic = model_.look().watermarkPreview();
    const QRectF placed = placedRect();
    if (!graphic || !shown.isEnabled() || placed.width() <= 4) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The image keeps its own aspect inside the placed rectangle (the two agree unless clamped).
    const double aspect = imageAspect();
    // Fitted by width first, then by height if that is too tall: a 2:1 image in 160x60 would need
    // a height of 80, so it becomes 120x60, centred.
    QSizeF fit(placed.width(), placed.width() / aspect);
    if (fit.height() > placed.height()) {
        fit = QSizeF(placed.height() * aspect, placed.height());
    }
    const QRectF target(placed.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
    const qreal ratio = devicePixelRatioF();
    // Rasterised in device pixels and drawn into a rectangle in points, so it stays sharp on a
    // high-density screen: 120x60 points at ratio 2 are 240x120 pixels.
    const QSize pixels(std::max(1, int(std::lround(fit.width() * ratio))),
                       std::max(1, int(std::lround(fit.height() * ratio))));
    const QImage image = rasterised(*graphic, pixels);
    // The shadow goes first, to lie under the image, and fades with the watermark's own opacity.
    // Its radius is scaled by the ratio to look the same at each pixel density.
    painter.setOpacity(0.25 * shown.opacity);
    painter.drawImage(target.translated(0, 1), shadowOf(image, 4 * ratio));
    painter.setOpacity(shown.opacity);
    painter.drawImage(target, image);

    if (hasFocus()) {
        // Where the arrow keys act: the same dotted frame a focused control gets.
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().highlight().color(), 1.5, Qt::DashLine));
        painter.drawRect(placed.adjusted(-3, -3, 3, 3));
    }
    if (model_.look().watermarkEditable()) {
        // The watermark's opacity is still set on the painter and would fade the handles with it.
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(0, 0, 0, 140), 1));
        painter.setBrush(Qt::white);
        for (const WatermarkCorner corner : allCorners) {
            const QPointF c = cornerPoint(placed, corner);
            // The border lies inside the 10-point circle.
            painter.drawEllipse(c, handleSize / 2 - 0.5, handleSize / 2 - 0.5);
        }
    }
}

void WatermarkPlacementView::updateCursor(QPointF point) {
    // Handles are tested before the body, since the two areas overlap at the corners.
    if (const auto corner = handleAt(point)) {
        const bool falling = *corner == WatermarkCorner::topLeft || *corner == WatermarkCorner::bottomRight;
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (model_.look().watermarkEditable() && hits(point)) {
        setCursor(Qt::OpenHandCursor);
    } else {
        unsetCursor();
    }
}

void WatermarkPlacementView::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    // Away from the watermark, with none to place or while a run holds the settings, the press is the
    // picture's.
    if (event->button() != Qt::LeftButton || !hits(point) || !model_.look().watermarkEditable()) {
        // An ignored mouse event goes on to the parent widget.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressPoint_ = point;
    // An empty corner makes the drag a move. The layout is not touched yet, so a plain click
    // changes nothing.
    pressCorner_ = handleAt(point);
    dragging_ = false;
    event->accept();
}

void WatermarkPlacementView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPoint_) {
        updateCursor(event->position());
        return;
    }
    const QPointF translation = event->position() - *pressPoint_;
    const double threshold = pressCorner_ ? resizeThreshold : moveThreshold;
    // The threshold counts only until the drag starts; after that, small movements back towards
    // the press point are followed too.
    if (!dragging_ && std::hypot(translation.x(), translation.y()) < threshold) {
        return;
    }
    dragging_ = true;
    const WatermarkSettings origin = beginDrag();
    const QRectF video = videoRect();
    // Points become fractions of the video: 40 points across a video 800 wide are 0.05. The lower
    // limit of 1 prevents a division by zero.
    const double videoWidth = std::max(video.width(), 1.0);
    const double videoHeight = std::max(video.height(), 1.0);
    if (pressCorner_) {
        // Only the horizontal movement counts: the aspect stays locked.
        const WatermarkSettings next = resized(origin, *pressCorner_, translation.x() / videoWidth,
                                               model_.preview().videoAspect(), imageAspect());
        model_.look().updateWatermarkLayout(next.x, next.y, next.widthFraction);
    } else {
        model_.look().updateWatermarkLayout(origin.x + translation.x() / videoWidth,
                                            origin.y + translation.y() / videoHeight);
    }
}

void WatermarkPlacementView::keyPressEvent(QKeyEvent* event) {
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        break;
    }
    // Shift selects the larger step, and the keypad flag comes with the arrow keys on macOS, so
    // neither may rule the key out.
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if ((dx == 0 && dy == 0) || !plain || !model_.look().watermarkPreview() ||
        !model_.look().watermarkEditable()) {
        // The base class ignores keys it has no use for, which lets the parent handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? largeKeyStep : keyStep;
    const WatermarkSettings shown = shownClamped();
    model_.look().updateWatermarkLayout(shown.x + dx * step, shown.y + dy * step);
    event->accept();
}

void WatermarkPlacementView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The dashed frame depends on `hasFocus()`, so a change of focus needs a repaint.
    update();
}

void WatermarkPlacementView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void WatermarkPlacementView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressPoint_) {
        event->ignore();
        return;
    }
    // The moves have already sent the layout to the model, so the release only clears the press.
    // Clearing the origin makes the next drag start from the layout shown then.
    pressPoint_.reset();
    pressCorner_.reset();
    dragOrigin_.reset();
    dragging_ = false;
    updateCursor(event->position());
}
