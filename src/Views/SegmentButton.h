#pragma once

#include <QPushButton>

// One option of a segmented choice: the chosen one is filled with the accent colour.
class SegmentButton : public QPushButton {
    Q_OBJECT

public:
    enum class Edge { first, middle, last };

    SegmentButton(const QString& text, Edge edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge edge_;
};
