/*
 * Provides the inspector's colour controls: number formats, a labelled slider, the LUT row and the
 * four adjustments of a clip. A slider's move goes to the preview's LiveGrade and is shown at
 * once; the end of the gesture commits it to the clip. LiveGrade's signals then bring the values
 * back to the sliders and their labels. The sections hold widgets only and take all values from
 * AppModel and its controllers, and a running conversion disables their editing.
 */
#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewController.h"
#include "Engine/FilterGraph.h"
#include "Models/NumberText.h"
#include "Views/ClipWatch.h"
#include "Views/FileChoiceRow.h"
#include "Views/Icons.h"
#include "Views/InspectorCards.h"
#include "Views/LiveSlider.h"
#include "Views/TextLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The label has no parent yet; the caller must place it in a widget or layout that takes
// ownership. A width above 16 would leave room on both sides of the centred symbol.
QLabel* symbolLabel(Icons::Symbol symbol, int width) {
    auto* label = new QLabel;
    label->setPixmap(Icons::icon(symbol).pixmap(QSize(16, 16), label->devicePixelRatioF()));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

namespace InspectorFormat {

// The functions in this namespace share one signature, a double in and a QString out, so each can
// be passed as an AdjustmentSlider::Format. The number is made by NumberText and only the unit
// around it is translated.
QString exposure(double value) {
    return QCoreApplication::translate("InspectorFormat", "%1 EV").arg(NumberText::signedDecimal(value, 2));
}

QString factor(double value) {
    return QCoreApplication::translate("InspectorFormat", "%1×").arg(NumberText::decimal(value, 2));
}

QString temperature(double value) {
    return NumberText::signedDecimal(value, 0);
}

// Takes a share such as 0.8, not 80. In the pattern only %1 is replaced by arg(); the last percent
// sign is plain text.
QString percent(double fraction) {
    return QCoreApplication::translate("InspectorFormat", "%1%").arg(NumberText::percent(fraction));
}

} // namespace InspectorFormat

// Puts the title and the value on one line above a LiveSlider and passes the slider's two signals
// on as its own. Owners connect to this widget and use slider() for accessibility texts and for
// enabling.
AdjustmentSlider::AdjustmentSlider(const QString& title, double minimum, double maximum, Format format,
                                   QWidget* parent)
    : QWidget(parent)
    , format_(format) {
    auto* column = InspectorCard::column(this, 4);
    auto* labels = InspectorCard::row();
    labels->addWidget(new TextLabel(title, TextLabel::Style::subheadline));
    labels->addStretch(1);
    valueLabel_ = new TextLabel({}, TextLabel::Style::subheadline, TextLabel::Tone::secondary);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(valueLabel_);
    column->addLayout(labels);
    slider_ = new LiveSlider;
    slider_->setRange(minimum, maximum);
    // The slider gets the same format as the label, so its own text for a value agrees with the
    // one on screen.
    slider_->setValueText(format);
    slider_->setAccessibleName(title);
    column->addWidget(slider_);
    connect(slider_, &LiveSlider::changed, this, &AdjustmentSlider::changed);
    connect(slider_, &LiveSlider::editingChanged, this, &AdjustmentSlider::editingChanged);
    // The value label was created empty; this gives it text before the owner sets a real value.
    setValue(minimum);
}

// The only place that writes the value label. A drag does not update it directly: the owner has to
// pass the new value to its model and call setValue() when the model reports the change, as both
// the adjustments and the watermark section do.
void AdjustmentSlider::setValue(double value) {
    valueLabel_->setText(format_(value));
    slider_->setValue(value);
}

// A single file row for the LUT. Choosing goes through the model, while clearing goes straight to
// the look controller.
LutSection::LutSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    row_ = new FileChoiceRow(symbolLabel(Icons::Symbol::lut, 16));
    row_->describeButtons(tr("Choose LUT…"), tr("Opens a file dialog to choose the colour look-up table"),
                          tr("Clear LUT"), tr("Exports and previews without a LUT"));
    InspectorCard::column(this)->addWidget(row_);
    connect(row_, &FileChoiceRow::chooseRequested, this, [this] { model_.chooseLUT(); });
    connect(row_, &FileChoiceRow::clearRequested, this, [this] { model_.look().clearLUT(); });
    connect(&model_.look(), &LookController::lutURLChanged, this, &LutSection::refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &LutSection::refresh);
    refresh();
}

