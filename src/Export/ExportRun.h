#pragma once

#include "Engine/CancelToken.h"
#include "Engine/MediaInfo.h"
#include "Export/RunEstimate.h"
#include "Models/ClipItem.h"
#include "Models/EncodeSettings.h"
#include "Models/WatermarkOverlay.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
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
class GradeBaker;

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
    // Clips converted at once: 1 converts them one after another, 0 picks from the cores and the frames.
    int jobs = 1;
    // Bakes the grades' cubes instead of a baker of the run's own, which lets a cube be baked before the
    // run starts (the command line's, while it probes). Its owner's; it must outlive the run.
    GradeBaker* baker = nullptr;
    // Pieces a long clip is converted in side by side (ClipPieces): 1 converts every clip in one process,
    // 0 picks from the cores left over by the clips at once and the clip's length.
    int pieces = 0;

    // Joining was asked for and there is more than one clip to join.
    bool combines() const { return settings.concatenateClips && clips.size() > 1; }
    // A failed clip ends the run: unless asked to go on, and always for a join, which needs every part.
    bool stopsOnFailure() const { return !settings.keepGoing || combines(); }
};

// One export: every clip of a plan converted into a free name in the folder, up to jobs() of them at once,
// and joined into one video when the plan combines. The names are all decided, in list order, before the
// first clip starts, so they never depend on which clip finished first; clips start in list order. It
// reports what happens through its signals; clips are named by their index in the plan. Lives on the main
// thread; the engine is its owner's.
class ExportRun : public QObject {
    Q_OBJECT

public:
    enum class ClipOutcome {
        converted, // output is the finished file
        partReady, // output is a part waiting for the join
        failed,    // error says why; no further clip starts unless the plan goes on after failures
        stopped,   // the run was stopped during this clip
        dropped,   // the clip was dropped from the run; nothing of it is kept
    };
    struct ClipResult {
        ClipOutcome outcome = ClipOutcome::failed;
        QString output;
        QString error;
        // For a converted clip or part whose output is shorter than asked ("ended early: …") or holds fewer
        // frames than its source ("damaged: 134 of 150 frames could be read").
        QString notice = {};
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
        // The run was asked to end after the running clips, and clips were left that never started.
        bool endedEarly = false;
        // Clips of the plan (not dropped) that were neither converted nor failed.
        int left = 0;
        // "name ended early: …" or "name damaged: …", one for each converted clip whose output fell short.
        QStringList shortOutputs;
        // The clips that failed while the run went on past them, by name, in the order they ended.
        QStringList failedClips;

        // The status line that reports it.
        QString statusText() const;
        // The counts alone.
        QString countsText() const;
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
    // Lets the running clips finish whole and starts no new one; finished() follows when they are done.
    void finishRunning();
    bool isFinishingRunning() const { return finishRunning_; }
    // Clips converted at once.
    int jobs() const { return jobs_; }
    // Time left and speed as the progress so far gives them ("about 2 min left · 2.4× real time"); empty
    // in the first seconds and when nothing converts.
    QString estimateText() const;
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
    // Takes the next clip in list order until none is left or no new one may start.
    QCoro::Task<void> worker(QPointer<ExportRun> self);
    int takeNext();
    void record(int index, const ClipResult& result);
    QCoro::Task<ClipResult> convert(int index, QPointer<ExportRun> self);
    QCoro::Task<JoinResult> join(QStringList parts, QPointer<ExportRun> self);
    bool isDropped(int index) const { return dropped_.contains(plan_.clips.at(index).id); }
    void decideNames(const QString& joinFolder);
    // The whole run's fraction: the mean over the clips, the join counting as one more step.
    double runFraction() const;
    double now() const { return double(clock_.nsecsElapsed()) / 1e9; }
    // Compares a finished output's length with the length asked for and, when source is given, its frames
    // with the frames the source holds for that length.
    static QString shortfallNotice(const MediaInfo& made, const ClipItem* source, double asked);

public:
    // The notice for an output of `made` seconds where `asked` were asked for; empty when near enough (a
    // shortfall of half a second or 2 % at most).
    static QString endedEarlyNotice(double made, double asked);
    // The notice for an output of `made` frames where the source holds `expected` for its length; empty when
    // near enough (two frames or 2 % at most).
    static QString missingFramesNotice(qint64 made, qint64 expected);
    // The audio tracks a join of these clips carries, in the layouts its parts are converted to.
    static QList<AudioTrack> joinedAudioTracks(const QList<ClipItem>& clips);
    // What a join of these clips does with their sound, in a sentence; empty when they have none.
    static QString joinedAudioNote(const QList<ClipItem>& clips);

private:
    const ExportPlan plan_;
    FFmpegService& ffmpeg_;
    // Cubes baked from the clips' grades, shared by the clips of this run and removed at its end (the
    // plan's baker, or one of the run's own).
    GradeBaker* baker_ = nullptr;
    CancelTokenPtr token_ = makeCancelToken();
    int jobs_ = 1;
    // The clips converting now, each with the token that ends only its conversion.
    QHash<QUuid, CancelTokenPtr> running_;
    QSet<QUuid> dropped_;
    // Names this run has given out (a dry run writes nothing, so the folder cannot tell).
    QSet<QString> claimed_;
    // Each clip's output, decided before the first one starts.
    QStringList outputs_;
    QList<double> fractions_;
    int next_ = 0;
    QSet<int> startedClips_;
    // A clip failed and the run ends with it: no new one starts.
    bool failed_ = false;
    bool finishRunning_ = false;
    Summary summary_;
    QMap<int, QString> parts_;
    QElapsedTimer clock_;
    RunEstimate estimate_;
    int width_ = 1920;
    int height_ = 1080;
    bool started_ = false;
};
