/*
 * Builds the ffmpeg command lines that turn moments of clips into still images, and runs two of
 * them. The argument builders only compose lists from times, paths and a width; they start nothing
 * and touch no file. extractFrame and extractFrames first delete what lies at the output paths,
 * then run ffmpeg, then look for the images, because a run that ends well is not proof that a
 * picture was written. After a failed run they delete the outputs again.
 */
#include "Engine/FFmpegService.h"

#include "Engine/ToolFailure.h"

#include "Engine/FFmpegOutput.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The order of the list matters: -ss stands before -i, so ffmpeg seeks in the input instead of
// decoding everything up to the moment. A time below zero becomes zero, so -0.5 gives "0.000" and
// 12.3456 gives "12.346". The height of -2 keeps the proportions and yields an even number: a
// 1920x1080 picture at width 320 becomes 320x180.
QStringList FFmpegService::extractFrameArguments(const QString& from, double at, const QString& output,
                                                 int width) {
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-ss"),
            QString::number(std::max(at, 0.0), 'f', 3),
            QStringLiteral("-i"),
            ffmpegoutput::toolPath(from),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=%1:-2:flags=bicubic,format=rgb24").arg(width),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"),
            QStringLiteral("-update"),
            QStringLiteral("1"),
            ffmpegoutput::toolPath(output)};
}

QStringList FFmpegService::extractFramesArguments(const QList<FrameRequest>& frames, int width) {
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y")};
    // ffmpeg applies options to the next file named, so -threads and -ss are repeated before each
    // -i. All inputs must be listed before the first output.
    for (const FrameRequest& frame : frames) {
        // Two decoder threads each: with a whole frame-thread pool per clip, eight clips held three times
        // the memory and took longer (the picture is the same: decoding does not depend on threads).
        args << QStringLiteral("-threads") << QStringLiteral("2") << QStringLiteral("-ss")
             << QString::number(std::max(frame.at, 0.0), 'f', 3) << QStringLiteral("-i")
             << ffmpegoutput::toolPath(frame.from);
    }
    // Output i takes its picture from input i, so both loops must walk the list in the same order:
    // the third request maps "2:v:0", the first video stream of the third input.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(i) << QStringLiteral("-frames:v")
             << QStringLiteral("1") << QStringLiteral("-vf")
             << QStringLiteral("scale=%1:-2:flags=bicubic,format=rgb24").arg(width)
             << QStringLiteral("-pix_fmt") << QStringLiteral("rgb24") << QStringLiteral("-update")
             << QStringLiteral("1") << ffmpegoutput::toolPath(frames.at(i).output);
    }
    return args;
}

QStringList FFmpegService::exportFrameArguments(const ConversionRequest& request, double at,
                                                const QString& output, int width) {
    QStringList args{QStringLiteral("-nostdin"),
                     QStringLiteral("-hide_banner"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-ss"),
                     QString::number(std::max(at, 0.0), 'f', 3),
                     QStringLiteral("-i"),
                     ffmpegoutput::toolPath(request.input)};
    // The clip is input 0 and the image becomes input 1; the "0:v:0" mapping further down relies
    // on the clip coming first.
    if (request.watermark) {
        args << QStringLiteral("-i") << ffmpegoutput::toolPath(request.watermark->imagePath);
    }
    // A normalization's size wins over the request's own. The two numbers serve only the watermark
    // graph; the size of the still comes from width.
    const int outW = request.normalization ? request.normalization->width : request.width;
    const int outH = request.normalization ? request.normalization->height : request.height;
    const QString shown = QStringLiteral("scale=%1:-2:flags=bicubic,format=rgb24").arg(width);
    // The format asked for depends on what follows: RGB with 16 bits a channel while a watermark
    // is still to be laid on, otherwise yuv420p.
    const QString chain =
        filterGraph(request.lutPath, request.grade, request.normalization,
                    request.watermark ? QStringLiteral("gbrp16le") : QStringLiteral("yuv420p"));
    // Two inputs need -filter_complex, since -vf takes a single one. The scaling picks up the
    // label [vout], which the watermark graph has to end in, and comes after the watermark so that
    // the mark shrinks together with the picture.
    if (request.watermark) {
        args << QStringLiteral("-filter_complex")
             << watermarkFilterComplex(chain, *request.watermark, outW, outH) + QStringLiteral(";[vout]") +
                    shown + QStringLiteral("[proof]")
             << QStringLiteral("-map") << QStringLiteral("[proof]");
    } else {
        args << QStringLiteral("-vf") << chain + QLatin1Char(',') + shown << QStringLiteral("-map")
             << QStringLiteral("0:v:0");
    }
    args << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-pix_fmt")
         << QStringLiteral("rgb24") << QStringLiteral("-update") << QStringLiteral("1")
         << ffmpegoutput::toolPath(output);
    return args;
}

QCoro::Task<Result<void>> FFmpegService::extractFrame(QString from, double at, QString output, int width,
                                                      CancelTokenPtr cancel) {
    // An older image left here would pass the existence check below even if this run wrote none.
    QFile::remove(output);
    const QStringList arguments = extractFrameArguments(from, at, output, width);
    const Result<QString> result =
        co_await run(binaryURL(QStringLiteral("ffmpeg")), arguments, {}, std::move(cancel));
    if (!result.ok()) {
        QFile::remove(output); // a stopped run may have written part of the image
        co_return ToolFailure::explained(result.error(), QStringLiteral("ffmpeg"), from, output);
    }
    // ffmpeg can end without an error and without an image, for instance when the time lies past
    // the last frame.
    if (!QFileInfo::exists(output)) {
        co_return FFmpegError::conversionFailed(QStringLiteral("Could not extract a preview frame."));
    }
    co_return Result<void>();
}

QCoro::Task<Result<void>> FFmpegService::extractFrames(QList<FrameRequest> frames, int width,
                                                       CancelTokenPtr cancel) {
    // Capturing by reference holds across the co_await, because frames is a by-value parameter and
    // lives in the coroutine's own frame.
    const auto removeAll = [&] {
        for (const FrameRequest& frame : frames) {
            QFile::remove(frame.output);
        }
    };
    removeAll();
    const Result<QString> result = co_await run(binaryURL(QStringLiteral("ffmpeg")),
                                                extractFramesArguments(frames, width), {}, std::move(cancel));
    if (!result.ok()) {
        removeAll();              // a stopped run may have written some of the images, or part of one
        co_return result.error(); // which clip failed is for a call of its own to say
    }
    // All or nothing: if the second of three images is missing, the first and third are deleted
    // too, so a caller never has to sort out a partial set.
    for (const FrameRequest& frame : frames) {
        if (!QFileInfo::exists(frame.output)) {
            removeAll();
            co_return FFmpegError::conversionFailed(QStringLiteral("Could not extract a preview frame."));
        }
    }
    co_return Result<void>();
}
