#include "CliCommands.h"
#include "CliFiles.h"
#include "CliOutput.h"
#include "StopSignals.h"

#include "Engine/FFmpegService.h"
#include "Engine/FilterGraph.h"
#include "Grading/CubeLUT.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Grading/LUTFileReader.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"
#include "Models/Grade.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace {

Grade gradeOf(const CliOptions& options) {
    const Grade neutral;
    return {options.exposure.value_or(neutral.exposure), options.contrast.value_or(neutral.contrast),
            options.saturation.value_or(neutral.saturation),
            options.temperature.value_or(neutral.temperature)};
}

// The LUT the user named, or an error line. The preview itself would quietly show no LUT for a file it
// cannot read; a command asked to apply one must not hand back an ungraded picture as if it had.
std::optional<CubeLUT> loadLUT(const QString& path, bool& failed) {
    failed = false;
    if (const auto problem = CliFiles::inputProblem(path)) {
        CliOutput::printError(QStringLiteral("--lut: ") + path + QStringLiteral(": ") + *problem);
        failed = true;
        return std::nullopt;
    }
    const LUTFileResult result = LUTFileReader::read(QFileInfo(path).absoluteFilePath());
    if (const auto* refused = std::get_if<LUTRefusal>(&result)) {
        CliOutput::printError(QStringLiteral("--lut: ") + path + QStringLiteral(": ") + refused->reason);
        failed = true;
        return std::nullopt;
    }
    return std::get<CubeLUT>(result);
}

// What the command reads: never written to, even with --overwrite.
QStringList inputsOf(const CliOptions& options) {
    QStringList inputs = options.files;
    if (options.lut) {
        inputs << *options.lut;
    }
    return inputs;
}

bool checkInput(const CliOptions& options) {
    const QString& input = options.files.first();
    if (const auto problem = CliFiles::inputProblem(input)) {
        CliOutput::printError(CliOutput::aboutFile(input, *problem));
        return false;
    }
    return true;
}

// Before any work: what is at the output may not be replaced.
bool checkOutput(const CliOptions& options) {
    if (const auto problem = CliFiles::outputProblem(*options.output, inputsOf(options), options.overwrite)) {
        CliOutput::printError(*problem);
        return false;
    }
    return true;
}

bool write(const QImage& image, const CliOptions& options) {
    const auto problem = CliFiles::writeImage(image, *options.output, *imageFormatOf(*options.output),
                                              options.overwrite, inputsOf(options));
    if (problem) {
        CliOutput::printError(*problem);
    }
    return !problem;
}

} // namespace

namespace CliCommands {

QCoro::Task<int> still(CliOptions options, StopSignals* stops) {
    const QString input = options.files.first();
    if (!checkInput(options)) {
        co_return exitFailed;
    }
    std::optional<CubeLUT> lut;
    if (options.lut) {
        bool failed = false;
        lut = loadLUT(*options.lut, failed);
        if (failed) {
            co_return exitFailed;
        }
    }
    if (!checkOutput(options)) {
        co_return exitFailed;
    }

    // The raw frame never sits under the final name: it is extracted into a private folder first.
    QTemporaryDir workspace;
    if (!workspace.isValid()) {
        CliOutput::printError(
            CliText::tr("Could not create a temporary folder: %1").arg(workspace.errorString()));
        co_return exitFailed;
    }
    const QString framePath = workspace.filePath(QStringLiteral("frame.png"));

    FFmpegService ffmpeg;
    const CancelTokenPtr cancel = makeCancelToken();
    const QMetaObject::Connection stopConnection =
        QObject::connect(stops, &StopSignals::stopRequested, &ffmpeg, [cancel] { cancel->cancel(); });
    const QString source = QFileInfo(input).absoluteFilePath();
    // The time is checked against the clip's length first: past the end there is no frame to take, and
    // the user learns why rather than that extraction failed.
    const Result<MediaInfo> probed = co_await ffmpeg.probe(source, cancel);
    if (cancel->isCancelled()) {
        co_return stops->stoppedStatus();
    }
    if (!probed.ok()) {
        QObject::disconnect(stopConnection);
        CliOutput::printError(CliOutput::aboutFile(input, probed.error().message()));
        co_return exitFailed;
    }
    // Only a known length can rule a time out.
    const double duration = probed.value().duration.value_or(0);
    if (duration > 0 && *options.at >= duration) {
        QObject::disconnect(stopConnection);
        CliOutput::printError(CliText::tr("%1: --at %2 is at or past its end (%3 s)")
                                  .arg(input)
                                  .arg(*options.at)
                                  .arg(QString::number(duration, 'f', 2)));
        co_return exitFailed;
    }
    const Result<void> extracted = co_await ffmpeg.extractFrame(
        source, *options.at, framePath, options.width, cancel,
        filters::sourceFilters(probed.value().colorSpace, probed.value().colour,
                               probed.value().width.value_or(0), probed.value().height.value_or(0)));
    QObject::disconnect(stopConnection);
    if (cancel->isCancelled()) {
        co_return stops->stoppedStatus();
    }
    if (!extracted.ok()) {
        CliOutput::printError(CliOutput::aboutFile(input, extracted.error().message()));
        co_return exitFailed;
    }

    std::optional<QImage> frame = PixelImage::load(framePath);
    if (!frame) {
        CliOutput::printError(CliText::tr("%1: Could not read the extracted frame.").arg(input));
        co_return exitFailed;
    }

    PreviewGrader grader;
    grader.sourceImage = *frame;
    grader.setLUT(std::move(lut));
    // No result means a neutral grade without a LUT: the preview then shows the still as it is.
    const std::optional<QImage> graded = grader.render(gradeOf(options));
    co_return write(graded ? *graded : *frame, options) ? exitOK : exitFailed;
}

int grade(const CliOptions& options) {
    const QString input = options.files.first();
    if (!checkInput(options)) {
        return exitFailed;
    }
    std::optional<CubeLUT> lut;
    if (options.lut) {
        bool failed = false;
        lut = loadLUT(*options.lut, failed);
        if (failed) {
            return exitFailed;
        }
    }
    if (!checkOutput(options)) {
        return exitFailed;
    }
    const std::optional<QImage> image = PixelImage::load(QFileInfo(input).absoluteFilePath());
    if (!image || image->isNull()) {
        CliOutput::printError(CliText::tr("%1: Could not read the image (PNG or JPEG).").arg(input));
        return exitFailed;
    }
    const FloatImage graded =
        GradePipeline::apply(FloatImage::fromQImage(*image), gradeOf(options), lut ? &*lut : nullptr,
                             std::max(1, QThread::idealThreadCount()));
    return write(graded.toQImage(), options) ? exitOK : exitFailed;
}

} // namespace CliCommands