// Disables the whole section during a run, as it has nothing but this row.
void LutSection::refresh() {
    row_->showFile(model_.look().lutURL());
    setEnabled(!model_.exporter().isConverting());
}

// Two alternatives share one column: a hint while no clip is selected, and the controls otherwise.
// Both are always built, and refresh() shows one of them. The outer spacing is 0 because the two
// never appear together.
AdjustmentsSection::AdjustmentsSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    auto* outer = InspectorCard::column(this, 0);

    auto* hint = new TextLabel(tr("Select a clip to set exposure, contrast, saturation, and white balance."),
                               TextLabel::Style::subheadline, TextLabel::Tone::secondary);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_ = hint;
    outer->addWidget(hint_);

    controls_ = new QWidget;
    auto* column = InspectorCard::column(controls_);
    clipName_ = new TextLabel({}, TextLabel::Style::subheadline);
    clipName_->setMedium(true);
    clipName_->setElided(true);
    column->addWidget(clipName_);
    // What is done with the clip's colours (HDR made SDR, depth, fields); hidden for ordinary video.
    clipColour_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    clipColour_->setWordWrap(true);
    column->addWidget(clipColour_);
    // The small lambdas capture nothing, so they convert to the plain function pointer that
    // addSlider() expects. Each one names the LiveGrade setter its slider drives; the range and
    // the format stand beside it.
    exposure_ = addSlider(column, tr("Exposure"), -3.0, 3.0, &InspectorFormat::exposure,
                          [](LiveGrade& g, double v) { g.setExposure(v); });
    exposure_->slider()->setAccessibleDescription(
        tr("Brightens or darkens the selected clip, in stops (EV) from −3 to +3"));
    contrast_ = addSlider(column, tr("Contrast"), 0.5, 2.0, &InspectorFormat::factor,
                          [](LiveGrade& g, double v) { g.setContrast(v); });
    contrast_->slider()->setAccessibleDescription(
        tr("Spreads or flattens the tones of the selected clip, as a factor from 0.5 to 2"));
    saturation_ = addSlider(column, tr("Saturation"), 0.0, 2.0, &InspectorFormat::factor,
                            [](LiveGrade& g, double v) { g.setSaturation(v); });
    saturation_->slider()->setAccessibleDescription(
        tr("Strengthens or weakens the colours of the selected clip, as a factor from 0 (grey) to 2"));

    // The slider and its legend get a column of their own with a spacing of 4, which keeps Cool
    // and Warm close under the ends of the track.
    auto* balance = new QWidget;
    auto* balanceColumn = InspectorCard::column(balance, 4);
    whiteBalance_ =
        addSlider(balanceColumn, tr("White balance"), -100.0, 100.0, &InspectorFormat::temperature,
                  [](LiveGrade& g, double v) { g.setTemperature(v); });
    whiteBalance_->slider()->setAccessibleDescription(
        tr("Shifts the selected clip towards blue (cool, down to −100) or amber (warm, up to +100)"));
    auto* legend = new QHBoxLayout;
    legend->addWidget(new TextLabel(tr("Cool"), TextLabel::Style::caption2, TextLabel::Tone::tertiary));
    legend->addStretch(1);
    legend->addWidget(new TextLabel(tr("Warm"), TextLabel::Style::caption2, TextLabel::Tone::tertiary));
    balanceColumn->addLayout(legend);
    column->addWidget(balance);

    auto* buttons = InspectorCard::row();
    reset_ = InspectorCard::smallButton(tr("Reset"));
    reset_->setAccessibleName(tr("Reset adjustments"));
    reset_->setAccessibleDescription(tr("Sets the selected clip's four adjustments back to neutral"));
    applyAll_ = InspectorCard::smallButton(tr("Apply to all clips"));
    applyAll_->setAccessibleDescription(tr("Gives every clip the selected clip's adjustments"));
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(applyAll_);
    column->addLayout(buttons);
    PreviewController& preview = model_.preview();
    connect(reset_, &QPushButton::clicked, &preview, &PreviewController::resetAdjustments);
    connect(applyAll_, &QPushButton::clicked, &preview, &PreviewController::applyAdjustmentsToAll);
    outer->addWidget(controls_);

    // Each trigger touches another part: the selection swaps hint and controls, conversion and
    // preview problems decide whether editing is possible, and the live grade's clip decides the
    // name and colour text. One refresh() covers them all.
    connect(&model_, &AppModel::selectedClipIDChanged, this, &AdjustmentsSection::refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &AdjustmentsSection::refresh);
    // The name and colours shown are those of the clip the sliders edit (the selection's while none).
    ClipWatch::onRecordEdited(
        model_.clipList(), this,
        [this] {
            const auto edited = model_.preview().liveGradeClip();
            return edited ? std::optional<QUuid>(edited->id) : model_.selectedClipID();
        },
        [this] { refresh(); });
    connect(&preview, &PreviewController::liveGradeClipChanged, this, &AdjustmentsSection::refresh);
    connect(&preview, &PreviewController::problemChanged, this, &AdjustmentsSection::refresh);
    LiveGrade& grade = preview.liveGrade();
    // Changes of value go to refreshValues() alone, so a drag does not set the name, the
    // visibility and the enabled state at every step.
    for (auto signal : {&LiveGrade::exposureChanged, &LiveGrade::contrastChanged,
                        &LiveGrade::saturationChanged, &LiveGrade::temperatureChanged}) {
        connect(&grade, signal, this, &AdjustmentsSection::refreshValues);
    }
    refresh();
}

