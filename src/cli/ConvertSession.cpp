#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "ShellQuote.h"
#include "StopSignals.h"

#include "App/AppModel.h"
#include "Engine/FFmpegService.h"
#include "Models/MediaType.h"
#include "Player/ClipPreviewPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace {

// After a stop the model ends the run once ffmpeg has gone (it is killed two seconds after the request);
// should that ever not happen, the program still ends and takes every tool down with the model.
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
    // The model goes before the workspace it writes into; its engine ends any tool still running.
    delete model_;
    model_ = nullptr;
}

void ConvertSession::start() {
    // Working files of our own: two runs at once (a shell loop, a job scheduler) must not share the staged
    // LUT or watermark. A dry run keeps them, since the printed commands read them.
    workspace_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("loomcut-cli-XXXXXX")));
    if (!workspace_->isValid()) {
        CliOutput::printError(QStringLiteral("Could not create a working folder: ") +
                              workspace_->errorString());
        end(CliCommands::exitFailed);
        return;
    }
    workspace_->setAutoRemove(!options_.dryRun);
    const std::optional<QList<QUrl>> inputs = acceptedInputs();
    if (!inputs) {
        end(CliCommands::exitFailed);
        return;
    }
    // Choosing the encoder starts ffmpeg a few times; let that happen while the model starts up and the clips
    // are probed rather than after. The run asks the same catalog and gets this answer.
    warmUpEngine_ = std::make_unique<FFmpegService>();
    encoderWarmUp_.emplace(warmUpEngine_->encoderFor(options_.codec.value_or(EncodeSettings().codec)));

    // Nothing is heard here: the players that the model keeps for the window get no audio device, which would
    // only fill standard error with the sound system's complaints on a machine without one.
    const ClipPreviewPlayer::MpvOptions players = {{QByteArrayLiteral("ao"), QByteArrayLiteral("null")}};
    model_ = new AppModel(workspace_->path(), nullptr, players);
    model_->setPreviewEnabled(false);

    if (options_.output) {
        model_->setOutputFolder(QUrl::fromLocalFile(absolute(*options_.output)));
    }
    if (!model_->outputFolder()) {
        CliOutput::printError(
            QStringLiteral("There is no Videos folder here; choose one with --output DIR."));
        end(CliCommands::exitFailed);
        return;
    }
    EncodeSettings settings = model_->settings();
    if (options_.codec) {
        settings.codec = *options_.codec;
    }
    if (options_.quality) {
        settings.quality = *options_.quality;
    }
    if (options_.removeAudio) {
        settings.removeAudio = true;
    }
    if (options_.combine) {
        settings.concatenateClips = true;
    }
    model_->setSettings(settings);

    if (!addInputs(*inputs)) {
        end(CliCommands::exitFailed);
        return;
    }
    if (options_.dryRun) {
        // The printed commands make the folder; the dry run itself writes nothing there.
        for (QString folder = model_->outputFolder()->toLocalFile(); !QFileInfo::exists(folder);
             folder = QFileInfo(folder).path()) {
            foldersToMake_ << folder;
        }
    } else if (!prepareOutputFolder()) {
        end(CliCommands::exitFailed);
        return;
    }
    phase_ = Phase::probing;
    connect(model_, &AppModel::probePassFinished, this, [this] {
        if (phase_ == Phase::probing && !model_->isProbing()) {
            probed();
        }
    });
    if (!model_->isProbing()) {
        QTimer::singleShot(0, this, [this] {
            if (phase_ == Phase::probing) {
                probed();
            }
        });
    }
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
                                  (QFileInfo::exists(*path) ? QStringLiteral(": Not a file.")
                                                            : QStringLiteral(": No such file.")));
            return std::nullopt;
        }
    }
    QList<QUrl> urls;
    QSet<QString> named;
    for (const QString& file : std::as_const(options_.files)) {
        const QFileInfo info(file);
        const bool lookOrMark = MediaType::isLUT(file) || MediaType::isWatermark(file);
        if (!info.isFile()) {
            CliOutput::printError(
                file + (info.exists() ? QStringLiteral(": Not a file.") : QStringLiteral(": No such file.")));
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

// The files go in as one drop, the way the window takes them.
bool ConvertSession::addInputs(const QList<QUrl>& urls) {
    model_->addURLs(urls);
    if (model_->errorMessage()) {
        CliOutput::printError(*model_->errorMessage());
        return false;
    }
    if (options_.lut) {
        model_->setLUT(QUrl::fromLocalFile(absolute(*options_.lut)));
    }
    if (model_->clips().isEmpty()) {
        CliOutput::printError(QStringLiteral("convert: no clips to convert."));
        return false;
    }
    if (options_.hasWatermarkLayout() && !options_.watermark && !model_->watermark().url) {
        CliOutput::printError(QStringLiteral("--wm-x, --wm-y, --wm-width, --wm-opacity: no watermark given "
                                             "(use --watermark FILE)"));
        return false;
    }
    return true;
}

// The model would make the folder too, but then only the first clip would learn why it cannot be written.
bool ConvertSession::prepareOutputFolder() {
    const QString folder = model_->outputFolder()->toLocalFile();
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) {
        return true;
    }
    const QString reason =
        QStringLiteral("Could not create the output folder ") + folder + QStringLiteral(": ") +
        (error ? QString::fromLocal8Bit(error.message().c_str()) : QStringLiteral("Not a folder"));
    const QList<ClipItem> clips = model_->clips();
    for (qsizetype i = 0; i < clips.size(); ++i) {
        printer_.clipFailed(int(i), int(clips.size()), clips.at(i).name, reason);
    }
    return false;
}

void ConvertSession::probed() {
    phase_ = Phase::preparing;
    bool trimsHold = true;
    for (const ClipItem& clip : model_->clips()) {
        if (!clip.duration && clip.errorMessage) {
            CliOutput::printError(clip.name + QStringLiteral(": ") + *clip.errorMessage);
        }
        if (clip.duration && *clip.duration > 0) {
            if (const auto problem = trimProblem(options_, clip.name, *clip.duration,
                                                 AppModel::minimumTrimGap(*clip.duration))) {
                CliOutput::printError(*problem);
                trimsHold = false;
            }
        }
    }
    if (!trimsHold || !applyClipOptions() || !applyWatermark()) {
        end(CliCommands::exitFailed);
        return;
    }
    beginRun();
}

// Trim and grade go through the same operations as the trim editor and the inspector. The selection
// moves over each clip for its trim; the grade is written to every clip and again after the selection
// settles back on the first, since changing the selection commits the grade being edited into the clip
// that was selected.
bool ConvertSession::applyClipOptions() {
    if (options_.inPoint || options_.outPoint) {
        for (const ClipItem& clip : model_->clips()) {
            model_->selectClip(clip.id);
            if (options_.inPoint) {
                model_->updateInPoint(*options_.inPoint, false);
            }
            if (options_.outPoint) {
                model_->updateOutPoint(*options_.outPoint, false);
            }
        }
    }
    const bool grades = options_.exposure || options_.contrast || options_.saturation || options_.temperature;
    const auto writeGrades = [this] {
        QList<ClipItem> clips = model_->clips();
        for (ClipItem& clip : clips) {
            clip.exposure = options_.exposure.value_or(clip.exposure);
            clip.contrast = options_.contrast.value_or(clip.contrast);
            clip.saturation = options_.saturation.value_or(clip.saturation);
            clip.temperature = options_.temperature.value_or(clip.temperature);
        }
        model_->setClips(clips);
    };
    if (grades) {
        writeGrades();
    }
    if (!model_->clips().isEmpty()) {
        model_->selectClip(model_->clips().first().id);
    }
    if (grades) {
        writeGrades();
    }
    return true;
}

// After probing, so that the watermark is placed for the first clip's frame as it would be on screen.
bool ConvertSession::applyWatermark() {
    if (options_.watermark) {
        const QUrl url = QUrl::fromLocalFile(absolute(*options_.watermark));
        model_->setWatermark(url);
        if (model_->watermark().url != url) {
            CliOutput::printError(
                *options_.watermark + QStringLiteral(": ") +
                model_->errorMessage().value_or(QStringLiteral("Could not read that watermark.")));
            return false;
        }
    }
    if (options_.wmX || options_.wmY || options_.wmWidth) {
        const WatermarkSettings current = model_->watermark();
        model_->updateWatermarkLayout(options_.wmX.value_or(current.x), options_.wmY.value_or(current.y),
                                      options_.wmWidth);
    }
    if (options_.wmOpacity) {
        model_->updateWatermarkOpacity(*options_.wmOpacity);
    }
    return true;
}

void ConvertSession::beginRun() {
    if (stopping_) {
        return;
    }
    if (!model_->canConvert()) {
        CliOutput::printError(QStringLiteral("convert: nothing can be converted."));
        end(CliCommands::exitFailed);
        return;
    }
    if (options_.dryRun) {
        // Standard output is a script that sh runs as it is: everything but the commands is a comment.
        CliOutput::printLine(QStringLiteral("#!/bin/sh"));
        CliOutput::printLine(QStringLiteral("# ") +
                             CliText::tr("The commands of a loomcut-cli convert run. "
                                         "They stop at the first failure and never replace "
                                         "a file."));
        CliOutput::printLine(QStringLiteral("set -e"));
        CliOutput::printLine(QStringLiteral("mkdir -p -- ") +
                             ShellQuote::word(model_->outputFolder()->toLocalFile()));
        model_->setCommandRecorder([this](const QString& program, const QStringList& arguments) {
            printCommand(program, arguments);
        });
    }
    combined_ = model_->settings().concatenateClips && model_->clips().size() > 1;
    for (const ClipItem& clip : model_->clips()) {
        lastStatus_.insert(clip.id, clip.status);
        lastProgress_.insert(clip.id, clip.progress);
    }
    connect(model_, &AppModel::clipsChanged, this, &ConvertSession::followClips);
    connect(model_, &AppModel::conversionFractionChanged, this,
            [this] { printer_.progress(model_->conversionFraction()); });
    connect(model_, &AppModel::isConvertingChanged, this, [this] {
        // cancelConversion announces the end at once; the run itself ends a moment later, once ffmpeg is
        // gone.
        if (!model_->isConverting() && !cancelling_ && !runEndScheduled_ && phase_ == Phase::converting) {
            runEndScheduled_ = true;
            // The final status text is set right after; read it from the event loop.
            QTimer::singleShot(0, this, &ConvertSession::runEnded);
        }
    });
    phase_ = Phase::converting;
    model_->startConversion();
}

void ConvertSession::followClips() {
    const QList<ClipItem> clips = model_->clips();
    const int count = int(clips.size());
    bool allPartsReady = combined_ && count > 0;
    for (int i = 0; i < count; ++i) {
        const ClipItem& clip = clips.at(i);
        const ClipStatus before = lastStatus_.value(clip.id, ClipStatus::ready);
        const double progressBefore = lastProgress_.value(clip.id, 0);
        lastStatus_.insert(clip.id, clip.status);
        lastProgress_.insert(clip.id, clip.progress);

        if (options_.dryRun) {
            continue; // nothing runs, so nothing is reported as converted
        }
        if (clip.status == ClipStatus::converting && before != ClipStatus::converting) {
            printer_.clipStarted(i, count, clip.name);
        }
        // A part of a join is no result yet: its clip's one verdict comes with the join.
        if (combined_ && clip.status == ClipStatus::converting && clip.progress >= 1 && progressBefore < 1) {
            partsMade_.insert(clip.id);
        }
        if (clip.status == ClipStatus::done && before != ClipStatus::done && !combined_) {
            printer_.clipDone(i, count, clip.name,
                              clip.outputURL ? clip.outputURL->toLocalFile() : QString());
        }
        if (clip.status == ClipStatus::failed && before != ClipStatus::failed) {
            printer_.clipFailed(i, count, clip.name, clip.errorMessage.value_or(QStringLiteral("failed")));
        }
        if (!(clip.status == ClipStatus::converting && clip.progress >= 1)) {
            allPartsReady = false;
        }
    }
    if (allPartsReady && !joinAnnounced_ && !options_.dryRun) {
        joinAnnounced_ = true;
        printer_.joinStarted(count);
    }
}

void ConvertSession::runEnded() {
    if (phase_ != Phase::converting) {
        return;
    }
    followClips();
    const QList<ClipItem> clips = model_->clips();
    bool allDone = !clips.isEmpty();
    bool anyFailed = false;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const ClipItem& clip = clips.at(i);
        allDone = allDone && clip.status == ClipStatus::done;
        anyFailed = anyFailed || clip.status == ClipStatus::failed;
        if (clip.status == ClipStatus::ready && !stopping_) {
            const QString why = partsMade_.contains(clip.id)
                                    ? CliText::tr("its part was made, but the join did not happen")
                                    : CliText::tr("the run ended before it");
            printer_.message(QStringLiteral("Not converted ") + QString::number(i + 1) + u'/' +
                             QString::number(clips.size()) + QStringLiteral(": ") + clip.name +
                             QStringLiteral(" (") + why + u')');
        }
    }
    if (combined_ && allDone && clips.first().outputURL && !options_.dryRun) {
        printer_.message(QStringLiteral("Combined ") + QString::number(clips.size()) +
                         QStringLiteral(" clips -> ") + clips.first().outputURL->toLocalFile());
    }
    // An error of the run that no clip carries (the watermark could not be prepared).
    if (!anyFailed && model_->errorMessage()) {
        printer_.message(QStringLiteral("loomcut-cli: ") + *model_->errorMessage());
    }
    if (options_.dryRun) {
        // Kept only when the commands read from it (the staged LUT or watermark, the parts of a join).
        if (commandsPrinted_ &&
            !QDir(workspace_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            printer_.message(QStringLiteral("Working files for these commands are kept in ") +
                             workspace_->path());
        }
    }
    printer_.finish();
    if (const auto status = model_->statusMessage()) {
        printStatus(*status);
    }
    if (stopping_) {
        end(CliCommands::exitStopped);
    } else {
        end(allDone && !skippedInput_ ? CliCommands::exitOK : CliCommands::exitFailed);
    }
}

void ConvertSession::stopRequested() {
    if (stopping_ || phase_ == Phase::ended || runEndScheduled_) {
        return;
    }
    stopping_ = true;
    if (phase_ != Phase::converting) {
        // Nothing converts yet: leave now; the model takes the probing tool down with it.
        printer_.finish();
        printStatus(QStringLiteral("Conversion stopped."));
        end(CliCommands::exitStopped);
        return;
    }
    cancelling_ = true;
    model_->cancelConversion();
    cancelling_ = false;
    QTimer::singleShot(stopGraceMs, this, [this] {
        if (phase_ == Phase::converting) {
            printer_.finish();
            printStatus(QStringLiteral("Conversion stopped."));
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
// The join's list of parts is written by the script itself, into the working folder, rather than left in the
// output folder.
void ConvertSession::printCommand(const QString& program, QStringList arguments) {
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
    const QString listName = QString::fromLatin1(FFmpegService::concatListName);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i - 1) != QLatin1String("-i") || QFileInfo(arguments.at(i)).fileName() != listName) {
            continue;
        }
        QFile list(arguments.at(i));
        if (!list.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QStringList lines = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
        list.close();
        list.remove();
        const QString moved = QDir(workspace_->path()).filePath(listName);
        QString write = QStringLiteral("printf '%s\\n'");
        for (const QString& line : lines) {
            write += u' ' + ShellQuote::word(line);
        }
        CliOutput::printLine(write + QStringLiteral(" > ") + ShellQuote::word(moved));
        arguments[i] = moved;
    }
    CliOutput::printLine(ShellQuote::commandLine(program, arguments));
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
