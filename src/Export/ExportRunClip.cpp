#include "Export/ExportRun.h"

#include "Engine/Conversion.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/FFmpegService.h"
#include "Engine/GradeBaker.h"
#include "Engine/ToolRunner.h"
#include "Export/ClipPieces.h"
#include "Export/ExportFiles.h"
#include "Export/ExportJobs.h"
#include "Models/NumberText.h"
#include "Models/Timecode.h"
#include "Models/VideoNormalization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

// One clip of a run: its conversion request, its bake, and the check that it came out whole.

using namespace ExportFiles;

namespace {

// How far short of the asked length an output may fall and still count as whole: encoders end a frame or
// two early or late, and audio and video rarely end together.
constexpr double maxShortfallSecs = 0.5;
constexpr double maxShortfallShare = 0.02;
// Frames a conversion may lose and still count as whole: a cut at a trim point can fall either side of a
// frame.
constexpr qint64 maxMissingFrames = 2;

} // namespace

QList<AudioTrack> ExportRun::joinedAudioTracks(const QList<ClipItem>& clips) {
    // As many tracks as the clip with the most, each as the first clip that has it lays it out: no track
    // of any clip is lost, and clips without it get silence there.
    QList<AudioTrack> tracks;
    for (const ClipItem& clip : clips) {
        const qsizetype count = clip.hasAudio ? std::max<qsizetype>(clip.audioTracks.size(), 1) : 0;
        for (qsizetype i = tracks.size(); i < count; ++i) {
            if (i < clip.audioTracks.size()) {
                tracks << clip.audioTracks.at(i);
            } else {
                AudioTrack stereo;
                stereo.channels = 2;
                tracks << stereo;
            }
        }
    }
    return tracks;
}

QString ExportRun::joinedAudioNote(const QList<ClipItem>& clips) {
    const QList<AudioTrack> tracks = joinedAudioTracks(clips);
    if (tracks.isEmpty()) {
        return {};
    }
    QStringList layouts;
    for (const AudioTrack& track : tracks) {
        layouts << (track.channelLayout.isEmpty() ? tr("%1 channels").arg(track.channels)
                                                  : track.channelLayout);
    }
    const bool alike = std::all_of(clips.cbegin(), clips.cend(), [&](const ClipItem& clip) {
        if (clip.audioTracks.size() != tracks.size()) {
            return false;
        }
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (clip.audioTracks.at(i).channels != tracks.at(i).channels) {
                return false;
            }
        }
        return true;
    });
    const QString list = layouts.join(QStringLiteral(", "));
    QString note =
        tracks.size() == 1
            ? tr("The joined video has 1 audio track (%1), laid out as in the first clip").arg(list)
            : tr("The joined video has %1 audio tracks (%2), each laid out as in the first clip that "
                 "has it")
                  .arg(tracks.size())
                  .arg(list);
    return note + (alike
                       ? QStringLiteral(".")
                       : tr("; clips laid out otherwise are converted to it, and a clip lacking a track gets "
                            "silence in it."));
}

QString ExportRun::endedEarlyNotice(double made, double asked) {
    const double shortfall = asked - made;
    if (!(shortfall > maxShortfallSecs && shortfall > maxShortfallShare * asked)) {
        return {};
    }
    return tr("ended early: %1 s of %2 s could be read")
        .arg(NumberText::decimal(made, 1), NumberText::decimal(asked, 1));
}

QString ExportRun::missingFramesNotice(qint64 made, qint64 expected) {
    const qint64 missing = expected - made;
    if (!(missing > maxMissingFrames && double(missing) > maxShortfallShare * double(expected))) {
        return {};
    }
    return tr("damaged: %1 of %2 frames could be read").arg(QString::number(made), QString::number(expected));
}

