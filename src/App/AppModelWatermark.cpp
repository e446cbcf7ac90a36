#include "App/AppModel.h"

#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr double defaultWidthFraction = 0.18;
constexpr double cornerMargin = 0.04;
constexpr int exportMaxDimension = 2048;

QString watermarkFilter() {
    QStringList sorted(MediaType::watermarkExtensions().begin(), MediaType::watermarkExtensions().end());
    sorted.sort();
    QStringList patterns;
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("Watermark images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

double AppModel::watermarkImageAspect() const {
    if (!watermarkPreview_) {
        return 1;
    }
    const QSizeF size = WatermarkImage::pixelSize(*watermarkPreview_);
    if (size.height() <= 0) {
        return 1;
    }
    return size.width() / size.height();
}

double AppModel::previewVideoAspect() const {
    if (const auto clip = selectedClip();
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
    auto image = WatermarkImage::load(url.toLocalFile());
    if (!image) {
        setErrorMessage(QStringLiteral("Could not read that watermark. Use a PNG or SVG with transparency."));
        return;
    }
    setWatermarkPreview(std::move(image));
    stagedWatermark_.reset();

    WatermarkSettings settings;
    settings.url = url;
    settings.x = 0.78;
    settings.y = std::max(0.0, 1 -
                                   WatermarkSettings::heightFraction(
                                       defaultWidthFraction, watermarkImageAspect(), previewVideoAspect()) -
                                   cornerMargin);
    settings.widthFraction = defaultWidthFraction;
    settings.opacity = 1.0;
    storeWatermarkClamped(settings);
}

void AppModel::chooseWatermark() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.message = QStringLiteral("Select a transparent PNG or SVG");
    request.nameFilters = {watermarkFilter(), QStringLiteral("All files (*)")};
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        setWatermark(urls->first());
    }
}

void AppModel::clearWatermark() {
    setWatermarkSettings(WatermarkSettings());
    setWatermarkPreview(std::nullopt);
    stagedWatermark_.reset();
}

void AppModel::resetWatermarkPlacement() {
    if (!watermark_.url || !watermarkPreview_) {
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
    WatermarkSettings settings = watermark_;
    settings.opacity = value;
    storeWatermarkClamped(settings);
}

void AppModel::updateWatermarkSize(double value) {
    WatermarkSettings settings = watermark_;
    settings.widthFraction = value;
    storeWatermarkClamped(settings);
}

void AppModel::updateWatermarkLayout(double x, double y, std::optional<double> widthFraction) {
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
        return FFmpegError::conversionFailed(QStringLiteral("No watermark selected."));
    }
    const QString destination = QDir(workspace_).filePath(QStringLiteral("active-watermark.png"));
    if (!stagedWatermark_ || !QFileInfo::exists(destination)) {
        const QString source = watermark_.url->toLocalFile();
        const auto image = WatermarkImage::load(source);
        if (!image) {
            return FFmpegError::conversionFailed(QStringLiteral("Could not read the watermark image."));
        }
        const QSize pixels = WatermarkImage::rasterPixelSize(*image, source, exportMaxDimension);
        const auto png = WatermarkImage::pngData(*image, QSizeF(pixels));
        if (!png) {
            return FFmpegError::conversionFailed(QStringLiteral("Could not prepare the watermark as PNG."));
        }
        QFile::remove(destination);
        QSaveFile file(destination);
        if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
            return FFmpegError::conversionFailed(
                QStringLiteral("Could not write %1: %2").arg(destination, file.errorString()));
        }
        stagedWatermark_ = destination;
    }

    const WatermarkSettings placed = watermark_.clamped(watermarkImageAspect(), previewVideoAspect());
    WatermarkOverlay overlay;
    overlay.imagePath = destination;
    overlay.x = placed.x;
    overlay.y = placed.y;
    overlay.widthFraction = placed.widthFraction;
    overlay.opacity = placed.opacity;
    overlay.imageAspect = watermarkImageAspect();
    return overlay;
}
