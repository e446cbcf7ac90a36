#include "App/LookController.h"

#include "Export/ExportStaging.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

// The watermark half of the look: the picture, read on a worker thread, and where it sits.

namespace {

constexpr double cornerMargin = 0.04;

} // namespace

void LookController::setWatermarkSettings(WatermarkSettings settings) {
    if (!(watermark_ == settings)) {
        watermark_ = std::move(settings);
        emit watermarkChanged();
    }
}

void LookController::setWatermarkPreview(std::optional<WatermarkGraphic> image) {
    // Pictures count as changed unless both are absent: comparing them would cost more than the redraw.
    if (!watermarkPreview_ && !image) {
        return;
    }
    watermarkPreview_ = std::move(image);
    emit watermarkPreviewChanged();
}

double LookController::watermarkImageAspect() const {
    return watermarkPreview_ ? ExportStaging::imageAspect(*watermarkPreview_) : 1;
}

bool LookController::watermarkEditable() const {
    return watermark_.isEnabled() && !locked_;
}

void LookController::storeWatermarkClamped(WatermarkSettings settings) {
    setWatermarkSettings(settings.clamped(watermarkImageAspect(), videoAspect_()));
}

void LookController::setWatermark(const QUrl& url) {
    if (locked_) {
        return;
    }
    // Read on a worker thread: a large picture or SVG keeps the preview going. The last choice wins, and
    // until it is read the previous watermark stays.
    readingWatermark_ = true;
    readChosenWatermark(url, ++watermarkReadSerial_);
}

QCoro::Task<void> LookController::readChosenWatermark(QUrl url, quint64 serial) {
    const QPointer<LookController> self(this);
    const QString path = url.toLocalFile();
    // A named future: g++ 12 mishandles the temporaries of a co_await expression.
    QFuture<std::variant<WatermarkGraphic, QString>> reading =
        QtConcurrent::run([path] { return WatermarkImage::read(path); });
    std::variant<WatermarkGraphic, QString> read = co_await reading;
    if (!self || serial != watermarkReadSerial_) {
        co_return;
    }
    readingWatermark_ = false;
    if (const auto* failure = std::get_if<QString>(&read)) {
        emit refused(*failure);
        emit watermarkRead();
        co_return;
    }
    setWatermarkPreview(std::get<WatermarkGraphic>(std::move(read)));
    stagedWatermark_.reset();
    storeWatermarkClamped(ExportStaging::defaultPlacement(url, watermarkImageAspect(), videoAspect_()));
    emit watermarkRead();
}

void LookController::clearWatermark() {
    if (locked_) {
        return;
    }
    ++watermarkReadSerial_;
    readingWatermark_ = false;
    setWatermarkSettings(WatermarkSettings());
    setWatermarkPreview(std::nullopt);
    stagedWatermark_.reset();
}

void LookController::resetWatermarkPlacement() {
    if (!watermark_.url || !watermarkPreview_ || locked_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    const double width = settings.widthFraction;
    const double height = WatermarkSettings::heightFraction(width, watermarkImageAspect(), videoAspect_());
    settings.x = std::max(0.0, 1 - width - cornerMargin);
    settings.y = std::max(0.0, 1 - height - cornerMargin);
    storeWatermarkClamped(settings);
}

void LookController::updateWatermarkOpacity(double value) {
    if (locked_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    settings.opacity = value;
    storeWatermarkClamped(settings);
}

void LookController::updateWatermarkSize(double value) {
    if (locked_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    settings.widthFraction = value;
    storeWatermarkClamped(settings);
}

void LookController::updateWatermarkLayout(double x, double y, std::optional<double> widthFraction) {
    // A run exports the placement it started with; the preview keeps showing that one.
    if (locked_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    settings.x = x;
    settings.y = y;
    if (widthFraction) {
        settings.widthFraction = *widthFraction;
    }
    storeWatermarkClamped(settings);
}

Result<std::optional<WatermarkOverlay>> LookController::preparedExportWatermark() {
    if (!watermark_.url) {
        return std::optional<WatermarkOverlay>();
    }
    if (!stagedWatermark_ || !QFileInfo::exists(*stagedWatermark_)) {
        const Result<QString> staged =
            ExportStaging::stageWatermark(watermark_.url->toLocalFile(), workspace_);
        if (!staged.ok()) {
            return staged.error();
        }
        stagedWatermark_ = staged.value();
    }
    return std::optional<WatermarkOverlay>(
        ExportStaging::overlay(*stagedWatermark_, watermark_, watermarkImageAspect(), videoAspect_()));
}
