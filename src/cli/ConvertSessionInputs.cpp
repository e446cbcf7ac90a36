#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"

#include "Export/ClipAdmission.h"
#include "Export/ClipEditing.h"
#include "Export/ExportJobs.h"
#include "Export/ExportStaging.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

// The session's first half: the files and options taken in as the window takes a drop and its edits, the
// output folder, the probe pass, and the trim, grade and watermark rules applied to each clip.

namespace {

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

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
    if (!openResults() || !expandInputs()) {
        end(CliCommands::exitUsage);
        return;
    }
    const std::optional<QList<QUrl>> inputs = acceptedInputs();
    if (!inputs) {
        end(CliCommands::exitFailed);
        return;
    }
    // Choosing the encoder starts ffmpeg a few times; let that happen while the clips are probed rather than
    // after. The run asks the same catalog and gets this answer (a pinned encoder is checked instead).
    if (!options_.encoder) {
        encoderWarmUp_.emplace(ffmpeg_.encoderFor(options_.codec.value_or(EncodeSettings().codec)));
    }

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
    settings_.keepHdr = settings_.keepHdr || options_.keepHdr;
    settings_.concatenateClips = settings_.concatenateClips || options_.combine;
    settings_.keepGoing = options_.keepGoing;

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
    baker_ = std::make_unique<GradeBaker>(
        ffmpeg_.runner(),
        QDir(workspace_->path())
            .filePath(QStringLiteral("bake-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    phase_ = Phase::probing;
    lookPreparation_.emplace(prepareLook());
    probeClips();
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
            unnamedInputs_.insert(absolute(file)); // the probe decides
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
        givenNames_.insert(absolute(file), file);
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
    auto image = WatermarkImage::read(url.toLocalFile());
    if (const auto* failure = std::get_if<QString>(&image)) {
        CliOutput::printError(url.toLocalFile() + QStringLiteral(": ") + *failure);
        return false;
    }
    watermarkImage_ = std::get<WatermarkGraphic>(std::move(image));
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

// Several probes at a time, taking the clips in list order: one ffprobe after another leaves the cores
// idle while each starts up, and a long list waited seconds before its first clip converted. Each result
// goes to its own clip, so the order in which they come back changes nothing.
QCoro::Task<void> ConvertSession::probeClips() {
    const QPointer<ConvertSession> self(this);
    const CancelTokenPtr stop = probeStop_;
    nextProbe_ = 0;
    const int workers = std::clamp(ExportJobs::availableCores(), 1, maximumProbes);
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < workers; ++i) {
        running.push_back(probeNextClips());
    }
    for (QCoro::Task<void>& worker : running) {
        co_await worker;
        if (!self) {
            co_return;
        }
    }
    if (stop->isCancelled() || phase_ != Phase::probing) {
        co_return;
    }
    probed();
}

QCoro::Task<void> ConvertSession::probeNextClips() {
    const QPointer<ConvertSession> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    const CancelTokenPtr stop = probeStop_;
    while (nextProbe_ < clips_.size()) {
        const qsizetype i = nextProbe_++;
        const Result<MediaInfo> result = co_await ffmpeg.probe(clips_.at(i).url.toLocalFile(), stop);
        if (!self || stop->isCancelled() || phase_ != Phase::probing) {
            co_return;
        }
        const QString path = clips_.at(i).url.toLocalFile();
        if (unnamedInputs_.contains(path)) {
            if (const QString refusal = ClipAdmission::refusal(path, result); !refusal.isEmpty()) {
                refusals_.insert(path, refusal);
            }
        }
        ClipEditing::applyProbe(clips_[i], result);
    }
}

void ConvertSession::probed() {
    phase_ = Phase::preparing;
    // Files of other types that hold no moving picture are left out, as a drop on the window leaves them.
    clips_.removeIf([this](const ClipItem& clip) {
        const QString path = clip.url.toLocalFile();
        const auto refusal = refusals_.constFind(path);
        if (refusal == refusals_.cend()) {
            return false;
        }
        CliOutput::printError(
            CliText::tr("%1: skipped: %2.").arg(givenNames_.value(path, path), refusal.value()));
        skippedInput_ = true;
        return true;
    });
    if (clips_.isEmpty()) {
        CliOutput::printError(tr("convert: no clips to convert."));
        end(CliCommands::exitFailed);
        return;
    }
    bool trimsHold = true;
    for (const ClipItem& clip : std::as_const(clips_)) {
        if (!clip.duration && clip.errorMessage) {
            CliOutput::printError(CliOutput::aboutFile(clip.name, *clip.errorMessage));
        }
        if (clip.duration) {
            if (const auto problem = trimProblem(options_, clip.name, *clip.duration,
                                                 ClipEditing::minimumTrimGap(*clip.duration))) {
                CliOutput::printError(*problem);
                trimsHold = false;
            }
        }
    }
    if (!trimsHold) {
        end(CliCommands::exitUsage);
        return;
    }
    applyClipOptions();
    if (!applyWatermark()) {
        end(CliCommands::exitFailed);
        return;
    }
    stageLUTThenRun();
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
        clip.grade = gradeOf(clip.grade);
    }
}

Grade ConvertSession::gradeOf(Grade grade) const {
    grade.exposure = options_.exposure.value_or(grade.exposure);
    grade.contrast = options_.contrast.value_or(grade.contrast);
    grade.saturation = options_.saturation.value_or(grade.saturation);
    grade.temperature = options_.temperature.value_or(grade.temperature);
    return grade;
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
