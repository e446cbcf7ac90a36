#pragma once

#include "Engine/CancelToken.h"
#include "Engine/ConversionRequest.h"
#include "Engine/FFmpegError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class ToolRunner;

// Still frames of clips as 8-bit RGB images, as the preview shows their frames.
namespace stills {

// sourceFilters (of filters::sourceFilters()) bring the frame to progressive SDR first, as in the export.
QStringList extractFrameArguments(const QString& from, double at, const QString& output, int width,
                                  const QStringList& sourceFilters = {});
QCoro::Task<Result<void>> extractFrame(ToolRunner& runner, QString from, double at, QString output, int width,
                                       CancelTokenPtr cancel = {}, QStringList sourceFilters = {});
// Still frames of several clips in one ffmpeg call, each as extractFrame makes it: the tool's start-up,
// most of a small picture's cost, is paid once. Fails whole when any clip cannot be read.
struct FrameRequest {
    QString from;
    double at = 0;
    QString output;
    QStringList sourceFilters;
};
QStringList extractFramesArguments(const QList<FrameRequest>& frames, int width);
QCoro::Task<Result<void>> extractFrames(ToolRunner& runner, QList<FrameRequest> frames, int width,
                                        CancelTokenPtr cancel = {});
// The frame at `at` through exactly the filters the conversion of `request` runs, then scaled to
// `width` as the preview's frames are and written as an 8-bit RGB image: what the export will hold.
QStringList exportFrameArguments(const ConversionRequest& request, double at, const QString& output,
                                 int width);

} // namespace stills
