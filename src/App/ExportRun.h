#pragma once

#include "Engine/CancelToken.h"
#include "Models/ClipItem.h"
#include "Models/EncodeSettings.h"
#include "Models/WatermarkOverlay.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FFmpegService;

// Everything one export is made of, fixed when it starts.
struct ExportPlan {
    // workingFolder: where the command must run (empty: anywhere); a join reads its list of parts there.
    using CommandRecorder = std::function<void(const QString& program, const QStringList& arguments,
                                               const QString& workingFolder)>;

    // In list order, with their committed grades and trims.
    QList<ClipItem> clips;
    EncodeSettings settings;
    // The staged copy of the LUT, and the prepared watermark PNG with its placement.
    std::optional<QString> lutPath;
    std::optional<WatermarkOverlay> watermark;
    // Where the results go, and where the parts of a join wait.
    QString folder;
    QString workspace;
    // When set, a dry run: each ffmpeg command is handed over instead of run, naming the files a real run
    // would write (the parts of a join are left in the workspace for them).
    CommandRecorder recorder;

    // Joining was asked for and there is more than one clip to join.
    bool combines() const { return settings.concatenateClips && clips.size() > 1; }
};

// One export: every clip of a plan converted in turn into a free name in the folder, and joined into one
// video when the plan combines. It reports what happens through its signals; clips are named by their
// index in the plan. Lives on the main thread; the engine is its owner's.
class ExportRun : public QObject {
    Q_OBJECT

public:
    enum class ClipOutcome {
        converted, // output is the finished file
        partReady, // output is a part waiting for the join
        failed,    // error says why; the run ends here
        stopped,   // the run was stopped during this clip
        dropped,   // the clip was dropped from the run; nothing of it is kept
    };
    struct ClipResult {
        ClipOutcome outcome = ClipOutcome::failed;
        QString output;
        QString error;
    };
    struct JoinResult {
        bool stopped = false;
        std::optional<QString> output; // the joined file, when it was made
        QString error;
    };
    // How the run ended, counted over the clips of the plan that were not dropped.
    struct Summary {
        int succeeded = 0;
        int failed = 0;
        bool stopped = false;
        bool combined = false;

        // The status line that reports it.
        QString statusText() const;
    };

    ExportRun(ExportPlan plan, FFmpegService& ffmpeg, QObject* parent = nullptr);
    // A run still going is stopped: its tool is ended and its working files removed.
    ~ExportRun() override;

    const ExportPlan& plan() const { return plan_; }

    // Starts the run; the first reports may arrive before it returns. finished() ends every run.
    void start();
    // Asks the running tool to end (it is killed two seconds later if it has not); no later clip starts.
    // finished() follows once the tool has gone.
    void stop();
    bool isStopped() const { return token_->isCancelled(); }
    // The clip is no longer wanted: it is not converted, its running conversion ends and leaves nothing,
    // and its part stays out of the join. The run goes on with the others.
    void dropClip(const QUuid& id);

signals:
    void clipStarted(int index);
    // fraction is the clip's own, runFraction the whole run's.
    void clipProgress(int index, double fraction, double runFraction);
    void clipFinished(int index, const ExportRun::ClipResult& result, double runFraction);
    void joinStarted();
    void joinProgress(double runFraction);
    void joinFinished(const ExportRun::JoinResult& result);
    void finished(const ExportRun::Summary& summary);

private:
    QCoro::Task<void> run();
    QCoro::Task<ClipResult> convert(int index, QString joinFolder, QPointer<ExportRun> self);
    QCoro::Task<JoinResult> join(QStringList parts, QPointer<ExportRun> self);
    bool isDropped(int index) const { return dropped_.contains(plan_.clips.at(index).id); }
    double runFraction(double clipFraction, int index) const;

    const ExportPlan plan_;
    FFmpegService& ffmpeg_;
    CancelTokenPtr token_ = makeCancelToken();
    // The clip converting now, with the token that ends only its conversion.
    std::optional<QUuid> current_;
    CancelTokenPtr currentToken_;
    QSet<QUuid> dropped_;
    // Names this run has given out (a dry run writes nothing, so the folder cannot tell).
    QSet<QString> claimed_;
    int width_ = 1920;
    int height_ = 1080;
    bool started_ = false;
};