// Creates a slider, adds it to the column and connects it to the live grade. The column's widget
// becomes its owner; the returned pointer is for later updates.
AdjustmentSlider* AdjustmentsSection::addSlider(QVBoxLayout* column, const QString& title, double minimum,
                                                double maximum, AdjustmentSlider::Format format,
                                                void (*assign)(LiveGrade&, double)) {
    auto* slider = new AdjustmentSlider(title, minimum, maximum, format);
    column->addWidget(slider);
    // Every move goes to the live grade and the preview; the clip keeps its values until the release.
    connect(slider, &AdjustmentSlider::changed, this, [this, assign](double value) {
        assign(model_.preview().liveGrade(), value);
        model_.preview().showLiveGrade();
    });
    connect(slider, &AdjustmentSlider::editingChanged, this, [this](bool editing) {
        // editingChanged reports both ends of a gesture. Only the end, with false, commits, so one
        // drag gives one commit however many steps it had.
        if (!editing) {
            model_.preview().commitLiveGrade();
        }
    });
    return slider;
}

// isHidden() asks whether the hint itself was hidden. isVisible() would also be false while a
// parent is not shown, and would give the wrong answer before the window opens.
bool AdjustmentsSection::showsHint() const {
    return !hint_->isHidden();
}

// The selection alone decides between hint and controls, while the name and colour text prefer the
// clip being edited. If the sliders still edit clip A and the selection is B, the card shows A;
// without an edited clip it shows B.
void AdjustmentsSection::refresh() {
    const auto clip = model_.selectedClip();
    hint_->setVisible(!clip);
    controls_->setVisible(clip.has_value());
    // The name of the clip the sliders edit, which is not the selection after a run moved it on.
    const auto edited = model_.preview().liveGradeClip();
    clipName_->setText(edited ? edited->name : clip ? clip->name : QString());
    const QString colour = edited ? filters::colourLabel(edited->colour)
                           : clip ? filters::colourLabel(clip->colour)
                                  : QString();
    clipColour_->setText(colour);
    // An empty label would still take its place and spacing in the column, so it is hidden.
    clipColour_->setVisible(!colour.isEmpty());
    // A clip that cannot be read shows nothing a grade could change.
    const bool editable = !model_.exporter().isConverting() && !model_.preview().problem();
    // Only the inner sliders are disabled, so the titles and values keep their normal look and
    // stay easy to read.
    for (AdjustmentSlider* slider : {exposure_, contrast_, saturation_, whiteBalance_}) {
        slider->slider()->setEnabled(editable);
    }
    reset_->setEnabled(editable);
    applyAll_->setEnabled(editable);
    // The values are set here as well, so that one call to refresh() leaves the whole card up to
    // date, even if no LiveGrade signal came.
    refreshValues();
}

// Copies all four values whichever one changed. This is also the step that renews the text beside
// a slider while it is dragged.
void AdjustmentsSection::refreshValues() {
    const LiveGrade& grade = model_.preview().liveGrade();
    exposure_->setValue(grade.exposure());
    contrast_->setValue(grade.contrast());
    saturation_->setValue(grade.saturation());
    whiteBalance_->setValue(grade.temperature());
}
