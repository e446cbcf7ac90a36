/*
 * Shows the state of a conversion run and the clip list in one row of widgets, and passes its
 * button clicks to the exporter. The constructor builds the row once and connects change signals
 * of the model, the exporter and the look controller to a single refresh(). That method reads the
 * current values again and sets texts, visibility and progress from them, so the widgets hold no
 * state of their own that could go stale.
 */
#include "Views/StatusBarView.h"
#include "App/LookController.h"

#include "App/AppModel.h"
#include "App/ExportController.h"
#include "Views/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

StatusBarView::StatusBarView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , exporter_(model.exporter()) {
    setObjectName(QStringLiteral("statusBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    progress_ = new QProgressBar;
    // A thousand steps instead of a hundred let the bar move in tenths of a percent; refresh()
    // scales the fraction to this range.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(220);
    progress_->setMinimumWidth(120);
    progress_->setMaximumHeight(8);
    progress_->setAccessibleName(tr("Conversion progress"));
    progress_->setAccessibleDescription(tr("How much of the whole run is done"));
    row->addWidget(progress_);

    stop_ = new QPushButton(tr("Stop"));
    stop_->setFont(TextLabel::font(TextLabel::Style::caption, font()));
    stop_->setAccessibleDescription(tr("Stops the conversion now; the clip being converted is not kept"));
    connect(stop_, &QPushButton::clicked, this, [this] { exporter_.cancel(); });
    row->addWidget(stop_);
    stopAfterCurrent_ = new QPushButton(tr("Stop After Current Clip"));
    stopAfterCurrent_->setFont(stop_->font());
    stopAfterCurrent_->setAccessibleDescription(tr("Finishes the clip being converted, then stops"));
    connect(stopAfterCurrent_, &QPushButton::clicked, this, [this] { exporter_.stopAfterCurrentClip(); });
    row->addWidget(stopAfterCurrent_);
    // After a run with failures, where the run's own buttons were.
    retry_ = new QPushButton(tr("Retry Failed Clips"));
    retry_->setFont(stop_->font());
    retry_->setAccessibleDescription(tr("Converts again the clips that failed"));
    connect(retry_, &QPushButton::clicked, this, [this] { exporter_.retryFailedClips(); });
    row->addWidget(retry_);

    status_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    status_->setElided(true);
    // The stretch of 1 gives the status text the spare width, and being elided it can also shrink
    // before the labels beside it are squeezed.
    row->addWidget(status_, 1);

    estimate_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    row->addWidget(estimate_);

    summary_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    row->addWidget(summary_);

    // A braced list of member pointers needs one common type, so signals of the two classes go in
    // separate loops.
    for (auto signal : {&AppModel::statusMessageChanged, &AppModel::clipsChanged}) {
        connect(&model_, signal, this, &StatusBarView::refresh);
    }
    for (auto signal :
         {&ExportController::isConvertingChanged, &ExportController::conversionFractionChanged,
          &ExportController::conversionEstimateChanged, &ExportController::runCommandsChanged}) {
        connect(&exporter_, signal, this, &StatusBarView::refresh);
    }
    connect(&model_.look(), &LookController::lutURLChanged, this, &StatusBarView::refresh);
    // The signals report only later changes, so the first state has to be read here, after the
    // widgets exist.
    refresh();
}

QString StatusBarView::summary(qsizetype clipCount, const QString& lutFileName) {
    // Only a count of exactly 1 takes the singular: 0 with an empty file name gives "0 clips · no
    // LUT".
    const QString clips = clipCount == 1 ? tr("%1 clip").arg(clipCount) : tr("%1 clips").arg(clipCount);
    const QString lut = lutFileName.isEmpty() ? tr("no LUT") : lutFileName;
    return clips + QStringLiteral(" \u00b7 ") + lut;
}

void StatusBarView::refresh() {
    const bool converting = exporter_.isConverting();
    progress_->setVisible(converting);
    stop_->setVisible(converting);
    stopAfterCurrent_->setVisible(converting);
    stopAfterCurrent_->setEnabled(exporter_.canStopAfterCurrentClip());
    retry_->setVisible(exporter_.canRetryFailedClips());
    // The estimate needs both a run in progress and a text, so an estimate left over after a run
    // stays hidden.
    estimate_->setVisible(converting && !exporter_.conversionEstimate().isEmpty());
    estimate_->setText(exporter_.conversionEstimate());
    // The fraction is held within 0 to 1 before scaling, so a value slightly over the end cannot
    // leave the bar's range: 0.4567 becomes 457 and 1.02 becomes 1000.
    progress_->setValue(int(std::lround(std::clamp(exporter_.conversionFraction(), 0.0, 1.0) * 1000)));
    const auto message = model_.statusMessage();
    status_->setVisible(message.has_value());
    status_->setText(message.value_or(QString()));
    // The tooltip carries the whole message, because the label may show it cut short.
    status_->setToolTip(message.value_or(QString()));
    const auto lut = model_.look().lutURL();
    summary_->setText(summary(model_.clips().size(), lut ? lut->fileName() : QString()));
}

void StatusBarView::paintEvent(QPaintEvent*) {
    // A bar a shade off the window colour with a hairline above, like a toolbar.
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    // The shade moves away from the nearer extreme: a dark grey of value 40 is lightened to about
    // 46, a light one of 250 is darkened to about 240.
    painter.fillRect(rect(), window.lightnessF() < 0.5 ? window.lighter(115) : window.darker(104));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());
}
