/*
 * Three inspector parts that prepare and start an export: the watermark, the output folder and the
 * button that begins the run. Each sends user actions straight to a controller and reads its state
 * back in refresh(), which signals from the model call, so the widgets are views and not the
 * owners of the settings. All three listen for isConvertingChanged, because a running conversion
 * locks the inputs and changes the button. The button also paints itself completely and uses a
 * timer to turn its progress arc.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"
#include "App/LookController.h"
#include "Views/FileChoiceRow.h"
#include "Views/Icons.h"
#include "Views/InspectorCards.h"
#include "Views/LiveSlider.h"
#include "Views/PathText.h"
#include "Views/TextLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

// The file row is always shown, while the sliders, the reset button and the hint sit in group_ so
// that refresh() can hide or disable them together. The thumbnail label is made first because the
// row takes it in its constructor.
WatermarkSection::WatermarkSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    auto* column = InspectorCard::column(this);
    thumbnail_ = new QLabel;
    thumbnail_->setFixedSize(22, 22);
    thumbnail_->setAlignment(Qt::AlignCenter);
    row_ = new FileChoiceRow(thumbnail_);
    row_->describeButtons(tr("Choose watermark…"), tr("Opens a file dialog to choose a PNG or SVG image"),
                          tr("Clear watermark"), tr("Exports and previews without a watermark"));
    column->addWidget(row_);
    connect(row_, &FileChoiceRow::chooseRequested, this, [this] { model_.chooseWatermark(); });
    connect(row_, &FileChoiceRow::clearRequested, this, [this] { model_.look().clearWatermark(); });

    group_ = new QWidget;
    auto* groupColumn = InspectorCard::column(group_);
    // Both sliders work in fractions, not percentages: 0.05 to 0.8 of the picture's width for the
    // size, and 0.1 to 1.0 for the opacity. InspectorFormat::percent only changes how the value
    // reads.
    size_ = new AdjustmentSlider(tr("Size"), 0.05, 0.8, &InspectorFormat::percent);
    size_->slider()->setAccessibleName(tr("Watermark size"));
    size_->slider()->setAccessibleDescription(tr("The watermark's width as a share of the picture's width"));
    opacity_ = new AdjustmentSlider(tr("Opacity"), 0.1, 1.0, &InspectorFormat::percent);
    opacity_->slider()->setAccessibleName(tr("Watermark opacity"));
    opacity_->slider()->setAccessibleDescription(tr("How much of the picture shows through the watermark"));
    groupColumn->addWidget(size_);
    groupColumn->addWidget(opacity_);
    // No commit step here: every move is the model's new watermark.
    connect(size_, &AdjustmentSlider::changed, this,
            [this](double value) { model_.look().updateWatermarkSize(value); });
    connect(opacity_, &AdjustmentSlider::changed, this,
            [this](double value) { model_.look().updateWatermarkOpacity(value); });
    auto* resetRow = InspectorCard::row();
    auto* reset = InspectorCard::smallButton(tr("Reset position"));
    reset->setAccessibleName(tr("Reset watermark position"));
    reset->setAccessibleDescription(tr("Puts the watermark back in the bottom right corner"));
    connect(reset, &QPushButton::clicked, this, [this] { model_.look().resetWatermarkPlacement(); });
    resetRow->addWidget(reset);
    resetRow->addStretch(1);
    groupColumn->addLayout(resetRow);
    auto* hint = new TextLabel(tr("Drag the watermark on the preview to place it. Drag a corner to resize."),
                               TextLabel::Style::caption, TextLabel::Tone::secondary);
    hint->setWordWrap(true);
    groupColumn->addWidget(hint);
    column->addWidget(group_);

    // Settings and picture have separate signals. Moving a slider changes the settings and needs
    // refresh() alone; the thumbnail is drawn again only when the preview image itself changes.
    connect(&model_.look(), &LookController::watermarkChanged, this, &WatermarkSection::refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &WatermarkSection::refresh);
    connect(&model_.look(), &LookController::watermarkPreviewChanged, this,
            &WatermarkSection::refreshThumbnail);
    refresh();
    refreshThumbnail();
}

// Brings the row and the sliders in line with the model. It also gives the sliders' value labels
// their new text, since AdjustmentSlider writes its label only in setValue().
void WatermarkSection::refresh() {
    const WatermarkSettings watermark = model_.look().watermark();
    const bool editable = !model_.exporter().isConverting();
    row_->showFile(watermark.url);
    row_->setEnabled(editable);
    group_->setVisible(watermark.isEnabled());
    group_->setEnabled(editable);
    size_->setValue(watermark.widthFraction);
    opacity_->setValue(watermark.opacity);
}

// Draws the small picture beside the file name, from SVG data or from a bitmap, and falls back to
// a general image symbol when there is no preview.
void WatermarkSection::refreshThumbnail() {
    const auto image = model_.look().watermarkPreview();
    const double ratio = devicePixelRatioF();
    if (!image) {
        thumbnail_->setPixmap(Icons::icon(Icons::Symbol::image).pixmap(QSize(16, 16), ratio));
        return;
    }
    // The picture fitted into 22 x 22, drawn at the screen's pixel density.
    const QSizeF natural = image->isVector() ? QSizeF(image->svgSize) : QSizeF(image->bitmap.size());
    // A 1920 x 1080 image becomes 22 x 12.375. An image without a usable size gets the full
    // square, as there is no shape to keep.
    QSizeF fitted = natural.isEmpty() ? QSizeF(22, 22) : natural.scaled(22, 22, Qt::KeepAspectRatio);
    // A very flat image would otherwise vanish: 1000 x 10 scales to 22 x 0.22, and the height is
    // raised to 1.
    fitted = fitted.expandedTo(QSizeF(1, 1));
    // The pixmap is created in device pixels and its ratio is set only after painting, so the
    // target below covers its full pixel size. At ratio 2, 22 x 12.375 becomes 44 x 25 pixels.
    // Setting the ratio earlier would make the painter scale the target a second time.
    QPixmap pixmap((fitted * ratio).toSize().expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must be finished before the pixmap is
        // changed and handed to the label.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF target(QPointF(0, 0), QSizeF(pixmap.size()));
        if (image->isVector()) {
            // SVG data is rendered straight at the target size, so it stays sharp at any pixel
            // density instead of being scaled from a bitmap.
            QSvgRenderer renderer(image->svgData);
            renderer.render(&painter, target);
        } else {
            painter.drawImage(target, image->bitmap);
        }
    }
    pixmap.setDevicePixelRatio(ratio);
    thumbnail_->setPixmap(pixmap);
}

// Shows the export's destination with two buttons. This section needs only the exporter, not the
// whole model.
OutputSection::OutputSection(ExportController& exporter, QWidget* parent)
    : QWidget(parent)
    , exporter_(exporter) {
    auto* column = InspectorCard::column(this);

    auto* pathRow = InspectorCard::row();
    pathRow->setAlignment(Qt::AlignTop);
    auto* folder = new QLabel;
    folder->setPixmap(Icons::icon(Icons::Symbol::folder).pixmap(QSize(16, 16), folder->devicePixelRatioF()));
    folder->setContentsMargins(0, 2, 0, 0);
    folder->setAlignment(Qt::AlignTop);
    pathRow->addWidget(folder, 0, Qt::AlignTop);
    path_ = new PathText;
    path_->setAccessibleName(tr("Output folder"));
    path_->setAccessibleDescription(tr("Where the converted files are written"));
    path_->setFont(TextLabel::font(TextLabel::Style::caption, path_->font()));
    pathRow->addWidget(path_, 1);
    column->addLayout(pathRow);

    auto* buttons = InspectorCard::row();
    choose_ = InspectorCard::smallButton(tr("Choose folder…"));
    choose_->setAccessibleDescription(tr("Opens a dialog to choose the folder the export writes to"));
    show_ = InspectorCard::smallButton(tr("Show in Folder"));
    show_->setAccessibleDescription(tr("Opens the output folder in the file manager"));
    buttons->addWidget(choose_);
    buttons->addWidget(show_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(choose_, &QPushButton::clicked, this, [this] { exporter_.chooseOutputFolder(); });
    connect(show_, &QPushButton::clicked, this, [this] { exporter_.revealOutput(); });

    connect(&exporter_, &ExportController::outputFolderChanged, this, &OutputSection::refresh);
    connect(&exporter_, &ExportController::isConvertingChanged, this, &OutputSection::refresh);
    refresh();
}

// The folder is optional. Without one the path gives way to a notice and the show button is
// hidden, since there is nothing to open. During a run both buttons are disabled.
void OutputSection::refresh() {
    const auto folder = exporter_.outputFolder();
    path_->setPlainText(folder ? folder->toLocalFile() : tr("No folder selected"));
    show_->setVisible(folder.has_value());
    choose_->setEnabled(!exporter_.isConverting());
    show_->setEnabled(!exporter_.isConverting());
}

ConvertButton::ConvertButton(AppModel& model, QWidget* parent)
    : QPushButton(parent)
    , model_(model)
    , exporter_(model.exporter()) {
    setObjectName(QStringLiteral("convertButton"));
    setToolTip(tr("Apply the LUT and per-clip adjustments to all clips"));
    setMinimumHeight(34);
    setIconSize(QSize(16, 16));
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() relies on this
    // for its hover colour.
    setAttribute(Qt::WA_Hover);
    QFont large = font();
    large.setWeight(QFont::DemiBold);
    setFont(large);
    spinner_ = new QTimer(this);
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms. The remainder keeps the
        // angle between 0 and 330.
        angle_ = (angle_ + 30) % 360;
        refresh();
    });
    connect(this, &QPushButton::clicked, &exporter_, &ExportController::start);
    connect(&model_, &AppModel::clipsChanged, this, &ConvertButton::refresh);
    for (auto signal : {&ExportController::isConvertingChanged, &ExportController::settingsChanged,
                        &ExportController::outputFolderChanged}) {
        connect(&exporter_, signal, this, &ConvertButton::refresh);
    }
    refresh();
}

// Serves both the state signals and the spinner's ticks. While converting, each call draws the arc
// at the current angle; otherwise it stops the timer and restores the normal text and icon.
void ConvertButton::refresh() {
    const bool converting = exporter_.isConverting();
    if (converting) {
        setText(tr("Working…"));
        // A turning arc stands for the spinner.
        const double ratio = devicePixelRatioF();
        QPixmap arc(QSize(16, 16) * ratio);
        arc.setDevicePixelRatio(ratio);
        arc.fill(Qt::transparent);
        QPainter painter(&arc);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(255, 255, 255, 200), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // minus sign therefore turns the arc clockwise as angle_ grows: 30 gives a start of -480.
        // The span of 4320 is three quarters of a circle.
        painter.drawArc(QRectF(2, 2, 12, 12), -angle_ * 16, 270 * 16);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        setIcon(QIcon(arc));
        // Calling start() on a running timer begins its interval anew. The check keeps the rhythm
        // even, although every tick and every other signal passes through here.
        if (!spinner_->isActive()) {
            spinner_->start();
        }
    } else {
        spinner_->stop();
        setText(exporter_.joinsIntoOneVideo() ? tr("Export one video") : tr("Convert all"));
        setIcon(Icons::icon(Icons::Symbol::exportFiles));
    }
    setEnabled(exporter_.canConvert());
}

// Replaces the style's drawing entirely: the base class is not called, so background, border,
// focus ring, icon and text all have to be drawn here.
void ConvertButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At work it keeps its colour, so that "Working…" reads well; unavailable it is a plain grey button.
    const bool working = exporter_.isConverting();
    const bool unavailable = !isEnabled() && !working;
    const QPalette& colours = palette();
    // The Active colour group is named so that the fill does not fade when the window loses focus
    // or when the button is disabled during a run.
    QColor fill = colours.color(QPalette::Active, QPalette::Highlight);
    if (unavailable) {
        fill = colours.color(QPalette::Active, QPalette::Button);
    } else if (isDown()) {
        fill = fill.darker(115);
    } else if (underMouse() && isEnabled()) {
        fill = fill.lighter(108);
    }
    // Half a pixel of inset puts the one-pixel border on whole pixels; without it, half the line
    // would fall outside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 6, 6);
    painter.fillPath(shape, fill);
    if (unavailable) {
        painter.setPen(QPen(colours.color(QPalette::Mid), 1));
        painter.drawPath(shape);
    } else if (hasFocus()) {
        // The keyboard's focus: a thin light ring just inside the edge.
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
        QPainterPath inner;
        inner.addRoundedRect(area.adjusted(2, 2, -2, -2), 4, 4);
        painter.drawPath(inner);
    }

    // The icon and the text side by side, the pair centred.
    const QColor ink =
        unavailable ? colours.color(QPalette::Disabled, QPalette::ButtonText) : QColor(Qt::white);
    const int gap = icon().isNull() ? 0 : 6;
    const QSize symbol = icon().isNull() ? QSize() : iconSize();
    // With a 16-pixel icon, a gap of 6 and 78 pixels of text the pair is 100 wide. In a button 200
    // wide it starts at 50 and the text at 72.
    const int width = symbol.width() + gap + fontMetrics().horizontalAdvance(text());
    const int left = (this->width() - width) / 2;
    if (!icon().isNull()) {
        const QRect place(left, (height() - symbol.height()) / 2, symbol.width(), symbol.height());
        // The symbol in the text's colour: a theme's coloured picture would clash with the accent, and a
        // white one would vanish on the grey of the unavailable button.
        QPixmap picture = icon().pixmap(symbol, devicePixelRatioF());
        {
            QPainter tint(&picture);
            // SourceIn keeps the picture's transparency and replaces its colour, so the fill over
            // the whole rectangle tints only the drawn parts of the symbol.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(picture.rect(), ink);
        }
        painter.drawPixmap(place, picture);
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(left + symbol.width() + gap, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}