QCoro::Task<ExportRun::ClipResult> ExportRun::convert(int index, QPointer<ExportRun> self) {
    const ClipItem& clip = plan_.clips.at(index);
    const QUuid id = clip.id;
    const bool combine = plan_.combines();
    const QString output = outputs_.at(index);

    ConversionRequest request;
    request.input = clip.url.toLocalFile();
    request.output = output;
    request.lutPath = plan_.lutPath;
    request.grade = clip.grade;
    request.settings = plan_.settings;
    request.duration = playedLength(clip);
    request.startTime = clip.effectiveInPoint();
    request.trim = clip.isTrimmed();
    request.width = clip.width.value_or(width_);
    request.height = clip.height.value_or(height_);
    request.hasAudio = clip.hasAudio;
    request.audioTracks = clip.audioTracks;
    request.dataTracks = clip.carriedDataTracks;
    if (!clip.timecode.isEmpty() && clip.fps) {
        request.timecode = Timecode::advanced(clip.timecode, request.startTime, *clip.fps);
    }
    request.colorSpace = clip.colorSpace;
    request.colour = clip.colour;
    if (combine) {
        const bool anyAudio = std::any_of(plan_.clips.cbegin(), plan_.clips.cend(),
                                          [](const ClipItem& c) { return c.hasAudio; });
        const double fps = std::clamp(plan_.clips.first().fps.value_or(24.0), 1.0, 120.0);
        request.normalization = VideoNormalization{
            width_, height_, fps, !plan_.settings.removeAudio && anyAudio, joinedAudioTracks(plan_.clips)};
    }
    request.watermark = plan_.watermark;
    const double fps = clip.fps.value_or(24.0);
    // The cores are shared by the clips at once and the pieces of each; a dry run counts as the real one.
    const int cores = ExportJobs::availableCores();
    const int clipsAtOnce =
        std::min<int>(ExportJobs::jobsFor(plan_.jobs, plan_.clips, cores), int(plan_.clips.size()));
    const double frameRate = request.normalization ? request.normalization->fps : fps;
    const QList<ClipPieces::Piece> pieces =
        ClipPieces::cut(request.startTime, request.duration, request.trim, frameRate,
                        ClipPieces::countFor(plan_.pieces, request.duration, frameRate, request.width,
                                             request.height, cores, clipsAtOnce));

    const ClipOutcome success = combine ? ClipOutcome::partReady : ClipOutcome::converted;
    FFmpegService& service = ffmpeg_;
    if (plan_.recorder) {
        const EncoderChoice encoder = co_await service.encoderFor(request.settings.codec);
        if (!self) {
            co_return ClipResult{ClipOutcome::stopped, {}, {}};
        }
        request.bakedCube =
            baker_->recordFor(request, fps, [this](const QString& program, const QStringList& arguments) {
                plan_.recorder(program, arguments, QString());
            });
        const QString piecesFolder =
            QDir(plan_.workspace)
                .filePath(QStringLiteral("pieces-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const Result<void> recorded =
            ClipPieces::record(request, encoder, pieces, piecesFolder, plan_.recorder);
        if (!recorded.ok()) {
            co_return ClipResult{ClipOutcome::failed, {}, recorded.error().message()};
        }
        co_return ClipResult{success, output, {}};
    }

    // A file that takes the chosen name while ffmpeg writes keeps it; ours moves on to the next free one.
    request.nameIfTaken = [self, clip](const QString& taken) -> QString {
        if (!self) {
            return {};
        }
        self->claimed_.insert(taken);
        return clipOutputPath(clip, self->plan_.folder, self->claimed_);
    };
    const auto onProgress = [self, index](double fraction) {
        if (self) {
            self->fractions_[index] = std::clamp(fraction, 0.0, 1.0);
            self->estimate_.setProgress(index, fraction, self->now());
            emit self->clipProgress(index, fraction, self->runFraction());
        }
    };
    // The bake answers to the run's token: other clips may be waiting for the same cube.
    request.bakedCube = co_await baker_->cubeFor(request, fps, token_);
    if (!self) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    if (token_->isCancelled() || (combine && failed_)) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    if (dropped_.contains(id)) {
        co_return ClipResult{ClipOutcome::dropped, {}, {}};
    }
    // The check that the file is whole probes it; its length and frames come from that probe.
    const auto written = std::make_shared<std::optional<MediaInfo>>();
    request.onWritten = [written](const MediaInfo& info) { *written = info; };
    const CancelTokenPtr clipToken = makeCancelToken();
    running_.insert(id, clipToken);
    const CancelHandlerScope stopWithRun(token_, [clipToken] { clipToken->cancel(); });
    const Result<QString> result = co_await ClipPieces::convert(service.runner(), service.encoders(), request,
                                                                pieces, onProgress, clipToken);
    if (!self) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    running_.remove(id);

    if (dropped_.contains(id)) {
        // Whatever it made is not wanted any more; a stop of the whole run still ends it.
        if (result.ok()) {
            QFile::remove(result.value());
        }
        co_return ClipResult{token_->isCancelled() ? ClipOutcome::stopped : ClipOutcome::dropped, {}, {}};
    }
    if (result.ok()) {
        claimed_.insert(result.value());
        keepSourceDate(clip.url.toLocalFile(), result.value());
        // A damaged source whose index survives converts "successfully" into a shorter file.
        // The parts of a join are made at the join's rate, which fills gaps with repeated frames: only their
        // length tells.
        const QString notice = written->has_value()
                                   ? shortfallNotice(**written, combine ? nullptr : &clip, request.duration)
                                   : QString();
        co_return ClipResult{success, result.value(), {}, notice};
    }
    if (result.error().isCancelled() || token_->isCancelled() || clipToken->isCancelled()) {
        co_return ClipResult{ClipOutcome::stopped, {}, {}};
    }
    co_return ClipResult{ClipOutcome::failed, {}, result.error().message()};
}

QString ExportRun::shortfallNotice(const MediaInfo& made, const ClipItem* source, double asked) {
    if (asked <= 0 || !made.duration) {
        return {}; // nothing known to compare with
    }
    if (const QString early = endedEarlyNotice(*made.duration, asked); !early.isEmpty()) {
        return early;
    }
    // A source damaged in the middle keeps its length (the frames around the damage keep their times) but
    // loses the frames that could not be decoded: its own index, as probed before the run, says how many
    // there were.
    if (!source || !made.frameCount || !source->frameCount || !(source->duration.value_or(0) > 0)) {
        return {};
    }
    const double share = std::min(asked / *source->duration, 1.0);
    const auto expected = qint64(std::llround(double(*source->frameCount) * share));
    return missingFramesNotice(*made.frameCount, expected);
}
