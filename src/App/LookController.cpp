#include "App/LookController.h"

#include "Engine/FFmpegService.h"
#include "Export/ExportStaging.h"
#include "Export/LUTFiles.h"
#include "Grading/CubeLUT.h"
#include "Grading/PreviewGrader.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

QString readingLUTText(const QUrl& url) {
    return LookController::tr("Reading the LUT “%1”…").arg(url.fileName());
}

} // namespace

LookController::LookController(FFmpegService& ffmpeg, PreviewGrader& grader, QString workspace,
                               std::function<double()> videoAspect, QObject* parent)
    : QObject(parent)
    , ffmpeg_(ffmpeg)
    , grader_(grader)
    , workspace_(std::move(workspace))
    , videoAspect_(std::move(videoAspect)) {}

void LookController::setLocked(bool locked) {
    locked_ = locked;
}

void LookController::setLutURL(std::optional<QUrl> url) {
    if (lutURL_ != url) {
        lutURL_ = std::move(url);
        emit lutURLChanged();
    }
}

void LookController::setLUT(const QUrl& url) {
    if (locked_) {
        return;
    }
    // The last choice wins: an earlier read still running is stopped, or its table dropped when it ends.
    // Until this one is read, the previous LUT stays chosen, shown and staged.
    if (lutRead_) {
        lutRead_->cancel();
    }
    lutRead_ = makeCancelToken();
    lutReadURL_ = url;
    lutRefusal_.reset();
    emit readingStarted(readingLUTText(url));
    readChosenLUT(url, ++lutReadSerial_, lutRead_);
}

QCoro::Task<void> LookController::readChosenLUT(QUrl url, quint64 serial, CancelTokenPtr cancel) {
    QPointer<LookController> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    const Result<CubeLUT> table = co_await LUTFiles::read(ffmpeg, url.toLocalFile(), workspace_, cancel);
    if (!self || serial != lutReadSerial_) {
        co_return; // the LUT was changed or cleared meanwhile
    }
    endLUTRead();
    if (!table.ok()) {
        // A refused file changes nothing: the LUT chosen before stays, with what the export reads.
        lutRefusal_ = table.error();
        emit refused(table.error().message());
        emit lutRead();
        co_return;
    }
    grader_.setLUT(table.value());
    setLutURL(url);
    stageChosenLUT();
    emit tableChanged();
    emit lutRead();
}

void LookController::endLUTRead() {
    if (!lutRead_) {
        return;
    }
    lutRead_->cancel();
    lutRead_.reset();
    emit readingEnded(readingLUTText(lutReadURL_));
}

void LookController::stageChosenLUT() {
    stagedLUT_.reset();
    // A run under way reads the staged copy of the LUT it started with until its last clip.
    if (locked_ || !grader_.lut() || !lutURL_) {
        return;
    }
    // The export reads this copy of what the preview shows, whatever happens to the file later; one that
    // cannot be written now is written when a run asks for it.
    const Result<QString> staged =
        ExportStaging::writeLUT(*grader_.lut(), lutURL_->toLocalFile(), workspace_);
    if (staged.ok()) {
        stagedLUT_ = staged.value();
    }
}

void LookController::clearLUT() {
    if (locked_) {
        return;
    }
    endLUTRead();
    lutRefusal_.reset();
    setLutURL(std::nullopt);
    stagedLUT_.reset();
    ++lutReadSerial_;
    grader_.setLUT(std::optional<CubeLUT>());
    emit tableChanged();
}

QCoro::Task<Result<std::optional<QString>>> LookController::preparedLUTPath() {
    QPointer<LookController> self(this);
    // A LUT chosen a moment ago is what the user means to export with.
    bool waited = false;
    while (lutRead_) {
        waited = true;
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }
    if (waited && lutRefusal_) {
        co_return *lutRefusal_;
    }
    if (!lutURL_ || !grader_.lut()) {
        co_return std::optional<QString>();
    }
    if (stagedLUT_ && QFileInfo::exists(*stagedLUT_)) {
        co_return stagedLUT_;
    }
    // Written from the table read when the LUT was chosen, never from the file again.
    const Result<QString> staged =
        ExportStaging::writeLUT(*grader_.lut(), lutURL_->toLocalFile(), workspace_);
    if (!staged.ok()) {
        co_return staged.error();
    }
    stagedLUT_ = staged.value();
    co_return stagedLUT_;
}
