#pragma once

#include <QRadioButton>

// One option of a segmented choice: the chosen one is filled with the accent colour. A radio button
// underneath, so that the options form one exclusive choice for the keyboard (arrow keys) and for assistive
// tools alike, which see a radio button and toggle it as one.
class SegmentButton : public QRadioButton {
    Q_OBJECT

public:
    enum class Edge { first, middle, last };

    SegmentButton(const QString& text, Edge edge, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole segment takes the click, not only a radio indicator that is never drawn.
    bool hitButton(const QPoint& pos) const override;

private:
    Edge edge_;
};
