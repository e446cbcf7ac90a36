#pragma once

#include "CliOptions.h"
#include "ProgressPrinter.h"

#include "Engine/EncoderCatalog.h"
#include "Models/ClipStatus.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class AppModel;
class FFmpegService;
class StopSignals;

// One `loomcut-cli convert`: hands the files and options to the application model, lets it probe and run,
// follows its clips for the progress lines and reports the outcome. The model does all the work; this only
// drives it the way the window would, and watches.
class ConvertSession : public QObject {
    Q_OBJECT

public:
    ConvertSession(CliOptions options, StopSignals* stops, QObject* parent = nullptr);
    ~ConvertSession() override;

    // Returns at once; `ended` follows (always from the event loop, never from inside start).
    void start();
    // Waits for work that must not outlive the model: the encoder choice started early holds on to its
    // engine until it has an answer.
    QCoro::Task<void> settle();

signals:
    void ended(int status);

private:
    enum class Phase { preparing, probing, converting, ended };

    std::optional<QList<QUrl>> acceptedInputs();
    bool addInputs(const QList<QUrl>& urls);
    bool prepareOutputFolder();
    void probed();
    bool applyClipOptions();
    bool applyWatermark();
    void beginRun();
    void followClips();
    void runEnded();
    void stopRequested();
    void end(int status);
    void printCommand(const QString& program, QStringList arguments);
    void printStatus(const QString& text);
    void tidyDryRun(int status);

    CliOptions options_;
    Phase phase_ = Phase::preparing;
    std::unique_ptr<QTemporaryDir> workspace_;
    AppModel* model_ = nullptr;
    ProgressPrinter printer_;
    // A named input that was not converted: missing, not a file, of a type not taken, or named again.
    bool skippedInput_ = false;
    // Output folders a dry run would have made: the printed commands make them, the dry run does not.
    QStringList foldersToMake_;
    bool commandsPrinted_ = false;
    QSet<QUuid> partsMade_;
    bool stopping_ = false;
    bool cancelling_ = false;
    bool runEndScheduled_ = false;
    bool combined_ = false;
    bool joinAnnounced_ = false;
    QHash<QUuid, ClipStatus> lastStatus_;
    QHash<QUuid, double> lastProgress_;
    // Declared in this order so that an unsettled choice is let go before the engine it runs on.
    std::unique_ptr<FFmpegService> warmUpEngine_;
    std::optional<QCoro::Task<EncoderChoice>> encoderWarmUp_;
};
