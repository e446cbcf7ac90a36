/*
 * Builds the settings pane once, in the constructor: a scroll area takes the spare height and
 * holds the sections, each wrapped in a card, and a strip beneath it holds the two convert
 * buttons. The sections work on the model passed in, or on its exporter. After construction the
 * pane itself changes two things: the second button's visibility, driven by model and exporter
 * signals, and the divider with the button margin, driven by the scroll bar's range.
 */
#include "Views/InspectorView.h"

#include "App/AppModel.h"
#include "App/ExportController.h"
#include "Views/InspectorCard.h"
#include "Views/InspectorCards.h"
#include "Views/WheelScrollGuard.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

InspectorView::InspectorView(AppModel& model, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inspector"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Made without a parent: adding it to the stack below hands it to this pane, which then
    // deletes it.
    cards_ = new QScrollArea;
    cards_->setAccessibleName(tr("Settings"));
    cards_->setAccessibleDescription(
        tr("The LUT, the watermark, the selected clip's adjustments and the export"));
    // The body has to follow the viewport's width, because with the horizontal bar off nothing
    // could scroll to a part that stuck out.
    cards_->setWidgetResizable(true);
    cards_->setFrameShape(QFrame::NoFrame);
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cards_->setBackgroundRole(QPalette::Base);
    auto* body = new QWidget;
    body->setBackgroundRole(QPalette::Base);
    body->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);

    lut_ = new LutSection(model);
    watermark_ = new WatermarkSection(model);
    adjustments_ = new AdjustmentsSection(model);
    encode_ = new EncodeSection(model);
    output_ = new OutputSection(model.exporter());
    column->addWidget(new InspectorCard(tr("LUT"), lut_));
    column->addWidget(new InspectorCard(tr("Watermark"), watermark_));
    column->addWidget(new InspectorCard(tr("Per clip"), adjustments_));
    column->addWidget(new InspectorCard(tr("Export"), encode_));
    column->addWidget(new InspectorCard(tr("Output folder"), output_));
    // Takes the spare height in a tall window, so that the cards stay together at the top instead
    // of spreading out.
    column->addStretch(1);
    cards_->setWidget(body);
    // A wheel turned to scroll down to the output folder must not move every slider it passes over.
    (new WheelScrollGuard(cards_))->guardControls();
    stack->addWidget(cards_, 1);

    footer_ = new QWidget;
    auto* strip = new QVBoxLayout(footer_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // The line shows only while cards pass under the button: it marks the edge they scroll behind. Its
    // room is kept while it is hidden, so that the strip does not change height when it appears.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    QSizePolicy keep = divider->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    divider->setSizePolicy(keep);
    divider->setVisible(false);
    strip->addWidget(divider);
    auto* button = new QVBoxLayout;
    button->setContentsMargins(16, 12, 16, 16);
    button->setSpacing(8);
    convert_ = new ConvertButton(model);
    button->addWidget(convert_);
    convertRemaining_ = InspectorCard::smallButton(tr("Convert remaining"));
    convertRemaining_->setToolTip(tr("Convert only the clips without a check, leaving the converted ones"));
    ExportController& exporter = model.exporter();
    connect(convertRemaining_, &QPushButton::clicked, &exporter, &ExportController::convertRemaining);
    button->addWidget(convertRemaining_);
    // The button is hidden, not greyed, when there is nothing left to convert. The exporter is
    // captured by reference, so it must live as long as the model can emit clipsChanged.
    const auto refreshRemaining = [this, &exporter] {
        convertRemaining_->setVisible(exporter.canConvertRemaining());
    };
    connect(&model, &AppModel::clipsChanged, this, refreshRemaining);
    // The loop needs signals of one and the same signature; one with other parameters has to be
    // connected apart.
    for (auto signal : {&ExportController::isConvertingChanged, &ExportController::settingsChanged,
                        &ExportController::outputFolderChanged}) {
        connect(&exporter, signal, this, refreshRemaining);
    }
    // The signals report later changes only, so the first state is set by hand.
    refreshRemaining();
    strip->addLayout(button);
    stack->addWidget(footer_);
    // While the scroll bar shows, the button keeps clear of its column, so that it lines up with the cards.
    QScrollBar* bar = cards_->verticalScrollBar();
    // A maximum of 0 means that the cards fit: no line, and a right margin of 16. With a bar 14
    // pixels wide the margin becomes 16 + 14 = 30.
    connect(bar, &QScrollBar::rangeChanged, this, [divider, button, bar](int, int maximum) {
        divider->setVisible(maximum > 0);
        button->setContentsMargins(16, 12, 16 + (maximum > 0 ? bar->sizeHint().width() : 0), 16);
    });
}

void InspectorView::ensureWidgetVisible(QWidget* child) {
    cards_->ensureWidgetVisible(child);
}
