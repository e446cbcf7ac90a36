#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class VideoFrameView;

// The preview's picture area: black, with the live view, a still or the placeholder in it; the watermark
// overlay and the badge lie over the picture, the badge in the picture's own corner (not the area's, which
// may be a black bar). A press anywhere the overlay does not take holds the comparison; in a split
// comparison a press on the divider drags it instead.
class PreviewPicture : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    // The badge's distance from the picture's corner.
    static constexpr int badgeInset = 12;
    // A press this close to the divider (in points, either side) takes the divider.
    static constexpr int dividerGrab = 8;

    explicit PreviewPicture(QWidget* parent = nullptr);

    void setLayers(VideoFrameView* live, QWidget* overlay, QWidget* badge);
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
    // Places the badge again (its text changed, or the picture moved).
    void placeBadge();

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

private:
    bool showsLive() const;
    void paintStill(QPainter& painter);
    void paintPlaceholder(QPainter& painter);

    VideoFrameView* live_ = nullptr;
    QWidget* overlay_ = nullptr;
    QWidget* badge_ = nullptr;
    std::optional<QImage> still_;
    std::optional<QString> placeholder_;
    std::optional<double> split_;
    std::optional<QImage> splitOriginal_;
    bool pressed_ = false;
    bool draggingDivider_ = false;
};
