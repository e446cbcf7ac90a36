#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "ShellQuote.h"
#include "StopSignals.h"

#include "App/ClipEditing.h"
#include "App/ExportStaging.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace {

// After a stop the run ends once ffmpeg has gone (it is killed two seconds after the request); should that
// ever not happen, the program still ends and takes every tool down with the engine.
constexpr int stopGraceMs = 10000;

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

ConvertSession::ConvertSession(CliOptions options, StopSignals* stops, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , printer_(stderr, ProgressPrinter::streamIsTerminal(stderr)) {
    connect(stops, &StopSignals::stopRequested, this, &ConvertSession::stopRequested);
}

ConvertSession::~ConvertSession() {
    printer_.finish();
    // The run goes before the engine it runs on; the engine ends any tool still running.
    delete run_;
    probeStop_->cancel();
}

void ConvertSession::start() {
    // Working files of our own: two runs at once (a shell loop, a job scheduler) must not share the staged
    // LUT or watermark. A dry run keeps them, since the printed commands read them.
    workspace_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("loomcut-cli-XXXXXX")));
    if (!workspace_->isValid()) {
        CliOutput::printError(tr("Could not create a working folder: ") + workspace_->errorString());
        end(CliCommands::exitFailed);
        return;
    }
    workspace_->setAutoRemove(!options_.dryRun);
    const std::optional<QList<QUrl>> inputs = acceptedInputs();
    if (!inputs) {
        end(CliCommands::exitFailed);
        return;
    }
    // Choosing the encoder starts ffmpeg a few times; let that happen while the clips are probed rather than
    // after. The run asks the same catalog and gets this answer.
    encoderWarmUp_.emplace(ffmpeg_.encoderFor(options_.codec.value_or(EncodeSettings().codec)));

    if (options_.output) {
        folder_ = absolute(*options_.output);
    } else if (const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
               !movies.isEmpty()) {
        folder_ = QDir(movies).filePath(QStringLiteral("Loomcut"));
    } else {
        CliOutput::printError(tr("There is no Videos folder here; choose one with --output DIR."));
        end(CliCommands::exitFailed);
        return;
    }
    if (options_.codec) {
        settings_.codec = *options_.codec;
    }
    if (options_.quality) {
        settings_.quality = *options_.quality;
    }
    settings_.removeAudio = settings_.removeAudio || options_.removeAudio;
    settings_.concatenateClips = settings_.concatenateClips || options_.combine;

    if (!addInputs(*inputs)) {
        end(CliCommands::exitFailed);
        return;
    }
    if (options_.dryRun) {
        // The printed commands make the folder; the dry run itself leaves nothing there.
        for (QString folder = folder_; !QFileInfo::exists(folder); folder = QFileInfo(folder).path()) {
            foldersToMake_ << folder;
        }
    } else if (!prepareOutputFolder()) {
        end(CliCommands::exitFailed);
        return;
    }
    phase_ = Phase::probing;
    probeClips();
}

QCoro::Task<void> ConvertSession::settle() {
    if (encoderWarmUp_) {
        co_await std::move(*encoderWarmUp_);
        encoderWarmUp_.reset();
    }
}

