#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class VideoFrameView;
class WatermarkPlacementView;

// The preview's picture area: black, with the live view, a still or the placeholder in it; the watermark
// overlay and the badge lie over the picture, the badge in a corner of the picture itself (not of the area,
// which may be a black bar): the top left, or the first other corner clear of the watermark. A press anywhere
// the overlay does not take holds the comparison; in a split comparison a press on the divider drags it
// instead.
class PreviewPicture : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    // The badge's distance from the picture's corner.
    static constexpr int badgeInset = 12;
    // A press this close to the divider (in points, either side) takes the divider.
    static constexpr int dividerGrab = 8;
    // An arrow key moves the divider by this share of the picture's width, with Shift by the larger one.
    static constexpr double dividerStep = 0.01;
    static constexpr double dividerLargeStep = 0.1;

    explicit PreviewPicture(QWidget* parent = nullptr);

    void setLayers(VideoFrameView* live, WatermarkPlacementView* overlay, QWidget* badge);
    void setStill(std::optional<QImage> image);
    void setPlaceholder(std::optional<QString> text);
    // A split comparison over the still: `original` is shown left of `share` of the picture's width.
    void setSplit(std::optional<double> share, std::optional<QImage> original);

    const std::optional<QString>& placeholder() const { return placeholder_; }
    bool hasStill() const { return still_.has_value(); }
    QRect contentRect() const { return rect().adjusted(padding, padding, -padding, -padding); }
    // Where the picture (live or still) lies in this widget; the content rectangle without one.
    QRect pictureRect() const;
    // Where the divider lies, in this widget, when a split is shown.
    std::optional<int> dividerX() const;
    // Places the badge again (its text changed, the picture or the watermark moved).
    void placeBadge();
    // Where a badge of the size goes in the picture: the first corner, from the top left, whose spot does
    // not meet `avoid`; with none clear, the one that covers least of it.
    static QRect badgeSpot(const QRect& picture, QSize badge, const std::optional<QRect>& avoid);

signals:
    void held(bool down);
    // The divider was dragged to `share` of the picture's width.
    void splitMoved(double share);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Left and right move the divider of a split comparison (Shift: farther).
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool showsLive() const;
    void paintStill(QPainter& painter);
    void paintPlaceholder(QPainter& painter);

    VideoFrameView* live_ = nullptr;
    WatermarkPlacementView* overlay_ = nullptr;
    QWidget* badge_ = nullptr;
    std::optional<QImage> still_;
    std::optional<QString> placeholder_;
    std::optional<double> split_;
    std::optional<QImage> splitOriginal_;
    bool pressed_ = false;
    bool draggingDivider_ = false;
};
