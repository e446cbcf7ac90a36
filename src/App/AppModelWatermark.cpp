#include "App/AppModel.h"

#include "Export/ExportStaging.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

namespace {

constexpr double cornerMargin = 0.04;

QString watermarkFilter() {
    QStringList sorted(MediaType::watermarkExtensions().begin(), MediaType::watermarkExtensions().end());
    sorted.sort();
    QStringList patterns;
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return AppModel::tr("Watermark images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

double AppModel::watermarkImageAspect() const {
    return watermarkPreview_ ? ExportStaging::imageAspect(*watermarkPreview_) : 1;
}

double AppModel::previewVideoAspect() const {
    // The picture's own shape: during a run the selection moves on while the preview keeps its clip.
    if (const auto clip = previewClipID_ ? previewClip() : selectedClip();
        clip && clip->width && clip->height && *clip->width >= 1 && *clip->height >= 1) {
        return double(*clip->width) / double(*clip->height);
    }
    const std::optional<QImage>& still = sourcePreview_ ? sourcePreview_ : gradedPreview_;
    if (still && still->height() > 0) {
        return double(still->width()) / double(still->height());
    }
    return 16.0 / 9.0;
}

bool AppModel::watermarkEditable() const {
    return watermark_.isEnabled() && !isConverting_;
}

void AppModel::storeWatermarkClamped(WatermarkSettings settings) {
    setWatermarkSettings(settings.clamped(watermarkImageAspect(), previewVideoAspect()));
}

void AppModel::setWatermark(const QUrl& url) {
    if (isConverting_) {
        return;
    }
    // Read on a worker thread: a large picture or SVG keeps the preview going. The last choice wins, and
    // until it is read the previous watermark stays.
    readingWatermark_ = true;
    readChosenWatermark(url, ++watermarkReadSerial_);
}

QCoro::Task<void> AppModel::readChosenWatermark(QUrl url, quint64 serial) {
    const QPointer<AppModel> self(this);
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
        setErrorMessage(*failure);
        emit watermarkRead();
        co_return;
    }
    setWatermarkPreview(std::get<WatermarkGraphic>(std::move(read)));
    stagedWatermark_.reset();
    storeWatermarkClamped(ExportStaging::defaultPlacement(url, watermarkImageAspect(), previewVideoAspect()));
    emit watermarkRead();
}

void AppModel::chooseWatermark() {
    if (isConverting_) {
        return;
    }
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.purpose = FileChooserRequest::Purpose::watermark;
    request.message = tr("Select a transparent PNG or SVG");
    request.nameFilters = {watermarkFilter(), tr("All files (*)")};
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        setWatermark(urls->first());
    }
}

void AppModel::clearWatermark() {
    if (isConverting_) {
        return;
    }
    ++watermarkReadSerial_;
    readingWatermark_ = false;
    setWatermarkSettings(WatermarkSettings());
    setWatermarkPreview(std::nullopt);
    stagedWatermark_.reset();
}

void AppModel::resetWatermarkPlacement() {
    if (!watermark_.url || !watermarkPreview_ || isConverting_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    const double width = settings.widthFraction;
    const double height =
        WatermarkSettings::heightFraction(width, watermarkImageAspect(), previewVideoAspect());
    settings.x = std::max(0.0, 1 - width - cornerMargin);
    settings.y = std::max(0.0, 1 - height - cornerMargin);
    storeWatermarkClamped(settings);
}

void AppModel::updateWatermarkOpacity(double value) {
    if (isConverting_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    settings.opacity = value;
    storeWatermarkClamped(settings);
}

void AppModel::updateWatermarkSize(double value) {
    if (isConverting_) {
        return;
    }
    WatermarkSettings settings = watermark_;
    settings.widthFraction = value;
    storeWatermarkClamped(settings);
}

void AppModel::updateWatermarkLayout(double x, double y, std::optional<double> widthFraction) {
    // A run exports the placement it started with; the preview keeps showing that one.
    if (isConverting_) {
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

Result<WatermarkOverlay> AppModel::preparedWatermarkOverlay() {
    if (!watermark_.url) {
        return FFmpegError::conversionFailed(tr("No watermark selected."));
    }
    if (!stagedWatermark_ || !QFileInfo::exists(*stagedWatermark_)) {
        const Result<QString> staged =
            ExportStaging::stageWatermark(watermark_.url->toLocalFile(), workspace_);
        if (!staged.ok()) {
            return staged.error();
        }
        stagedWatermark_ = staged.value();
    }
    return ExportStaging::overlay(*stagedWatermark_, watermark_, watermarkImageAspect(),
                                  previewVideoAspect());
}
