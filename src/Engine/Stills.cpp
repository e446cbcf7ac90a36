#include "Engine/Stills.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/FilterGraph.h"
#include "Engine/ToolFailure.h"
#include "Engine/ToolRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QStringList seekedInput(double at, const QString& from) {
    return {QStringLiteral("-ss"), QString::number(std::max(at, 0.0), 'f', 3), QStringLiteral("-i"),
            ffmpegoutput::toolPath(from)};
}

// The picture as the preview shows its frames: brought to progressive SDR as the export brings it, scaled
// to the width, 8-bit RGB, converted as the live view's player converts (ClipPreviewPlayer's render
// context): swscale's flags for accuracy, and chroma at the positions mpv gives for centred chroma, so that
// a still equals the live frame.
// matrix, when given, is the one the YUV picture was written by: frames past the grade carry none.
QString shownScale(int width, const QStringList& sourceFilters = {}, const QString& matrix = {}) {
    const QString read = matrix.isEmpty() ? QString() : QStringLiteral(":in_color_matrix=") + matrix;
    const QString scale =
        QStringLiteral(
            "scale=%1:-2:flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp"
            ":in_h_chr_pos=128:in_v_chr_pos=128:out_h_chr_pos=128:out_v_chr_pos=128%2,format=rgb24")
            .arg(width)
            .arg(read);
    return sourceFilters.isEmpty() ? scale : sourceFilters.join(QLatin1Char(',')) + QLatin1Char(',') + scale;
}

// One frame written as one 8-bit RGB image.
QStringList oneImage(const QString& output) {
    return {QStringLiteral("-frames:v"),   QStringLiteral("1"),       QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"),       QStringLiteral("-update"), QStringLiteral("1"),
            ffmpegoutput::toolPath(output)};
}

} // namespace

namespace stills {

QStringList extractFrameArguments(const QString& from, double at, const QString& output, int width,
                                  const QStringList& sourceFilters) {
    return ffmpegWritingPrefix() + seekedInput(at, from) +
           QStringList{
               QStringLiteral("-frames:v"),      QStringLiteral("1"),        QStringLiteral("-vf"),
               shownScale(width, sourceFilters), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
               QStringLiteral("-update"),        QStringLiteral("1"),        ffmpegoutput::toolPath(output)};
}

QStringList extractFramesArguments(const QList<FrameRequest>& frames, int width) {
    QStringList args = ffmpegWritingPrefix();
    for (const FrameRequest& frame : frames) {
        // Two decoder threads each: with a whole frame-thread pool per clip, eight clips held three times
        // the memory and took longer (the picture is the same: decoding does not depend on threads).
        args << QStringLiteral("-threads") << QStringLiteral("2") << seekedInput(frame.at, frame.from);
    }
    for (qsizetype i = 0; i < frames.size(); ++i) {
        args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(i) << QStringLiteral("-vf")
             << shownScale(width, frames.at(i).sourceFilters) << oneImage(frames.at(i).output);
    }
    return args;
}

QStringList exportFrameArguments(const ConversionRequest& request, double at, const QString& output,
                                 int width) {
    QStringList args = ffmpegWritingPrefix() + seekedInput(at, request.input);
    if (request.watermark) {
        args << QStringLiteral("-i") << ffmpegoutput::toolPath(request.watermark->imagePath);
    }
    // As the software encoder's conversion writes it: its depth and matrix, not only its grade.
    const filters::ColourPlan colour =
        filters::colourPlan(request, EncoderCatalog::softwareEncoder(request.settings.codec));
    const QString shown = shownScale(width, {}, filters::yuvMatrix(colour.colorSpace));
    const filters::VideoFilters video = filters::videoFilters(request, colour, colour.pixelFormat);
    if (video.complex) {
        args << QStringLiteral("-filter_complex")
             << video.text + QStringLiteral(";[vout]") + shown + QStringLiteral("[proof]")
             << QStringLiteral("-map") << QStringLiteral("[proof]");
    } else {
        args << QStringLiteral("-vf") << video.text + QLatin1Char(',') + shown << QStringLiteral("-map")
             << QStringLiteral("0:v:0");
    }
    return args + oneImage(output);
}

QCoro::Task<Result<void>> extractFrame(ToolRunner& runner, QString from, double at, QString output, int width,
                                       CancelTokenPtr cancel, QStringList sourceFilters) {
    QFile::remove(output);
    const QStringList arguments = extractFrameArguments(from, at, output, width, sourceFilters);
    const Result<QString> result = co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                                                       arguments, {}, std::move(cancel));
    if (!result.ok()) {
        QFile::remove(output); // a stopped run may have written part of the image
        co_return ToolFailure::explained(result.error(), QStringLiteral("ffmpeg"), from, output);
    }
    if (!QFileInfo::exists(output)) {
        co_return FFmpegError::conversionFailed(
            QCoreApplication::translate("FFmpegService", "Could not extract a preview frame."));
    }
    co_return Result<void>();
}

QCoro::Task<Result<void>> extractFrames(ToolRunner& runner, QList<FrameRequest> frames, int width,
                                        CancelTokenPtr cancel) {
    const auto removeAll = [&] {
        for (const FrameRequest& frame : frames) {
            QFile::remove(frame.output);
        }
    };
    removeAll();
    const Result<QString> result =
        co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                            extractFramesArguments(frames, width), {}, std::move(cancel));
    if (!result.ok()) {
        removeAll();              // a stopped run may have written some of the images, or part of one
        co_return result.error(); // which clip failed is for a call of its own to say
    }
    for (const FrameRequest& frame : frames) {
        if (!QFileInfo::exists(frame.output)) {
            removeAll();
            co_return FFmpegError::conversionFailed(
                QCoreApplication::translate("FFmpegService", "Could not extract a preview frame."));
        }
    }
    co_return Result<void>();
}

} // namespace stills
