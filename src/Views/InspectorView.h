#pragma once

#include <QScrollArea>

class AdjustmentsSection;
class AppModel;
class ConvertButton;
class EncodeSection;
class LutSection;
class OutputSection;
class WatermarkSection;

// The right-hand pane: the cards that set up the export (LUT, watermark, per-clip grade, export options,
// output folder) in a scrolling column, and the button that starts it.
class InspectorView : public QScrollArea {
    Q_OBJECT

public:
    explicit InspectorView(AppModel& model, QWidget* parent = nullptr);

    LutSection* lut() const { return lut_; }
    WatermarkSection* watermark() const { return watermark_; }
    AdjustmentsSection* adjustments() const { return adjustments_; }
    EncodeSection* encode() const { return encode_; }
    OutputSection* output() const { return output_; }
    ConvertButton* convertButton() const { return convert_; }

private:
    LutSection* lut_ = nullptr;
    WatermarkSection* watermark_ = nullptr;
    AdjustmentsSection* adjustments_ = nullptr;
    EncodeSection* encode_ = nullptr;
    OutputSection* output_ = nullptr;
    ConvertButton* convert_ = nullptr;
};
