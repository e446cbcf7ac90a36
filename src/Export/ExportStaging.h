#pragma once

#include "Engine/FFmpegError.h"
#include "Grading/CubeLUT.h"
#include "Grading/WatermarkImage.h"
#include "Models/WatermarkOverlay.h"
#include "Models/WatermarkSettings.h"

#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

class FFmpegService;

// The working copies an export reads, made in the working folder: the LUT and the watermark PNG. The
// window's model and the command line stage the same way.
namespace ExportStaging {

// The LUT for ffmpeg: the table the preview shows (LUTFiles), written plainly as active-lut.cube; its path,
// or the refusal that names the source.
QCoro::Task<Result<QString>> stageLUT(FFmpegService& ffmpeg, QString source, QString workspace);

// A table read already, written as stageLUT writes it; its path, or the refusal that names the source.
Result<QString> writeLUT(const CubeLUT& table, const QString& source, const QString& workspace);

// The watermark rasterised to a PNG of at most 2048 pixels a side; its path, or why it could not be made.
Result<QString> stageWatermark(const QString& source, const QString& workspace);

// width / height of the image, 1 when unknown.
double imageAspect(const WatermarkGraphic& image);

// A newly chosen watermark: near the bottom-right corner at 18 % of the frame's width, fully opaque.
WatermarkSettings defaultPlacement(const QUrl& url, double imageAspect, double videoAspect);

// What the export burns in: the staged PNG where the settings place it, clamped into the frame.
WatermarkOverlay overlay(const QString& png, const WatermarkSettings& settings, double imageAspect,
                         double videoAspect);

} // namespace ExportStaging
