/*
 * Shows the preview's picture and turns mouse and key input on it into signals. The owner sets the
 * still, the placeholder and the split; this widget paints them itself, while the live view and
 * the watermark overlay are laid over its content area. pictureRect() is the common measure, live
 * or still, from which the divider, the drag and the badge take their places. A moved divider is
 * only reported by splitMoved(), and shows once the owner hands the share back through setSplit().
 */
#include "Views/PreviewPicture.h"

#include "Views/Icons.h"
#include "Views/Palette.h"
#include "Views/TextLabel.h"
#include "Views/VideoFrameView.h"
#include "Views/WatermarkPlacementView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

PreviewPicture::PreviewPicture(QWidget* parent)
    : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent() has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over the divider.
    setMouseTracking(true);
    // Focus here is what makes S and the arrow keys speak to the picture.
    setFocusPolicy(Qt::StrongFocus);
}

// Call this once: each call adds its connections anew. The badge is placed again whenever the
// picture or the watermark moves.
void PreviewPicture::setLayers(VideoFrameView* live, WatermarkPlacementView* overlay, QWidget* badge) {
    live_ = live;
    overlay_ = overlay;
    badge_ = badge;
    if (live_ != nullptr) {
        connect(live_, &VideoFrameView::pictureChanged, this, &PreviewPicture::placeBadge);
    }
    if (overlay_ != nullptr) {
        connect(overlay_, &WatermarkPlacementView::placementChanged, this, &PreviewPicture::placeBadge);
    }
}

void PreviewPicture::setStill(std::optional<QImage> image) {
    still_ = std::move(image);
    placeBadge();
    update();
}

void PreviewPicture::setPlaceholder(std::optional<QString> text) {
    placeholder_ = std::move(text);
    update();
}

void PreviewPicture::setSplit(std::optional<double> share, std::optional<QImage> original) {
    split_ = share;
    splitOriginal_ = std::move(original);
    if (!split_) {
        // A split that ends in the middle of a drag ends the drag too; further moves would
        // otherwise go on reporting a divider that is gone.
        draggingDivider_ = false;
    }
    update();
}

bool PreviewPicture::showsLive() const {
    return live_ != nullptr && live_->isVisible();
}

QRect PreviewPicture::pictureRect() const {
    const QRect content = contentRect();
    if (showsLive()) {
        // The live view reports its rectangle in its own coordinates, hence the shift. Until it
        // has a frame size, the whole content area counts as the picture.
        return live_->frameSize().isEmpty() ? content : live_->pictureRect().translated(content.topLeft());
    }
    if (still_ && !still_->isNull()) {
        // A 1920 by 1080 still in an area of 800 by 600 becomes 800 by 450, with 75 pixels free
        // above and below.
        QRect target(QPoint(0, 0), still_->size().scaled(content.size(), Qt::KeepAspectRatio));
        target.moveCenter(content.center());
        return target;
    }
    return content;
}

std::optional<int> PreviewPicture::dividerX() const {
    if (!split_) {
        return std::nullopt;
    }
    const QRect picture = pictureRect();
    // A picture that starts at 100 and is 800 wide has its divider at 300 for a share of 0.25.
    return picture.left() + int(std::lround(*split_ * picture.width()));
}

// Tries the corners top left, top right, bottom left, bottom right and takes the one that the area
// to avoid covers least. Only a smaller overlap replaces the best so far, so ties go to the
// earlier corner. The +1 is there because QRect's right() and bottom() name the last pixel inside.
QRect PreviewPicture::badgeSpot(const QRect& picture, QSize badge, const std::optional<QRect>& avoid) {
    const QRect inner = picture.adjusted(badgeInset, badgeInset, -badgeInset, -badgeInset);
    const QRect spots[] = {
        QRect(inner.topLeft(), badge), QRect(QPoint(inner.right() - badge.width() + 1, inner.top()), badge),
        QRect(QPoint(inner.left(), inner.bottom() - badge.height() + 1), badge),
        QRect(QPoint(inner.right() - badge.width() + 1, inner.bottom() - badge.height() + 1), badge)};
    if (!avoid) {
        return spots[0];
    }
    const auto covered = [&](const QRect& spot) {
        const QRect common = spot.intersected(*avoid);
        return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    };
    const QRect* best = &spots[0];
    for (const QRect& spot : spots) {
        if (covered(spot) < covered(*best)) {
            best = &spot;
        }
    }
    return *best;
}

