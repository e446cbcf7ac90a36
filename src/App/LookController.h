#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Grading/WatermarkImage.h"
#include "Models/WatermarkOverlay.h"
#include "Models/WatermarkSettings.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FFmpegService;
class PreviewGrader;

// The look every clip is exported with: the chosen LUT and watermark, each read in the background (the
// previous choice holds until the new one is taken), and the copies staged for the export. While a run
// is under way the look is locked and every change is refused.
class LookController : public QObject {
    Q_OBJECT

public:
    // The LUT's table goes into the grader; videoAspect gives the shape of the picture on show, which the
    // watermark's placement is clamped to.
    LookController(FFmpegService& ffmpeg, PreviewGrader& grader, QString workspace,
                   std::function<double()> videoAspect, QObject* parent = nullptr);

    // A run exports the look it started with: nothing changes it until it ends.
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }

    std::optional<QUrl> lutURL() const { return lutURL_; }
    void setLUT(const QUrl& url);
    void clearLUT();
    // A chosen LUT is being read; the previous choice holds until it is taken.
    bool isReadingLUT() const { return lutRead_ != nullptr; }
    // The LUT file the export reads: the table the preview shows, written into the working folder when it
    // was chosen (the file itself is not read again); absent without a LUT. A choice still being read is
    // waited for, and its refusal (naming the file) is the answer when it is refused.
    QCoro::Task<Result<std::optional<QString>>> preparedLUTPath();

    WatermarkSettings watermark() const { return watermark_; }
    std::optional<WatermarkGraphic> watermarkPreview() const { return watermarkPreview_; }
    void setWatermark(const QUrl& url);
    void clearWatermark();
    bool isReadingWatermark() const { return readingWatermark_; }
    bool watermarkEditable() const;
    void resetWatermarkPlacement();
    void updateWatermarkOpacity(double value);
    void updateWatermarkSize(double value);
    void updateWatermarkLayout(double x, double y, std::optional<double> widthFraction = std::nullopt);
    // The watermark as the export draws it, staged into the working folder; absent without one.
    Result<std::optional<WatermarkOverlay>> preparedExportWatermark();

signals:
    void lutURLChanged();
    // The chosen LUT was read: the grader has its table, or refused() said why not.
    void lutRead();
    // The grader's table changed (a LUT taken or cleared): whatever shows graded pictures draws again.
    void tableChanged();
    void watermarkChanged();
    void watermarkPreviewChanged();
    // The chosen watermark was read: it is the watermark now, or refused() said why not.
    void watermarkRead();
    // A chosen file was refused; the message names it.
    void refused(const QString& message);
    // A read started, with the line that says so, and ended (the line, if still shown, goes).
    void readingStarted(const QString& text);
    void readingEnded(const QString& text);

private:
    QCoro::Task<void> readChosenLUT(QUrl url, quint64 serial, CancelTokenPtr cancel);
    // The LUT just taken, written for the export; while a run reads the earlier one, at the next run.
    void stageChosenLUT();
    void endLUTRead();
    QCoro::Task<void> readChosenWatermark(QUrl url, quint64 serial);
    double watermarkImageAspect() const;
    void storeWatermarkClamped(WatermarkSettings settings);
    void setLutURL(std::optional<QUrl> url);
    void setWatermarkSettings(WatermarkSettings settings);
    void setWatermarkPreview(std::optional<WatermarkGraphic> image);

    FFmpegService& ffmpeg_;
    PreviewGrader& grader_;
    QString workspace_;
    std::function<double()> videoAspect_;
    bool locked_ = false;

    std::optional<QUrl> lutURL_;
    std::optional<QString> stagedLUT_;
    // Each LUT chosen or cleared counts up; a read for an older choice is dropped.
    quint64 lutReadSerial_ = 0;
    // The read of the latest choice while it runs (owned here: cancelling it ends the ffmpeg reading the
    // file), and its refusal once it was refused.
    CancelTokenPtr lutRead_;
    QUrl lutReadURL_;
    std::optional<FFmpegError> lutRefusal_;

    WatermarkSettings watermark_;
    std::optional<WatermarkGraphic> watermarkPreview_;
    // The same for the watermark.
    quint64 watermarkReadSerial_ = 0;
    bool readingWatermark_ = false;
    std::optional<QString> stagedWatermark_;
};
