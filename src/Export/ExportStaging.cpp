/*
 * Puts the LUT and the watermark into the workspace under fixed names and works out where the
 * watermark sits in the frame. A LUT is read through LUTFiles and written out again as a cube; a
 * watermark is loaded, rasterised and saved as PNG. Both return the path of the copy or an error
 * with a translated message. Placement is kept in fractions of the frame, and overlay joins it
 * with the staged PNG's path.
 */
#include "Export/ExportStaging.h"

#include "Export/LUTFiles.h"
#include "Grading/CubeLUT.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <variant>

namespace {

// Together with the x of 0.78 this leaves 0.04 free on the right, the same as cornerMargin: 0.78 +
// 0.18 = 0.96.
constexpr double defaultWidthFraction = 0.18;
constexpr double cornerMargin = 0.04;
constexpr int exportMaxDimension = 2048;

// Gives the free functions here a tr() with the ExportStaging context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(ExportStaging)
};

} // namespace

namespace ExportStaging {

// The strings are taken by value so that they live in the coroutine's frame across the co_await;
// the service is a reference and must outlive the task.
QCoro::Task<Result<QString>> stageLUT(FFmpegService& ffmpeg, QString source, QString workspace) {
    // ffmpeg's own readers refuse or misread files that ours and OpenColorIO read (a lower-case size line,
    // a byte order mark, a 1D shaper, an input range before the size line, a .3dl's bit depths): the export
    // gets the very table the preview shows, written plainly.
    const Result<CubeLUT> table = co_await LUTFiles::read(ffmpeg, source, workspace);
    if (!table.ok()) {
        co_return table.error();
    }
    co_return writeLUT(table.value(), source, workspace);
}

Result<QString> writeLUT(const CubeLUT& table, const QString& source, const QString& workspace) {
    const QString destination = QDir(workspace).filePath(QStringLiteral("active-lut.cube"));
    if (!table.writeCube(destination)) {
        return FFmpegError::conversionFailed(LUTFiles::refusal(
            source, Text::tr("its working copy could not be written in %1.").arg(workspace)));
    }
    return destination;
}

Result<QString> stageWatermark(const QString& source, const QString& workspace) {
    const QString destination = QDir(workspace).filePath(QStringLiteral("active-watermark.png"));
    const auto image = WatermarkImage::load(source);
    if (!image) {
        return FFmpegError::conversionFailed(Text::tr("Could not read the watermark image."));
    }
    const QSize pixels = WatermarkImage::rasterPixelSize(*image, exportMaxDimension);
    const auto png = WatermarkImage::pngData(*image, QSizeF(pixels));
    if (!png) {
        return FFmpegError::conversionFailed(Text::tr("Could not prepare the watermark as PNG."));
    }
    // The old PNG goes first, so a write that fails from here on cannot leave an earlier watermark
    // to be taken for this one.
    QFile::remove(destination);
    QSaveFile file(destination);
    // A short write counts as a failure too, and the destination appears with the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        return FFmpegError::conversionFailed(
            Text::tr("Could not write %1: %2").arg(destination, file.errorString()));
    }
    return destination;
}

double imageAspect(const WatermarkGraphic& image) {
    const QSizeF size = WatermarkImage::pixelSize(image);
    // Also keeps the division defined; an image of 400 by 200 gives 2.
    if (size.height() <= 0) {
        return 1;
    }
    return size.width() / size.height();
}

WatermarkSettings defaultPlacement(const QUrl& url, double imageAspect, double videoAspect) {
    WatermarkSettings settings;
    settings.url = url;
    settings.x = 0.78;
    // A height fraction of 0.16 gives 1 - 0.16 - 0.04 = 0.80; an image too tall for the frame
    // would go negative and starts at the top edge instead.
    settings.y =
        std::max(0.0, 1 - WatermarkSettings::heightFraction(defaultWidthFraction, imageAspect, videoAspect) -
                          cornerMargin);
    settings.widthFraction = defaultWidthFraction;
    settings.opacity = 1.0;
    return settings.clamped(imageAspect, videoAspect);
}

WatermarkOverlay overlay(const QString& png, const WatermarkSettings& settings, double imageAspect,
                         double videoAspect) {
    // Clamped against the aspects given here, whatever image or frame the settings were made for.
    const WatermarkSettings placed = settings.clamped(imageAspect, videoAspect);
    WatermarkOverlay result;
    result.imagePath = png;
    result.x = placed.x;
    result.y = placed.y;
    result.widthFraction = placed.widthFraction;
    result.opacity = placed.opacity;
    result.imageAspect = imageAspect;
    return result;
}

} // namespace ExportStaging