// What cannot be found is reported here: a missing clip is left out and the others go on; a missing LUT or
// watermark stops everything, since converting without the look that was asked for would be a wrong result.
std::optional<QList<QUrl>> ConvertSession::acceptedInputs() {
    for (const auto& [option, path] :
         {std::pair{"--lut", options_.lut}, std::pair{"--watermark", options_.watermark}}) {
        if (path && !QFileInfo(*path).isFile()) {
            CliOutput::printError(QLatin1String(option) + QStringLiteral(": ") + *path +
                                  (QFileInfo::exists(*path) ? tr(": Not a file.") : tr(": No such file.")));
            return std::nullopt;
        }
    }
    QList<QUrl> urls;
    QSet<QString> named;
    for (const QString& file : std::as_const(options_.files)) {
        const QFileInfo info(file);
        const bool lookOrMark = MediaType::isLUT(file) || MediaType::isWatermark(file);
        if (!info.isFile()) {
            CliOutput::printError(file + (info.exists() ? tr(": Not a file.") : tr(": No such file.")));
            if (lookOrMark) {
                return std::nullopt;
            }
            skippedInput_ = true;
            continue;
        }
        if (!MediaType::isVideo(file) && !lookOrMark) {
            CliOutput::printError(CliText::tr("%1: skipped: .%2 is not a video, LUT or watermark type that "
                                              "loomcut-cli takes.")
                                      .arg(file, info.suffix()));
            skippedInput_ = true;
            continue;
        }
        // The same file under two names (a path and a link to it) is still the same file.
        if (!lookOrMark && named.contains(info.canonicalFilePath())) {
            CliOutput::printError(
                CliText::tr("%1: skipped: named more than once; converted once.").arg(file));
            skippedInput_ = true;
            continue;
        }
        named.insert(info.canonicalFilePath());
        urls << QUrl::fromLocalFile(absolute(file));
    }
    return urls;
}

// The files are taken as one drop is in the window: LUTs and watermarks are chosen (the last one wins),
// videos become clips once each.
bool ConvertSession::addInputs(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (MediaType::isLUT(path)) {
            lut_ = path;
        } else if (MediaType::isWatermark(path)) {
            if (!takeWatermark(url)) {
                return false;
            }
        } else if (std::none_of(clips_.cbegin(), clips_.cend(),
                                [&](const ClipItem& clip) { return clip.url.toLocalFile() == path; })) {
            clips_.append(ClipItem(url));
        }
    }
    if (options_.lut) {
        lut_ = absolute(*options_.lut);
    }
    if (clips_.isEmpty()) {
        CliOutput::printError(tr("convert: no clips to convert."));
        return false;
    }
    if (options_.hasWatermarkLayout() && !options_.watermark && !watermark_.url) {
        CliOutput::printError(
            tr("--wm-x, --wm-y, --wm-width, --wm-opacity: no watermark given (use --watermark FILE)"));
        return false;
    }
    return true;
}

bool ConvertSession::takeWatermark(const QUrl& url) {
    auto image = WatermarkImage::load(url.toLocalFile());
    if (!image) {
        CliOutput::printError(url.toLocalFile() + QStringLiteral(": ") +
                              tr("Could not read that watermark. Use a PNG or SVG with transparency."));
        return false;
    }
    watermarkImage_ = std::move(image);
    watermark_.url = url; // placed once the clips are probed, on the first clip's frame
    return true;
}

// The run would find out too, but then only the first clip would learn why it cannot be written.
bool ConvertSession::prepareOutputFolder() {
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder_).toStdString());
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) {
        return true;
    }
    const QString reason = tr("Could not create the output folder ") + folder_ + QStringLiteral(": ") +
                           (error ? QString::fromLocal8Bit(error.message().c_str()) : tr("Not a folder"));
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        printer_.clipFailed(int(i), int(clips_.size()), clips_.at(i).name, reason);
    }
    return false;
}

// One probe at a time, in list order, as the window's probe pass goes.
QCoro::Task<void> ConvertSession::probeClips() {
    const QPointer<ConvertSession> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    const CancelTokenPtr stop = probeStop_;
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        const Result<MediaInfo> result = co_await ffmpeg.probe(clips_.at(i).url.toLocalFile(), stop);
        if (!self || stop->isCancelled() || phase_ != Phase::probing) {
            co_return;
        }
        ClipEditing::applyProbe(clips_[i], result);
    }
    probed();
}

void ConvertSession::probed() {
    phase_ = Phase::preparing;
    bool trimsHold = true;
    for (const ClipItem& clip : std::as_const(clips_)) {
        if (!clip.duration && clip.errorMessage) {
            CliOutput::printError(clip.name + QStringLiteral(": ") + *clip.errorMessage);
        }
        if (clip.duration && *clip.duration > 0) {
            if (const auto problem = trimProblem(options_, clip.name, *clip.duration,
                                                 ClipEditing::minimumTrimGap(*clip.duration))) {
                CliOutput::printError(*problem);
                trimsHold = false;
            }
        }
    }
    if (!trimsHold) {
        end(CliCommands::exitFailed);
        return;
    }
    applyClipOptions();
    if (!applyWatermark()) {
        end(CliCommands::exitFailed);
        return;
    }
    beginRun();
}