void PreviewPicture::placeBadge() {
    if (badge_ == nullptr) {
        return;
    }
    // The watermark is the user's to place and grab: the badge keeps off it and its handles.
    std::optional<QRect> avoid;
    if (overlay_ != nullptr) {
        if (const auto occupied = overlay_->occupiedRect()) {
            // Moves the overlay's rectangle into this widget's coordinates and rounds it outwards,
            // so no fraction of the watermark is left out.
            avoid = occupied->translated(overlay_->pos()).toAlignedRect();
        }
    }
    badge_->move(badgeSpot(pictureRect(), badge_->size(), avoid).topLeft());
    badge_->raise();
}

void PreviewPicture::resizeEvent(QResizeEvent*) {
    for (QWidget* layer : {static_cast<QWidget*>(live_), static_cast<QWidget*>(overlay_)}) {
        if (layer != nullptr) {
            layer->setGeometry(contentRect());
        }
    }
    placeBadge();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // This black is not quite opaque (alpha 234), so the window colour beneath shows through
    // faintly and has to be painted first.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.92 * 255)));
    if (still_ && !still_->isNull()) {
        paintStill(painter);
    } else if (placeholder_) {
        paintPlaceholder(painter);
    }
}

void PreviewPicture::paintStill(QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = pictureRect();
    painter.drawImage(target, *still_);
    const std::optional<int> divider = dividerX();
    if (!divider) {
        return;
    }
    if (splitOriginal_ && !splitOriginal_->isNull()) {
        painter.save();
        // The original is drawn at the full size and only clipped at the divider, so both sides
        // stay aligned.
        painter.setClipRect(QRect(target.left(), target.top(), *divider - target.left(), target.height()));
        painter.drawImage(target, *splitOriginal_);
        painter.restore();
    }
    // The same divider and grip as the live view draws.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF grip(*divider, target.center().y() + 0.5);
    // The dark line is 4 wide and the light one over it 2, which leaves an edge of 1 on each side,
    // visible on bright pictures.
    painter.setPen(QPen(QColor(0, 0, 0, 90), 4));
    painter.drawLine(QPointF(*divider, target.top()), QPointF(*divider, target.bottom() + 1));
    painter.setPen(QPen(QColor(240, 240, 240), 2));
    painter.drawLine(QPointF(*divider, target.top()), QPointF(*divider, target.bottom() + 1));
    painter.setPen(QPen(QColor(0, 0, 0, 115), 1.5));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawEllipse(grip, 7.5, 7.5);
}

void PreviewPicture::paintPlaceholder(QPainter& painter) {
    const QColor tone = Palette::secondaryText(palette());
    const QPixmap eye = Icons::icon(Icons::Symbol::eye).pixmap(32, 32);
    const QFont font = TextLabel::font(TextLabel::Style::body, this->font());
    const int textHeight = QFontMetrics(font).height();
    // Centres the icon (32), a gap (8) and the text as one block: a text 20 high makes 60, so the
    // block starts 30 above the middle.
    const int top = rect().center().y() - (32 + 8 + textHeight) / 2;
    painter.setOpacity(0.7);
    painter.drawPixmap(rect().center().x() - 16, top, eye);
    painter.setOpacity(1);
    painter.setPen(tone);
    painter.setFont(font);
    painter.drawText(QRect(0, top + 40, width(), textHeight), Qt::AlignHCenter, *placeholder_);
}

void PreviewPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !(still_ || showsLive())) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // The divider is tested before the hold, so grabbing it does not also switch to the original.
    if (const auto divider = dividerX(); divider && std::abs(point.x() - *divider) <= dividerGrab) {
        draggingDivider_ = true;
        return;
    }
    pressed_ = true;
    emit held(true);
}

void PreviewPicture::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (draggingDivider_) {
        const QRect picture = pictureRect();
        // A pointer at 300 over a picture from 100 that is 800 wide gives 0.25. The lower bound of
        // 1 avoids a division by zero.
        emit splitMoved(
            std::clamp(double(point.x() - picture.left()) / std::max(1, picture.width()), 0.0, 1.0));
        return;
    }
    const auto divider = dividerX();
    const bool near = divider && !pressed_ && std::abs(point.x() - *divider) <= dividerGrab;
    setCursor(near ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void PreviewPicture::keyPressEvent(QKeyEvent* event) {
    const bool left = event->key() == Qt::Key_Left;
    // The keypad flag is let through because arrow keys can carry it. Other keys go to the base
    // class, which leaves them to the parent; that is how Space reaches the pane.
    if (!split_ || !(left || event->key() == Qt::Key_Right) ||
        (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? dividerLargeStep : dividerStep;
    emit splitMoved(std::clamp(*split_ + (left ? -step : step), 0.0, 1.0));
    event->accept();
}

void PreviewPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    draggingDivider_ = false;
    // held(false) follows only a press that sent held(true); the end of a divider drag sends
    // nothing.
    if (pressed_) {
        pressed_ = false;
        emit held(false);
    }
}
