#pragma once

#include "App/FileChooser.h"
#include "App/Published.h"
#include "Engine/EncoderCatalog.h"
#include "Export/ExportRun.h"
#include "Models/ClipItem.h"
#include "Models/EncodeSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ClipList;
class FFmpegService;
class LookController;

// The conversion run and the options it is made with: the output folder and the encode settings, the
// run's commands (start, stop, stop after the running clips, retry, convert the rest), its progress and
// time left, and its reports onto the clips of the list. Lives on the main thread; a run continues in
// coroutines that resume there.
class ExportController : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QUrl> outputFolder READ outputFolder WRITE setOutputFolder NOTIFY outputFolderChanged)
    Q_PROPERTY(EncodeSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool isConverting READ isConverting NOTIFY isConvertingChanged)
    Q_PROPERTY(double conversionFraction READ conversionFraction NOTIFY conversionFractionChanged)
    Q_PROPERTY(QString conversionEstimate READ conversionEstimate NOTIFY conversionEstimateChanged)

public:
    using CommandRecorder = ExportPlan::CommandRecorder;

    // What a run needs of the rest of the model, which owns the selection, the preview and the texts.
    struct Hooks {
        // Before a run: the sliders' values committed to their clip and every player paused.
        std::function<void()> prepareRun;
        // The status line (a run's texts speak of no one clip) and the error shown.
        std::function<void(std::optional<QString>)> showStatus;
        std::function<void(std::optional<QString>)> showError;
        // A clip started converting: the selection and the sliders follow it, the preview stays.
        std::function<void(const ClipItem&)> followClip;
        // The run has ended: the preview catches up with the selection the run moved.
        std::function<void()> runEnded;
        // Asks the user for a folder; nothing when no one can be asked or nothing was chosen.
        std::function<std::optional<QList<QUrl>>(const FileChooserRequest&)> choose;
    };

    // The run converts the clips of the list with the look's LUT and watermark, which it locks while it
    // runs; its working files go to the workspace. Converted clips go to Videos/Loomcut at first.
    ExportController(ClipList& clips, LookController& look, FFmpegService& ffmpeg, QString workspace,
                     Hooks hooks, QObject* parent = nullptr);
    // A run still going is stopped.
    ~ExportController() override;

    // The options.
    std::optional<QUrl> outputFolder() const { return outputFolder_; }
    void setOutputFolder(std::optional<QUrl> folder);
    // Asks for the folder (nothing while a run is under way).
    void chooseOutputFolder();
    EncodeSettings settings() const { return settings_; }
    void setSettings(EncodeSettings settings);

    // The note under the export options: how the clips are joined, or which encoder is used and what
    // happens to the audio. The encoder is named once the hint is on screen (showEncoderHint) and the
    // machine's encoder for the codec is known; until then the note speaks of the audio only.
    QString exportHint() const;
    // True when the export makes one video of several clips.
    bool joinsIntoOneVideo() const;
    void showEncoderHint();
    // The clips the automatic choice would convert at once on this machine.
    int automaticJobs() const;

    // The run as the window shows it.
    bool isConverting() const { return isConverting_; }
    double conversionFraction() const { return conversionFraction_; }
    // The run's time left and speed ("about 2 min left · 2.4× real time"); empty when nothing can be said.
    QString conversionEstimate() const { return conversionEstimate_; }
    // A run, stopped or not, has not yet ended its tools and removed its files (conversionRunFinished
    // ends it).
    bool hasExportRun() const { return !exportRun_.isNull(); }

    // Converts every clip of the list.
    bool canConvert() const;
    void start();
    // Stops the run now; the running clips are not kept.
    void cancel();
    // The running clips finish whole and no new one starts (not for a join, which needs every part).
    void stopAfterCurrentClip();
    bool canStopAfterCurrentClip() const;
    // Converts again, under the same naming rules, the clips of the last run that did not come out: the
    // ones that failed and the ones the failure kept from starting (every clip of a join).
    void retryFailedClips();
    bool canRetryFailedClips() const;
    // Converts the clips without a check since they last changed (the rest after Stop After Current
    // Clip, say), leaving the converted ones as they are; offered while some have a check and some not.
    void convertRemaining();
    bool canConvertRemaining() const;

    void revealOutput();
    // Shows the clip's converted file in the file manager (nothing for a clip without one).
    void revealClip(const QUuid& id);
    // When set, a run hands each ffmpeg command to the recorder instead of running it (a dry run).
    void setCommandRecorder(CommandRecorder recorder) { commandRecorder_ = std::move(recorder); }

signals:
    void outputFolderChanged();
    void settingsChanged();
    // The export hint reads differently (the encoder of a codec became known).
    void exportHintChanged();
    void isConvertingChanged();
    void conversionFractionChanged();
    void conversionEstimateChanged();
    // Whether Stop After Current Clip or Retry Failed Clips can be offered changed.
    void runCommandsChanged();
    // A conversion run has ended and let go of its files (a stop reports isConverting false earlier).
    void conversionRunFinished();

private:
    // Assigns a published field and announces it when the value changed.
    template <typename T, typename Signal> void publish(T& field, T value, Signal signal) {
        published::assign(this, field, std::move(value), signal);
    }
    void setIsConverting(bool value);
    void setConversionFraction(double value);
    void setConversionEstimate(QString text);

    void startRun(const QList<QUuid>& ids);
    QCoro::Task<void> launchRun(QString folder, quint64 serial, QList<QUuid> ids);
    // A run that ends before its first clip, its LUT or watermark refused.
    void refuseRun(const QString& error, const QString& status);
    void connectRun(ExportRun* run);
    // The run's reports onto the clips, the texts and the selection.
    void showRunningClips();
    void runClipStarted(int index);
    void runClipFinished(int index, const ExportRun::ClipResult& result, double runFraction);
    void runJoinFinished(const ExportRun::JoinResult& result);
    void runFinished(const ExportRun::Summary& summary);
    // Clips that left the list are dropped from the running export, and Retry may have lost its clips.
    void forgetRemovedClips();
    QCoro::Task<void> lookUpEncoder(VideoCodec codec);

    ClipList& clips_;
    LookController& look_;
    FFmpegService& ffmpeg_;
    QString workspace_;
    Hooks hooks_;

    std::optional<QUrl> outputFolder_;
    EncodeSettings settings_;
    bool isConverting_ = false;
    double conversionFraction_ = 0;
    QString conversionEstimate_;

    // Owned by the controller (its parent) until it finishes; the run owns its ffmpeg processes.
    QPointer<ExportRun> exportRun_;
    // Clips converting now, in the order they started; the clips a retry would convert.
    QList<QUuid> runningClips_;
    QList<QUuid> retryClipIDs_;
    // "2 clips left out: …": the clips of the run starting that probing had found unusable.
    QString leftOutNote_;
    // Each start of a run counts up: one that was stopped or started again while its LUT was read ends.
    quint64 runStartSerial_ = 0;
    CommandRecorder commandRecorder_;

    // The encoders the export hint names, by codec, once known; lookups in flight.
    bool encoderHintShown_ = false;
    QHash<int, EncoderChoice> hintEncoders_;
    QSet<int> encoderLookups_;
};
