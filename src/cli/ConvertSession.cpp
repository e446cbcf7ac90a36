#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "RetryCommand.h"
#include "ShellQuote.h"
#include "StopSignals.h"

#include "Export/ExportStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// After a stop the run ends once ffmpeg has gone (it is killed two seconds after the request); should that
// ever not happen, the program still ends and takes every tool down with the engine.
constexpr int stopGraceMs = 10000;

} // namespace

ConvertSession::ConvertSession(CliOptions options, StopSignals* stops, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , printer_(stderr, ProgressPrinter::drawsInPlace(ProgressPrinter::streamIsTerminal(stderr),
                                                     qEnvironmentVariable("TERM")))
    , stops_(stops) {
    connect(stops, &StopSignals::stopRequested, this, &ConvertSession::stopRequested);
    // Listing the encoders and trying the hardware ones costs every run a few ffmpeg starts; the answers
    // hold until that ffmpeg or the machine's devices change.
    ffmpeg_.encoders().setCacheFile(EncoderCatalog::defaultCacheFile());
}

ConvertSession::~ConvertSession() {
    printer_.finish();
    // The run goes before the engine it runs on; the engine ends any tool still running.
    delete run_;
    probeStop_->cancel();
    bakeStop_->cancel();
}

QCoro::Task<void> ConvertSession::settle() {
    if (encoderWarmUp_) {
        co_await std::move(*encoderWarmUp_);
        encoderWarmUp_.reset();
    }
    if (lookPreparation_) {
        co_await std::move(*lookPreparation_);
        lookPreparation_.reset();
    }
}

// The LUT is read and its working copy made while the clips are probed, and the grade, the same for every
// clip, is baked from it meanwhile: the bake is ffmpeg's start and a pass over a 65-point grid, which the
// first clip otherwise waited for after its probe.
QCoro::Task<void> ConvertSession::prepareLook() {
    const QPointer<ConvertSession> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    std::optional<QString> lutPath;
    if (lut_) {
        Result<QString> staged = co_await ExportStaging::stageLUT(ffmpeg, *lut_, workspace_->path());
        if (!self) {
            co_return;
        }
        if (staged.ok()) {
            lutPath = staged.value();
        }
        stagedLUT_ = std::move(staged);
    }
    lookStaged_ = true;
    emit lookStaged();
    if (!self || options_.dryRun || (lut_ && !lutPath) || phase_ == Phase::ended) {
        co_return;
    }
    co_await baker_->prepare(lutPath, gradeOf(Grade()), bakeStop_);
}

// The LUT is read and checked before any clip: one that cannot be read stops the run, and never reaches
// ffmpeg.
QCoro::Task<void> ConvertSession::stageLUTThenRun() {
    const QPointer<ConvertSession> guard(this);
    if (!co_await pinEncoder() || !guard) {
        co_return;
    }
    co_await settleExisting();
    if (!guard || phase_ == Phase::ended || stopping_) {
        co_return;
    }
    if (clips_.isEmpty()) {
        reportSummary(
            tr("Nothing to convert: all %n clip(s) are already there.", nullptr, int(skippedNames_.size())),
            finalStatus(true));
        end(finalStatus(true));
        co_return;
    }
    {
        FFmpegService& ffmpeg = ffmpeg_;
        const EncoderChoice encoder = co_await ffmpeg.encoderFor(settings_.codec);
        if (!guard || phase_ == Phase::ended) {
            co_return;
        }
        encoderName_ = encoder.encoderName;
    }
    if (!lookStaged_) {
        co_await qCoro(this, &ConvertSession::lookStaged);
        if (!guard || phase_ == Phase::ended) {
            co_return;
        }
    }
    std::optional<QString> lutPath;
    if (stagedLUT_ && !stopping_) {
        if (!stagedLUT_->ok()) {
            printer_.message(QStringLiteral("loomcut-cli: ") + stagedLUT_->error().message());
            printer_.finish();
            CliOutput::printLine(tr("Could not prepare the LUT."));
            end(CliCommands::exitFailed);
            co_return;
        }
        lutPath = stagedLUT_->value();
    }
    beginRun(lutPath);
}

void ConvertSession::beginRun(const std::optional<QString>& lutPath) {
    if (stopping_) {
        return;
    }
    ExportPlan plan;
    plan.clips = clips_;
    plan.settings = settings_;
    plan.folder = folder_;
    plan.workspace = workspace_->path();
    plan.lutPath = lutPath;
    if (watermark_.url && watermarkImage_) {
        const Result<QString> png =
            ExportStaging::stageWatermark(watermark_.url->toLocalFile(), plan.workspace);
        if (!png.ok()) {
            printer_.message(QStringLiteral("loomcut-cli: ") + png.error().message());
            printer_.finish();
            CliOutput::printLine(tr("Could not prepare the watermark."));
            end(CliCommands::exitFailed);
            return;
        }
        plan.watermark = ExportStaging::overlay(png.value(), watermark_,
                                                ExportStaging::imageAspect(*watermarkImage_), videoAspect());
    }
    if (options_.dryRun) {
        // Standard output is a script that sh runs as it is: everything but the commands is a comment.
        CliOutput::printLine(QStringLiteral("#!/bin/sh"));
        CliOutput::printLine(QStringLiteral("# ") + CliText::tr("The commands of a loomcut-cli convert run. "
                                                                "They stop at the first failure and never "
                                                                "replace a file."));
        CliOutput::printLine(QStringLiteral("set -e"));
        CliOutput::printLine(QStringLiteral("mkdir -p -- ") + ShellQuote::word(folder_));
        if (plan.combines() && !plan.settings.removeAudio) {
            if (const QString note = ExportRun::joinedAudioNote(plan.clips); !note.isEmpty()) {
                CliOutput::printLine(QStringLiteral("# ") + note);
            }
        }
        plan.recorder = [this](const QString& program, const QStringList& arguments,
                               const QString& workingFolder) {
            printCommand(program, arguments, workingFolder);
        };
    }
    statuses_ = QList<ClipStatus>(clips_.size(), ClipStatus::ready);
    plan.jobs = options_.jobs.value_or(0);
    plan.baker = baker_.get();
    plan.pieces = options_.pieces.value_or(0);

    auto* run = new ExportRun(std::move(plan), ffmpeg_, this);
    run_ = run;
    const int count = int(clips_.size());
    connect(run, &ExportRun::clipStarted, this, [this, count](int index) {
        statuses_[index] = ClipStatus::converting;
        clipStartedAt_.insert(index, runClock_.elapsed());
        if (!options_.dryRun) { // nothing runs, so nothing is reported as converting
            printer_.clipStarted(index, count, clips_.at(index).name);
        }
    });
    connect(run, &ExportRun::clipProgress, this,
            [this, run, count](int index, double fraction, double runFraction) {
                printer_.progress(runFraction, run->estimateText());
                printer_.clipProgress(index, count, clips_.at(index).name, fraction, run->estimateText());
            });
    connect(run, &ExportRun::clipFinished, this, &ConvertSession::clipFinished);
    connect(run, &ExportRun::joinStarted, this, [this, count] {
        if (!options_.dryRun) {
            printer_.joinStarted(count);
        }
    });
    connect(run, &ExportRun::joinProgress, this, [this, run, count](double runFraction) {
        printer_.progress(runFraction, run->estimateText());
        printer_.clipProgress(count, count + 1, tr("joining"), runFraction, run->estimateText());
    });
    connect(run, &ExportRun::joinFinished, this, &ConvertSession::joinFinished);
    connect(run, &ExportRun::finished, this, &ConvertSession::runEnded);
    phase_ = Phase::converting;
    run->start();
}

void ConvertSession::clipFinished(int index, const ExportRun::ClipResult& result, double runFraction) {
    const int count = int(clips_.size());
    const QString& name = clips_.at(index).name;
    switch (result.outcome) {
    case ExportRun::ClipOutcome::converted: {
        statuses_[index] = ClipStatus::done;
        QString output = result.output;
        if (!options_.dryRun) {
            placeOverResult(index, output);
            printer_.clipDone(index, count, name, output, result.notice);
            printer_.progress(runFraction);
            record(clips_.at(index), QStringLiteral("done"), shownPath(output),
                   result.notice.isEmpty() ? std::nullopt : std::optional(result.notice));
        }
        break;
    }
    case ExportRun::ClipOutcome::partReady:
        // A part of a join is no result yet: its clip's one verdict comes with the join.
        partsMade_.insert(index);
        if (!options_.dryRun) {
            printer_.progress(runFraction);
        }
        break;
    case ExportRun::ClipOutcome::failed:
        statuses_[index] = ClipStatus::failed;
        printer_.clipFailed(index, count, name, result.error);
        record(clips_.at(index), QStringLiteral("failed"), std::nullopt, result.error);
        break;
    case ExportRun::ClipOutcome::stopped:
    case ExportRun::ClipOutcome::dropped:
        statuses_[index] = ClipStatus::ready;
        break;
    }
}

void ConvertSession::joinFinished(const ExportRun::JoinResult& result) {
    const int count = int(clips_.size());
    if (result.output) {
        statuses_.fill(ClipStatus::done);
        if (!options_.dryRun) {
            printer_.note(tr("Combined %1 clips -> %2").arg(QString::number(count), *result.output));
            resultCounts_.combined = shownPath(*result.output);
            for (const ClipItem& clip : std::as_const(clips_)) {
                record(clip, QStringLiteral("done"), shownPath(*result.output), std::nullopt);
            }
        }
    } else if (!result.stopped) {
        for (int i = 0; i < count; ++i) {
            statuses_[i] = ClipStatus::failed;
            printer_.clipFailed(i, count, clips_.at(i).name, result.error);
            record(clips_.at(i), QStringLiteral("failed"), std::nullopt, result.error);
        }
    }
}

void ConvertSession::runEnded(const ExportRun::Summary& summary) {
    if (phase_ != Phase::converting) {
        return;
    }
    bool allDone = !statuses_.isEmpty();
    for (qsizetype i = 0; i < statuses_.size(); ++i) {
        // Parts converted for a join that never happened are not results.
        const ClipStatus status =
            statuses_.at(i) == ClipStatus::converting ? ClipStatus::ready : statuses_.at(i);
        allDone = allDone && status == ClipStatus::done;
        if (status == ClipStatus::ready && !stopping_) {
            const QString why = partsMade_.contains(int(i))
                                    ? CliText::tr("its part was made, but the join did not happen")
                                    : CliText::tr("the run ended before it");
            printer_.message(
                tr("Not converted %1/%2: %3 (%4)")
                    .arg(QString::number(i + 1), QString::number(statuses_.size()), clips_.at(i).name, why));
        }
    }
    if ((summary.failed > 0 || stopping_) && !options_.dryRun) {
        printRetryCommand();
    }
    if (!options_.dryRun) {
        recordUnfinished();
    }
    // Kept only when the commands read from it (the staged LUT or watermark, the parts of a join).
    if (options_.dryRun && commandsPrinted_ &&
        !QDir(workspace_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        printer_.message(tr("Working files for these commands are kept in ") + workspace_->path());
    }
    reportSummary(summary.statusText(), finalStatus(allDone));
    end(finalStatus(allDone));
}

void ConvertSession::stopRequested() {
    if (stopping_ || phase_ == Phase::ended) {
        return;
    }
    stopping_ = true;
    if (phase_ != Phase::converting) {
        // Nothing converts yet: leave now; the probe in flight is stopped with its token.
        probeStop_->cancel();
        if (!clips_.isEmpty() && !options_.dryRun) {
            statuses_ = QList<ClipStatus>(clips_.size(), ClipStatus::ready);
            printRetryCommand();
            recordUnfinished();
        }
        reportSummary(tr("Conversion stopped."), finalStatus(false));
        end(finalStatus(false));
        return;
    }
    run_->stop();
    QTimer::singleShot(stopGraceMs, this, [this] {
        if (phase_ == Phase::converting) {
            reportSummary(tr("Conversion stopped."), finalStatus(false));
            end(finalStatus(false));
        }
    });
}

void ConvertSession::end(int status) {
    if (phase_ == Phase::ended) {
        return;
    }
    phase_ = Phase::ended;
    bakeStop_->cancel();
    if (options_.dryRun) {
        tidyDryRun(status);
    }
    QTimer::singleShot(0, this, [this, status] { emit ended(status); });
}

// The clips that did not come out: those that failed, and those a failure kept from starting (in a join,
// every clip, since the join needs all its parts).
void ConvertSession::printRetryCommand() {
    QStringList again;
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        if (statuses_.at(i) != ClipStatus::done) {
            const QString path = clips_.at(i).url.toLocalFile();
            again << givenNames_.value(path, path);
        }
    }
    if (again.isEmpty()) {
        return;
    }
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.isEmpty() ? QStringLiteral("loomcut-cli") : arguments.first();
    if (stopping_) {
        printer_.message(tr("To finish the batch:"));
    } else {
        printer_.message(again.size() == 1 ? tr("To convert that clip again:")
                                           : tr("To convert those %1 clips again:").arg(again.size()));
    }
    printer_.message(RetryCommand::build(program, options_, again));
}
