/*
 * Renders one frame of the selected clip through the export's own filters and keeps the picture as
 * the export proof, and switches the preview between its own grading maths and the export's.
 * checkExport drops any earlier proof and starts a coroutine that carries the current serial.
 * After each wait the coroutine compares that serial with exportProofSerial_, so a proof dropped
 * in the meantime cannot come back with a late result.
 */
#include "App/AppModel.h"
#include "App/ExportController.h"
#include "App/LookController.h"

#include "App/ExportColours.h"
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "Engine/FFmpegService.h"
#include "Engine/Stills.h"
#include "Engine/ToolRunner.h"
#include "Grading/CubeLUT.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>

void AppModel::dropExportProof() {
    // Makes a render still in flight stale: it finds another serial when its wait ends and leaves
    // the proof alone.
    ++exportProofSerial_;
    if (checkingExport_) {
        checkingExport_ = false;
        emit exportProofChanged();
    }
    if (exportProof_) {
        exportProof_.reset();
        emit exportProofChanged();
    }
}

void AppModel::setShowsExportColours(bool on) {
    if (on == showsExportColours_) {
        return;
    }
    showsExportColours_ = on;
    // A difference measured against the other maths would mislead.
    dropExportProof();
    pushLiveGradeToPreview();
    refreshThumbnails();
    emit showsExportColoursChanged();
}

GradeDefinition::Choice AppModel::previewGradeChoice() const {
    const auto maths =
        showsExportColours_ ? GradeDefinition::Maths::exported : GradeDefinition::Maths::preview;
    const auto clip = previewClip();
    return clip ? gradeChoiceFor(*clip, maths) : GradeDefinition::Choice{maths};
}

void AppModel::checkExport() {
    const auto clip = selectedClip();
    if (!clip || !clip->duration || checkingExport_) {
        return;
    }
    dropExportProof();
    checkingExport_ = true;
    emit exportProofChanged();
    // Reads the serial after dropExportProof has raised it; an earlier copy would make the new
    // render discard itself.
    renderExportProof(exportProofSerial_);
}

QCoro::Task<void> AppModel::renderExportProof(quint64 serial) {
    const QPointer<AppModel> self(this);
    // The LUT as the export stages it; one that cannot be read now gives no proof.
    const Result<std::optional<QString>> lut = co_await look_->preparedLUTPath();
    // A stale render leaves checkingExport_ as it is: the drop has already cleared it, and a newer
    // check may have set it again.
    if (!self || serial != exportProofSerial_) {
        co_return;
    }
    // Taken again because the selection can change while the LUT is read.
    const auto clip = selectedClip();
    if (!lut.ok() || !clip) {
        checkingExport_ = false;
        if (!lut.ok()) {
            setStatusMessage(tr("Could not prepare the LUT."));
        }
        emit exportProofChanged();
        co_return;
    }
    ConversionRequest request;
    request.input = clip->url.toLocalFile();
    request.lutPath = lut.value();
    // The grade on screen: the one the export gets once it is committed.
    request.grade = liveGrade_->grade();
    request.settings = exporter_->settings();
    request.width = clip->width.value_or(0);
    request.height = clip->height.value_or(0);
    request.hasAudio = clip->hasAudio;
    // Read and written back by the clip's own matrix, as its export is.
    request.colorSpace = clip->colorSpace;
    request.colour = clip->colour;
    const auto overlay = look_->preparedExportWatermark();
    if (overlay.ok()) {
        request.watermark = overlay.value();
    }
    const int longest = std::max(request.width, request.height);
    // Scales the longer side down to 1280 and makes the width even: 1000x1500 gives 853 and then
    // 852, while 1200x800 keeps 1200.
    const int width = longest > 1280 ? int(request.width * 1280.0 / longest) / 2 * 2 : request.width;
    const QString output = QDir(workspace_).filePath(QStringLiteral("export-proof.png"));
    QFile::remove(output);
    FFmpegService* service = ffmpeg_;
    const QStringList arguments =
        stills::exportFrameArguments(request, clock_->seconds(), output, std::max(2, width));
    const Result<QString> result =
        co_await service->run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")), arguments);
    if (!self || serial != exportProofSerial_) {
        QFile::remove(output);
        co_return;
    }
    checkingExport_ = false;
    const auto picture = result.ok() ? PixelImage::load(output) : std::nullopt;
    QFile::remove(output);
    // Without a picture, either ffmpeg failed or its file could not be decoded; both end in the
    // same message.
    if (picture) {
        exportProof_ = *picture;
    } else {
        setStatusMessage(tr("Could not render the frame through the export's filters."));
    }
    emit exportProofChanged();
}
