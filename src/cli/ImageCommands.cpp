#include "CliCommands.h"
#include "CliOutput.h"
#include "StopSignals.h"

#include "Engine/FFmpegService.h"
#include "Grading/CubeLUT.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace {

struct Grade {
    double exposure = 0;
    double contrast = 1;
    double saturation = 1;
    double temperature = 0;
};

Grade gradeOf(const CliOptions& options) {
    return {options.exposure.value_or(0), options.contrast.value_or(1), options.saturation.value_or(1),
            options.temperature.value_or(0)};
}

// The LUT the user named, or an error line. The preview itself would quietly show no LUT for a file it
// cannot read; a command asked to apply one must not hand back an ungraded picture as if it had.
std::optional<CubeLUT> loadLUT(const QString& path, bool& failed) {
    failed = false;
    const CubeLUTResult result = CubeLUT::load(QFileInfo(path).absoluteFilePath());
    if (const auto* error = std::get_if<LUTParseError>(&result)) {
        CliOutput::printError(QStringLiteral("--lut: ") + path + QStringLiteral(": ") + message(*error));
        failed = true;
        return std::nullopt;
    }
    return std::get<CubeLUT>(result);
}

// The PNG appears complete under its name or not at all; an existing file is replaced only by a whole one.
bool writePNG(const QImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        CliOutput::printError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                              file.errorString());
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image.convertToFormat(QImage::Format_RGBA8888))) {
        CliOutput::printError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                              writer.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        CliOutput::printError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                              file.errorString());
        return false;
    }
    return true;
}

} // namespace

namespace CliCommands {

QCoro::Task<int> still(CliOptions options, StopSignals* stops) {
    const QString input = options.files.first();
    const QString output = *options.output;
    if (!QFileInfo::exists(input)) {
        CliOutput::printError(input + QStringLiteral(": No such file."));
        co_return exitFailed;
    }
    std::optional<QString> lutPath;
    if (options.lut) {
        bool failed = false;
        loadLUT(*options.lut, failed);
        if (failed) {
            co_return exitFailed;
        }
        lutPath = QFileInfo(*options.lut).absoluteFilePath();
    }

    // The raw frame never sits under the final name: it is extracted into a private folder first.
    QTemporaryDir workspace;
    if (!workspace.isValid()) {
        CliOutput::printError(QStringLiteral("Could not create a temporary folder: ") +
                              workspace.errorString());
        co_return exitFailed;
    }
    const QString framePath = workspace.filePath(QStringLiteral("frame.png"));

    FFmpegService ffmpeg;
    const CancelTokenPtr cancel = makeCancelToken();
    const QMetaObject::Connection stopConnection =
        QObject::connect(stops, &StopSignals::stopRequested, &ffmpeg, [cancel] { cancel->cancel(); });
    const Result<void> extracted = co_await ffmpeg.extractFrame(
        QFileInfo(input).absoluteFilePath(), *options.at, framePath, options.width, cancel);
    QObject::disconnect(stopConnection);
    if (cancel->isCancelled()) {
        co_return exitStopped;
    }
    if (!extracted.ok()) {
        CliOutput::printError(input + QStringLiteral(": ") + extracted.error().message());
        co_return exitFailed;
    }

    std::optional<QImage> frame = PixelImage::load(framePath);
    if (!frame) {
        CliOutput::printError(input + QStringLiteral(": Could not read the extracted frame."));
        co_return exitFailed;
    }

    PreviewGrader grader;
    grader.sourceImage = *frame;
    grader.setLUT(lutPath);
    const Grade grade = gradeOf(options);
    // No result means a neutral grade without a LUT: the preview then shows the still as it is.
    const std::optional<QImage> graded =
        grader.render(grade.exposure, grade.contrast, grade.saturation, grade.temperature);
    co_return writePNG(graded ? *graded : *frame, output) ? exitOK : exitFailed;
}

int grade(const CliOptions& options) {
    const QString input = options.files.first();
    if (!QFileInfo::exists(input)) {
        CliOutput::printError(input + QStringLiteral(": No such file."));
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
    const std::optional<QImage> image = PixelImage::load(QFileInfo(input).absoluteFilePath());
    if (!image || image->isNull()) {
        CliOutput::printError(input + QStringLiteral(": Could not read the image (PNG or JPEG)."));
        return exitFailed;
    }
    const Grade values = gradeOf(options);
    const FloatImage graded = GradePipeline::apply(
        FloatImage::fromQImage(*image), values.exposure, values.contrast, values.saturation,
        values.temperature, lut ? &*lut : nullptr, std::max(1, QThread::idealThreadCount()));
    return writePNG(graded.toQImage(), *options.output) ? exitOK : exitFailed;
}

} // namespace CliCommands
