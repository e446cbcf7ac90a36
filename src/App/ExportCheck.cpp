/*
 * Renders the frame at the playhead through the export's filters and keeps the picture as the
 * proof. check clears the old state and starts render, which waits first for the LUT and then for
 * ffmpeg. After each wait render compares its serial with the current one, so a drop in between
 * makes it leave without touching the state.
 */
#include "App/ExportCheck.h"

#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Engine/FFmpegService.h"
#include "Engine/Stills.h"
#include "Engine/ToolRunner.h"
#include "Grading/PixelImage.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>

ExportCheck::ExportCheck(FFmpegService& ffmpeg, LookController& look, const PreviewController& preview,
                         QString workspace, Hooks hooks, QObject* parent)
    : QObject(parent)
    , ffmpeg_(ffmpeg)
    , look_(look)
    , preview_(preview)
    , workspace_(std::move(workspace))
    , hooks_(std::move(hooks)) {}

void ExportCheck::drop() {
    ++serial_;
    // The flag is cleared here because an outdated render returns without doing so, and check
    // would refuse to start again.
    if (checking_) {
        checking_ = false;
        emit changed();
    }
    if (proof_) {
        proof_.reset();
        emit changed();
    }
}

void ExportCheck::check() {
    const auto clip = hooks_.selectedClip();
    if (!clip || !clip->duration || checking_) {
        return;
    }
    drop();
    checking_ = true;
    emit changed();
    render(serial_);
}

QCoro::Task<void> ExportCheck::render(quint64 serial) {
    const QPointer<ExportCheck> self(this);
    // The LUT as the export stages it; one that cannot be read now gives no proof.
    const Result<std::optional<QString>> lut = co_await look_.preparedLUTPath();
    if (!self || serial != serial_) {
        co_return;
    }
    // Asked again after the wait, as the selection may be gone by now.
    const auto clip = hooks_.selectedClip();
    if (!lut.ok() || !clip) {
        checking_ = false;
        if (!lut.ok()) {
            hooks_.showStatus(tr("Could not prepare the LUT."));
        }
        emit changed();
        co_return;
    }
    ConversionRequest request;
    request.input = clip->url.toLocalFile();
    request.lutPath = lut.value();
    // The grade on screen: the one the export gets once it is committed.
    request.grade = preview_.liveGrade().grade();
    request.settings = hooks_.settings();
    request.width = clip->width.value_or(0);
    request.height = clip->height.value_or(0);
    request.hasAudio = clip->hasAudio;
    // Read and written back by the clip's own matrix, as its export is.
    request.colorSpace = clip->colorSpace;
    request.colour = clip->colour;
    const auto overlay = look_.preparedExportWatermark();
    if (overlay.ok()) {
        request.watermark = overlay.value();
    }
    const int longest = std::max(request.width, request.height);
    // The longer side is held to 1280 and a reduced width is rounded down to an even number:
    // 1080x1920 gives 720, and 1000x1500 gives 853, then 852.
    const int width = longest > 1280 ? int(request.width * 1280.0 / longest) / 2 * 2 : request.width;
    const QString output = QDir(workspace_).filePath(QStringLiteral("export-proof.png"));
    // Without this, a run that ends well but writes no file would show the picture of an earlier
    // check.
    QFile::remove(output);
    FFmpegService* service = &ffmpeg_;
    const QStringList arguments =
        stills::exportFrameArguments(request, preview_.clock().seconds(), output, std::max(2, width));
    const Result<QString> result =
        co_await service->run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), arguments);
    if (!self || serial != serial_) {
        QFile::remove(output);
        co_return;
    }
    checking_ = false;
    const auto picture = result.ok() ? PixelImage::load(output) : std::nullopt;
    QFile::remove(output);
    if (picture) {
        proof_ = *picture;
    } else {
        hooks_.showStatus(tr("Could not render the frame through the export's filters."));
    }
    emit changed();
}
