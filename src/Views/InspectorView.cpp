#include "Views/InspectorView.h"

#include "Views/InspectorCards.h"

#include <QVBoxLayout>

InspectorView::InspectorView(AppModel& model, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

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
    output_ = new OutputSection(model);
    convert_ = new ConvertButton(model);
    column->addWidget(new InspectorCard(tr("LUT"), lut_));
    column->addWidget(new InspectorCard(tr("Watermark"), watermark_));
    column->addWidget(new InspectorCard(tr("Per clip"), adjustments_));
    column->addWidget(new InspectorCard(tr("Export"), encode_));
    column->addWidget(new InspectorCard(tr("Output folder"), output_));
    column->addWidget(convert_);
    column->addStretch(1);
    setWidget(body);
    setBackgroundRole(QPalette::Base);
}