// Trim and grade as the trim editor and the inspector set them, each clip's once.
void ConvertSession::applyClipOptions() {
    for (ClipItem& clip : clips_) {
        if (options_.inPoint) {
            ClipEditing::setInPoint(clip, *options_.inPoint, false);
        }
        if (options_.outPoint) {
            ClipEditing::setOutPoint(clip, *options_.outPoint, false);
        }
        Grade& grade = clip.grade;
        grade.exposure = options_.exposure.value_or(grade.exposure);
        grade.contrast = options_.contrast.value_or(grade.contrast);
        grade.saturation = options_.saturation.value_or(grade.saturation);
        grade.temperature = options_.temperature.value_or(grade.temperature);
    }
}

// The frame the watermark is placed on: the first clip's, as the window shows it selected.
double ConvertSession::videoAspect() const {
    const ClipItem& first = clips_.first();
    if (first.width && first.height && *first.width >= 1 && *first.height >= 1) {
        return double(*first.width) / double(*first.height);
    }
    return 16.0 / 9.0;
}

bool ConvertSession::applyWatermark() {
    if (options_.watermark && !takeWatermark(QUrl::fromLocalFile(absolute(*options_.watermark)))) {
        return false;
    }
    if (!watermark_.url || !watermarkImage_) {
        return true;
    }
    const double imageAspect = ExportStaging::imageAspect(*watermarkImage_);
    watermark_ = ExportStaging::defaultPlacement(*watermark_.url, imageAspect, videoAspect());
    watermark_.x = options_.wmX.value_or(watermark_.x);
    watermark_.y = options_.wmY.value_or(watermark_.y);
    watermark_.widthFraction = options_.wmWidth.value_or(watermark_.widthFraction);
    watermark_.opacity = options_.wmOpacity.value_or(watermark_.opacity);
    watermark_ = watermark_.clamped(imageAspect, videoAspect());
    return true;
}

void ConvertSession::beginRun() {
    if (stopping_) {
        return;
    }
    ExportPlan plan;
    plan.clips = clips_;
    plan.settings = settings_;
    plan.folder = folder_;
    plan.workspace = workspace_->path();
    if (lut_) {
        plan.lutPath = ExportStaging::stageLUT(*lut_, workspace_->path()).value_or(*lut_);
    }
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
        plan.recorder = [this](const QString& program, const QStringList& arguments,
                               const QString& workingFolder) {
            printCommand(program, arguments, workingFolder);
        };
    }
    statuses_ = QList<ClipStatus>(clips_.size(), ClipStatus::ready);

    auto* run = new ExportRun(std::move(plan), ffmpeg_, this);
    run_ = run;
    const int count = int(clips_.size());
    connect(run, &ExportRun::clipStarted, this, [this, count](int index) {
        statuses_[index] = ClipStatus::converting;
        if (!options_.dryRun) { // nothing runs, so nothing is reported as converting
            printer_.clipStarted(index, count, clips_.at(index).name);
        }
    });
    connect(run, &ExportRun::clipProgress, this,
            [this](int, double, double runFraction) { printer_.progress(runFraction); });
    connect(run, &ExportRun::clipFinished, this, &ConvertSession::clipFinished);
    connect(run, &ExportRun::joinStarted, this, [this, count] {
        if (!options_.dryRun) {
            printer_.joinStarted(count);
        }
    });
    connect(run, &ExportRun::joinProgress, this,
            [this](double runFraction) { printer_.progress(runFraction); });
    connect(run, &ExportRun::joinFinished, this, &ConvertSession::joinFinished);
    connect(run, &ExportRun::finished, this, &ConvertSession::runEnded);
    phase_ = Phase::converting;
    run->start();
}

