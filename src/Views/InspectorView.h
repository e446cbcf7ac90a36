#pragma once

#include <QWidget>

class AdjustmentsSection;
class AppModel;
class ConvertButton;
class EncodeSection;
class LutSection;
class OutputSection;
class QPushButton;
class QScrollArea;
class WatermarkSection;

// The right-hand pane: the cards that set up the export (LUT, watermark, per-clip grade, export options,
// output folder) in a scrolling column, and below them the button that starts it. The button stays in
// view under the column whatever the window's height: the cards are taller than a window of the default
// size, and the one action that every visit ends with should not hide below them.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(AppModel& model, QWidget* parent = nullptr);

    LutSection* lut() const { return lut_; }
    WatermarkSection* watermark() const { return watermark_; }
    AdjustmentsSection* adjustments() const { return adjustments_; }
    EncodeSection* encode() const { return encode_; }
    OutputSection* output() const { return output_; }
    ConvertButton* convertButton() const { return convert_; }
    // Under the convert button while some clips have a check and others not.
    QPushButton* convertRemainingButton() const { return convertRemaining_; }
    // The scrolling column of cards, and the strip under it that holds the convert button.
    QScrollArea* cards() const { return cards_; }
    QWidget* footer() const { return footer_; }

    // Scrolls the cards so that the widget inside them is in view.
    void ensureWidgetVisible(QWidget* child);

private:
    LutSection* lut_ = nullptr;
    WatermarkSection* watermark_ = nullptr;
    AdjustmentsSection* adjustments_ = nullptr;
    EncodeSection* encode_ = nullptr;
    OutputSection* output_ = nullptr;
    ConvertButton* convert_ = nullptr;
    QPushButton* convertRemaining_ = nullptr;
    QScrollArea* cards_ = nullptr;
    QWidget* footer_ = nullptr;
};
