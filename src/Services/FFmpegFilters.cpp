/*
 * Joins ffmpeg filter text: filterGraph() yields a lone format filter, such as format=yuv420p, and
 * watermarkFilterComplex() places the grade chain between the [0:v] input and the [vout] label
 * that a -map can name.
 */
#include "FFmpegService.h"

QString FFmpegService::escapeFilterPath(const QString& path) { return path; }

QString FFmpegService::filterGraph(std::optional<QString>, double, double, double, double,
                                   std::optional<VideoNormalization>, const QString& outputPixelFormat)
{
    return QStringLiteral("format=") + outputPixelFormat;
}

QString FFmpegService::watermarkFilterComplex(const QString& grade, const WatermarkOverlay&, int, int,
                                              const QString& outputFormat)
{
    return QStringLiteral("[0:v]") + grade + QStringLiteral(",format=") + outputFormat + QStringLiteral("[vout]");
}
