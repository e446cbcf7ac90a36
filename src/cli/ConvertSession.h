#pragma once

#include "CliOptions.h"
#include "ProgressPrinter.h"
#include "ResultLog.h"

#include "Engine/CancelToken.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegService.h"
#include "Engine/GradeBaker.h"
#include "Export/ExportRun.h"
#include "Grading/WatermarkImage.h"
#include "Models/ClipItem.h"
#include "Models/ClipStatus.h"
#include "Models/EncodeSettings.h"
#include "Models/WatermarkSettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class StopSignals;

// One `loomcut-cli convert`: takes the files and options in as the window would (the same routing, probe,
// trim, grade and watermark rules), builds the export plan and runs it, printing the run's reports.
class ConvertSession : public QObject {
    Q_OBJECT

public:
    ConvertSession(CliOptions options, StopSignals* stops, QObject* parent = nullptr);
    ~ConvertSession() override;

    // Returns at once; `ended` follows (always from the event loop, never from inside start).
    void start();
    // Waits for work that must not outlive the engine: the encoder choice started early.
    QCoro::Task<void> settle();

signals:
    void ended(int status);
    // The LUT's working copy is made, or could not be.
    void lookStaged();

private:
    enum class Phase { preparing, probing, converting, ended };

    std::optional<QList<QUrl>> acceptedInputs();
    bool addInputs(const QList<QUrl>& urls);
    bool takeWatermark(const QUrl& url);
    bool prepareOutputFolder();
    QCoro::Task<void> probeClips();
    QCoro::Task<void> probeNextClips();
    void probed();
    void applyClipOptions();
    Grade gradeOf(Grade grade) const;
    QCoro::Task<void> prepareLook();
    bool applyWatermark();
    double videoAspect() const;
    QCoro::Task<void> stageLUTThenRun();
    void beginRun(const std::optional<QString>& lutPath);
    void clipFinished(int index, const ExportRun::ClipResult& result, double runFraction);
    void joinFinished(const ExportRun::JoinResult& result);
    void runEnded(const ExportRun::Summary& summary);
    void stopRequested();
    void end(int status);
    void printCommand(const QString& program, QStringList arguments, const QString& workingFolder);
    void printStatus(const QString& text);
    void printRetryCommand();
    void tidyDryRun(int status);

    // Results, resumed runs and the pinned encoder (ConvertSessionResults.cpp).
    bool expandInputs();
    bool openResults();
    QCoro::Task<bool> pinEncoder();
    QCoro::Task<void> settleExisting();
    void placeOverResult(int index, QString& output);
    QString shownPath(const QString& path) const;
    QString givenName(const ClipItem& clip) const;
    void record(const ClipItem& clip, const QString& status, const std::optional<QString>& output,
                const std::optional<QString>& reason);
    void recordUnfinished();
    int finalStatus(bool allDone) const;
    void reportSummary(const QString& statusText, int status);

    CliOptions options_;
    Phase phase_ = Phase::preparing;
    std::unique_ptr<QTemporaryDir> workspace_;
    ProgressPrinter printer_;
    // A named input that was not converted: missing, not a file, of a type not taken, or named again.
    bool skippedInput_ = false;
    // Output folders a dry run would have made: the printed commands make them, the dry run does not.
    QStringList foldersToMake_;
    bool commandsPrinted_ = false;
    // Clips whose part of a join was made.
    QSet<int> partsMade_;
    // Each clip's file as the user named it, by its absolute path.
    QHash<QString, QString> givenNames_;
    // Files given that are of no video type: clips only if the probe finds a moving picture in them. The
    // reasons of those it does not, by path.
    QSet<QString> unnamedInputs_;
    QHash<QString, QString> refusals_;
    bool stopping_ = false;
    StopSignals* stops_ = nullptr;

    ResultLog results_;
    ResultLog::Summary resultCounts_;
    // Clips that already had a result line (all of them by the end of the run).
    QSet<QUuid> recorded_;
    QElapsedTimer runClock_;
    QHash<int, qint64> clipStartedAt_;
    QString encoderName_;
    // With --overwrite: the file each clip replaces once its own is whole, by clip index.
    QMap<int, QString> replaces_;
    // With --skip-existing: the clips left out because their file is there, as the user named them.
    QStringList skippedNames_;

    // What the run is made of, as the window's model would hold it.
    QList<ClipItem> clips_;
    QList<ClipStatus> statuses_;
    EncodeSettings settings_;
    QString folder_;
    std::optional<QString> lut_;
    WatermarkSettings watermark_;
    std::optional<WatermarkGraphic> watermarkImage_;

    // Declared in this order so that the run and an unsettled encoder choice go before the engine.
    FFmpegService ffmpeg_;
    CancelTokenPtr probeStop_ = makeCancelToken();
    // The next clip a probe takes; a few probes run at once.
    qsizetype nextProbe_ = 0;
    static constexpr int maximumProbes = 4;
    std::optional<QCoro::Task<EncoderChoice>> encoderWarmUp_;
    // The LUT staged and the grade baked while the clips are probed: the first clip need not wait for them
    // after its probe. The baker serves the run.
    std::unique_ptr<GradeBaker> baker_;
    CancelTokenPtr bakeStop_ = makeCancelToken();
    std::optional<QCoro::Task<void>> lookPreparation_;
    bool lookStaged_ = false;
    std::optional<Result<QString>> stagedLUT_;
    QPointer<ExportRun> run_;
};