void ConvertSession::clipFinished(int index, const ExportRun::ClipResult& result, double runFraction) {
    const int count = int(clips_.size());
    const QString& name = clips_.at(index).name;
    switch (result.outcome) {
    case ExportRun::ClipOutcome::converted:
        statuses_[index] = ClipStatus::done;
        if (!options_.dryRun) {
            printer_.clipDone(index, count, name, result.output);
            printer_.progress(runFraction);
        }
        break;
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
            printer_.message(tr("Combined %1 clips -> %2").arg(QString::number(count), *result.output));
        }
    } else if (!result.stopped) {
        for (int i = 0; i < count; ++i) {
            statuses_[i] = ClipStatus::failed;
            printer_.clipFailed(i, count, clips_.at(i).name, result.error);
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
    // Kept only when the commands read from it (the staged LUT or watermark, the parts of a join).
    if (options_.dryRun && commandsPrinted_ &&
        !QDir(workspace_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        printer_.message(tr("Working files for these commands are kept in ") + workspace_->path());
    }
    printer_.finish();
    printStatus(summary.statusText());
    if (stopping_) {
        end(CliCommands::exitStopped);
    } else {
        end(allDone && !skippedInput_ ? CliCommands::exitOK : CliCommands::exitFailed);
    }
}

void ConvertSession::stopRequested() {
    if (stopping_ || phase_ == Phase::ended) {
        return;
    }
    stopping_ = true;
    if (phase_ != Phase::converting) {
        // Nothing converts yet: leave now; the probe in flight is stopped with its token.
        probeStop_->cancel();
        printer_.finish();
        printStatus(tr("Conversion stopped."));
        end(CliCommands::exitStopped);
        return;
    }
    run_->stop();
    QTimer::singleShot(stopGraceMs, this, [this] {
        if (phase_ == Phase::converting) {
            printer_.finish();
            printStatus(tr("Conversion stopped."));
            end(CliCommands::exitStopped);
        }
    });
}

void ConvertSession::end(int status) {
    if (phase_ == Phase::ended) {
        return;
    }
    phase_ = Phase::ended;
    if (options_.dryRun) {
        tidyDryRun(status);
    }
    QTimer::singleShot(0, this, [this, status] { emit ended(status); });
}
// In a dry run standard output is the script: the status is a comment in it.
void ConvertSession::printStatus(const QString& text) {
    CliOutput::printLine(options_.dryRun ? QStringLiteral("# ") + text : text);
}

// The engine's commands as the script runs them. "-n" in place of "-y": run twice, the script stops at the
// first file that is already there instead of replacing it; no progress report for a bar that is not there.
// A command that reads files by name from its working folder (a join's list of parts, kept with the parts in
// the working folder) runs there.
void ConvertSession::printCommand(const QString& program, QStringList arguments,
                                  const QString& workingFolder) {
    commandsPrinted_ = true;
    for (QString& argument : arguments) {
        if (argument == QLatin1String("-y")) {
            argument = QStringLiteral("-n");
        }
    }
    // The progress report is for the program's own bar; in a script it would only flood the terminal.
    const qsizetype progress = arguments.indexOf(QStringLiteral("-progress"));
    if (progress >= 0 && progress + 1 < arguments.size()) {
        arguments.remove(progress, 2);
    }
    const QString command = ShellQuote::commandLine(program, arguments);
    if (workingFolder.isEmpty()) {
        CliOutput::printLine(command);
    } else {
        CliOutput::printLine(QStringLiteral("(cd -- ") + ShellQuote::word(workingFolder) +
                             QStringLiteral(" && ") + command + u')');
    }
}

// What a dry run made that its commands do not need goes: the output folders the model made (the script
// makes them), and the working folder when no command reads from it.
void ConvertSession::tidyDryRun(int status) {
    for (const QString& folder : std::as_const(foldersToMake_)) {
        QDir().rmdir(folder); // only when empty: never what something else put there meanwhile
    }
    if (workspace_ &&
        (!commandsPrinted_ || status == CliCommands::exitStopped ||
         QDir(workspace_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
        workspace_->setAutoRemove(true);
    }
}
