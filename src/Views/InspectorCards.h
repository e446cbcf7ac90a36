#pragma once

#include "Views/FileChoiceRow.h"
#include "Views/InspectorCard.h"

#include <QPushButton>
#include <QWidget>

class AppModel;
class ExportController;
class LiveGrade;
class LiveSlider;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class TextLabel;

// A titled slider with its value shown beside the title: every move is reported, and so are the press and
// the release.
class AdjustmentSlider : public QWidget {
    Q_OBJECT

public:
    using Format = QString (*)(double);

    AdjustmentSlider(const QString& title, double minimum, double maximum, Format format,
                     QWidget* parent = nullptr);

    // The value from the model (the knob stays with the mouse during a drag).
    void setValue(double value);
    LiveSlider* slider() const { return slider_; }
    TextLabel* valueLabel() const { return valueLabel_; }

signals:
    void changed(double value);
    void editingChanged(bool editing);

private:
    Format format_;
    TextLabel* valueLabel_ = nullptr;
    LiveSlider* slider_ = nullptr;
};

// The value texts of the sliders, in the locale's numbers ("+0,50 EV" under German).
namespace InspectorFormat {
QString exposure(double value);    // "+0.00 EV"
QString factor(double value);      // "1.00×"
QString temperature(double value); // "+0"
QString percent(double fraction);  // 0.25 → "25%"
} // namespace InspectorFormat

// "LUT": the chosen file, Choose… and Clear.
class LutSection : public QWidget {
    Q_OBJECT

public:
    explicit LutSection(AppModel& model, QWidget* parent = nullptr);

    TextLabel* fileName() const { return row_->fileName(); }
    QPushButton* chooseButton() const { return row_->chooseButton(); }
    QPushButton* clearButton() const { return row_->clearButton(); }

private:
    void refresh();

    AppModel& model_;
    FileChoiceRow* row_ = nullptr;
};

// "Per clip": the selected clip's four grade sliders, Reset and Apply to all clips; a hint without a clip.
class AdjustmentsSection : public QWidget {
    Q_OBJECT

public:
    explicit AdjustmentsSection(AppModel& model, QWidget* parent = nullptr);

    bool showsHint() const;
    TextLabel* clipName() const { return clipName_; }
    TextLabel* clipColour() const { return clipColour_; }
    AdjustmentSlider* exposure() const { return exposure_; }
    AdjustmentSlider* contrast() const { return contrast_; }
    AdjustmentSlider* saturation() const { return saturation_; }
    AdjustmentSlider* whiteBalance() const { return whiteBalance_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* applyToAllButton() const { return applyAll_; }

private:
    void refresh();
    void refreshValues();
    AdjustmentSlider* addSlider(QVBoxLayout* column, const QString& title, double minimum, double maximum,
                                AdjustmentSlider::Format format, void (*assign)(LiveGrade&, double));

    AppModel& model_;
    QWidget* hint_ = nullptr;
    QWidget* controls_ = nullptr;
    TextLabel* clipName_ = nullptr;
    TextLabel* clipColour_ = nullptr;
    AdjustmentSlider* exposure_ = nullptr;
    AdjustmentSlider* contrast_ = nullptr;
    AdjustmentSlider* saturation_ = nullptr;
    AdjustmentSlider* whiteBalance_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* applyAll_ = nullptr;
};

// "Watermark": the chosen image with its thumbnail, Choose… and Clear; size and opacity while one is set.
class WatermarkSection : public QWidget {
    Q_OBJECT

public:
    explicit WatermarkSection(AppModel& model, QWidget* parent = nullptr);

    TextLabel* fileName() const { return row_->fileName(); }
    QLabel* thumbnail() const { return thumbnail_; }
    QPushButton* chooseButton() const { return row_->chooseButton(); }
    QPushButton* clearButton() const { return row_->clearButton(); }
    QWidget* settingsGroup() const { return group_; }
    AdjustmentSlider* size() const { return size_; }
    AdjustmentSlider* opacity() const { return opacity_; }

private:
    void refresh();
    void refreshThumbnail();

    AppModel& model_;
    FileChoiceRow* row_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    QWidget* group_ = nullptr;
    AdjustmentSlider* size_ = nullptr;
    AdjustmentSlider* opacity_ = nullptr;
};

// "Export": codec, quality, joining, audio, and the note on what the export does.
class EncodeSection : public QWidget {
    Q_OBJECT

public:
    explicit EncodeSection(AppModel& model, QWidget* parent = nullptr);

    QButtonGroup* codecButtons() const { return codec_; }
    QComboBox* quality() const { return quality_; }
    QComboBox* jobs() const { return jobs_; }
    QComboBox* onFailure() const { return onFailure_; }
    QCheckBox* combine() const { return combine_; }
    QCheckBox* removeAudio() const { return removeAudio_; }
    QCheckBox* keepHdr() const { return keepHdr_; }
    TextLabel* hint() const { return hint_; }

private:
    void refresh();

    AppModel& model_;
    ExportController& exporter_;
    QButtonGroup* codec_ = nullptr;
    QWidget* codecRow_ = nullptr;
    QComboBox* quality_ = nullptr;
    QComboBox* jobs_ = nullptr;
    QComboBox* onFailure_ = nullptr;
    QCheckBox* combine_ = nullptr;
    QCheckBox* removeAudio_ = nullptr;
    QCheckBox* keepHdr_ = nullptr;
    TextLabel* hint_ = nullptr;
};

// "Output folder": the path (selectable) and the buttons to choose and show it.
class OutputSection : public QWidget {
    Q_OBJECT

public:
    explicit OutputSection(ExportController& exporter, QWidget* parent = nullptr);

    QTextEdit* path() const { return path_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* showButton() const { return show_; }

private:
    void refresh();

    ExportController& exporter_;
    QTextEdit* path_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* show_ = nullptr;
};

// The button at the end of the inspector that starts the export, filled with the accent colour; it shows a
// spinner while working.
class ConvertButton : public QPushButton {
    Q_OBJECT

public:
    explicit ConvertButton(AppModel& model, QWidget* parent = nullptr);

protected:
    // Drawn flat in the accent colour of the palette in use, so that it follows a switch of light and dark.
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    ExportController& exporter_;
    QTimer* spinner_ = nullptr;
    int angle_ = 0;
};
