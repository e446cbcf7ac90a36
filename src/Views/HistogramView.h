#pragma once

#include "Grading/RGBHistogram.h"

#include <QWidget>

#include <optional>

// A small RGB histogram of the graded picture: the three channels over the code values 0 … 255, laid
// over each other, with a mark at either end where a channel clips (its highlights at 255, its shadows at
// 0).
class HistogramView : public QWidget {
    Q_OBJECT

public:
    static constexpr int preferredHeight = 56;

    explicit HistogramView(QWidget* parent = nullptr);

    void setHistogram(std::optional<RGBHistogram> histogram);
    const std::optional<RGBHistogram>& histogram() const { return histogram_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<RGBHistogram> histogram_;
};
