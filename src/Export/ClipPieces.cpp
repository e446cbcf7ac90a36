#include "Export/ClipPieces.h"

#include "Engine/Concat.h"
#include "Engine/Conversion.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/ToolFailure.h"
#include "Engine/WorkingFile.h"
#include "Export/ExportJobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace ClipPieces {

namespace {

// A piece should hold a few frames at least, whatever is asked.
constexpr qint64 minimumPieceFrames = 2;
// The join is a copy: a small part of the clip's time.
constexpr double joinShare = 0.03;

// As the conversion's command line prints its times: -ss and -t are read to the millisecond.
double millis(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

QString fixed3(double value) {
    return QString::number(value, 'f', 3);
}

bool mentionsAudioTrouble(const FFmpegError& error) {
    const QString text = error.message().toLower();
    return text.contains(QLatin1String("audio")) || text.contains(QLatin1String("codec")) ||
           text.contains(QLatin1String("incompatible"));
}

// The chain's first steps for a piece: its end, then its times moved from its seek back to the clip's own.
// Counted from its first frame instead, a piece would lose the gap before that frame: in a clip of varying
// rate, every frame after it would move; and the times the chain's frame rate is made from would change.
QString pieceHead(const Piece& piece) {
    QString head;
    if (piece.end > 0) {
        head = QStringLiteral("trim=end=") + fixed3(piece.end) + u',';
    }
    // Rounded to a tick as ffmpeg rounds the seek it takes off, so that a frame lands on its very tick: a
    // tick off decides which frame a frame rate's conversion keeps where it falls half-way.
    return head + QStringLiteral("setpts=PTS+round(") + fixed3(piece.offset) + QStringLiteral("/TB),");
}

// A piece whose first frame is not at zero starts with an edit that MP4 writes in its movie's time scale: at
// the usual 1000 a second it would move the piece's frames by up to half a millisecond, where 90000 holds
// the frame times of any common rate to within what its own track can tell.
constexpr int pieceMovieTimescale = 90000;

QCoro::Task<Result<QString>> runPiece(QPointer<ToolRunner> runner, QStringList arguments,
                                      ToolRunner::LineHandler onLine, CancelTokenPtr pieces) {
    if (!runner) {
        co_return FFmpegError::cancelled();
    }
    const QString ffmpeg = ToolRunner::binaryURL(QStringLiteral("ffmpeg"));
    Result<QString> result = co_await runner->run(ffmpeg, std::move(arguments), std::move(onLine), pieces);
    // The other pieces are of no use once one has failed.
    if (!result.ok() && !result.error().isCancelled()) {
        pieces->cancel();
    }
    co_return result;
}

// Every file of a conversion in pieces, working files beside the output: hidden, locked while it runs (so
// another run does not take them for abandoned), and gone however it ends.
struct PieceFiles {
    std::vector<std::unique_ptr<WorkingFile>> pieces;
    std::unique_ptr<WorkingFile> list;
    std::unique_ptr<WorkingFile> joined;

    PieceFiles(ToolRunner& runner, const QString& output, qsizetype count) {
        const QFileInfo info(output);
        for (qsizetype i = 0; i < count; ++i) {
            pieces.push_back(runner.claimWorkingFile(output));
        }
        list = runner.claimWorkingFile(info.dir().filePath(info.completeBaseName() + QStringLiteral(".txt")));
        joined = runner.claimWorkingFile(output);
    }
    QStringList piecePaths() const {
        QStringList paths;
        for (const auto& piece : pieces) {
            paths << piece->path();
        }
        return paths;
    }
};

} // namespace

int countFor(int requested, double seconds, double fps, int width, int height, int cores, int clipsAtOnce) {
    if (requested == 1 || !(seconds > 0)) {
        return 1;
    }
    const qint64 frames = std::llround(seconds * std::max(fps, 1.0));
    const int byFrames = int(std::clamp<qint64>(frames / minimumPieceFrames, 1, maximumPieces));
    if (requested > 1) {
        return std::min(requested, byFrames);
    }
    const int lanes = int(std::floor(double(std::max(cores, 1)) / ExportJobs::coresPerClip(width, height)));
    const int budget = lanes / std::max(clipsAtOnce, 1);
    const int byLength = int(std::floor(seconds / minimumPieceSeconds));
    return std::clamp(std::min({budget, byLength, byFrames}), 1, maximumPieces);
}

QList<Piece> cut(double start, double duration, bool trimmed, double fps, int count) {
    fps = fps > 0 ? fps : 24.0;
    // What the whole clip's conversion holds: the frames from the first at or after its seek, up to its
    // length (a frame exactly at the length is left out, as ffmpeg's -t does), or to the end of the file.
    const double seek = trimmed && start > 0.001 ? millis(start) : 0.0;
    const bool bounded = trimmed && duration > 0;
    const auto first = qint64(std::ceil(seek * fps - 1e-6));
    const qint64 frames = std::max<qint64>(
        bounded ? qint64(std::ceil(millis(duration) * fps - 1e-6)) : std::llround(duration * fps), 1);
    count = int(std::clamp<qint64>(count, 1, frames));

    // Piece j holds frames [n(j), n(j + 1)); each cut lies half a frame before its first frame, where
    // neither piece can take a frame the other holds.
    const auto n = [&](int j) { return qint64(std::llround(double(j) * double(frames) / double(count))); };
    const auto cutBefore = [&](qint64 frame) { return millis((double(first + frame) - 0.5) / fps); };
    QList<Piece> pieces;
    for (int j = 0; j < count; ++j) {
        Piece piece;
        piece.start = j == 0 ? seek : cutBefore(n(j));
        const bool last = j == count - 1;
        if (!last) {
            piece.end = millis(cutBefore(n(j + 1)) - piece.start);
        } else if (bounded) {
            piece.end = millis(cutBefore(frames) - piece.start);
        }
        piece.share = double(n(j + 1) - n(j)) / double(frames);
        piece.offset = millis(piece.start - seek);
        pieces << piece;
    }
    return pieces;
}

QStringList pieceArguments(const ConversionRequest& request, const EncoderChoice& encoder, const Piece& piece,
                           const QString& output) {
    ConversionRequest part = request;
    part.output = output;
    part.trim = true;
    part.startTime = piece.start;
    part.duration = 0; // the chain's trim ends it
    part.settings.removeAudio = true;
    part.hasAudio = false;
    part.audioTracks.clear();
    part.dataTracks.clear();
    part.timecode.clear();
    QStringList args = conversion::conversionArguments(part, encoder);
    const QString head = pieceHead(piece);
    if (const qsizetype vf = args.indexOf(QStringLiteral("-vf")); vf >= 0 && vf + 1 < args.size()) {
        args[vf + 1].prepend(head);
    } else if (const qsizetype fc = args.indexOf(QStringLiteral("-filter_complex"));
               fc >= 0 && fc + 1 < args.size() && args.at(fc + 1).startsWith(QLatin1String("[0:v]"))) {
        args[fc + 1].insert(5, head);
    }
    if (const qsizetype flags = args.lastIndexOf(QStringLiteral("-movflags")); flags >= 0) {
        QStringList more{QStringLiteral("-movie_timescale"), QString::number(pieceMovieTimescale)};
        // A join's part has its one rate from the chain; at that constant rate ffmpeg would also fill the
        // time before a later piece's first frame with copies of it.
        if (request.normalization) {
            more << QStringLiteral("-fps_mode") << QStringLiteral("vfr");
        }
        for (qsizetype i = more.size() - 1; i >= 0; --i) {
            args.insert(flags, more.at(i));
        }
    }
    return args;
}

QString listText(const QStringList& paths, const QList<Piece>& pieces, const QString& folder) {
    QString text;
    for (qsizetype i = 0; i < paths.size() && i < pieces.size(); ++i) {
        // The in point is the piece's own first time, which the demuxer would otherwise take from the file
        // and subtract; the length, from cut to cut, is where the next piece starts.
        text += concat::concatListText({paths.at(i)}, folder) + QStringLiteral("inpoint ") +
                fixed3(pieces.at(i).offset) + u'\n';
        if (i + 1 < pieces.size()) {
            text +=
                QStringLiteral("duration ") + fixed3(pieces.at(i + 1).offset - pieces.at(i).offset) + u'\n';
        }
    }
    return text;
}

QStringList joinArguments(const ConversionRequest& request, const QString& listPath, const QString& output) {
    QStringList args = ffmpegWritingPrefix();
    // The source comes first, read for its sound, tags and data alone, from where the pieces start.
    if (request.trim && request.startTime > 0.001) {
        args << QStringLiteral("-ss") << fixed3(request.startTime);
    }
    args << QStringLiteral("-i") << ffmpegoutput::toolPath(request.input);
    const conversion::AudioArguments audio = conversion::audioArguments(request, 1);
    args << audio.inputs;
    const qsizetype listInput = 1 + audio.inputs.count(QStringLiteral("-i"));
    args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
         << QStringLiteral("-i") << listPath;
    args << QStringLiteral("-map_metadata") << QStringLiteral("0");
    args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(listInput) << QStringLiteral("-c:v")
         << QStringLiteral("copy");
    if (request.settings.codec == VideoCodec::hevc) {
        args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    }
    args << conversion::outputArguments(request, audio, output);
    return args;
}

QCoro::Task<Result<QString>> convert(ToolRunner& runner, EncoderCatalog& encoders, ConversionRequest request,
                                     QList<Piece> pieces, ToolRunner::ProgressHandler onProgress,
                                     CancelTokenPtr cancel) {
    const QPointer<ToolRunner> self(&runner);
    const EncoderChoice encoder = co_await conversion::encoderFor(runner, encoders, request.settings.codec);
    if (!self) {
        co_return FFmpegError::cancelled();
    }
    if (pieces.size() < 2 || !suitsPieces(encoder)) {
        Result<QString> whole = co_await conversion::convertClip(runner, encoders, std::move(request),
                                                                 std::move(onProgress), cancel);
        co_return whole;
    }

    const QString finalOutput = ffmpegoutput::toolPath(request.output);
    const QString folder = QFileInfo(finalOutput).absolutePath();
    const PieceFiles files(runner, finalOutput, pieces.size());
    {
        QFile list(files.list->path());
        const QByteArray text = listText(files.piecePaths(), pieces, folder).toUtf8();
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(text) != text.size()) {
            co_return FFmpegError::conversionFailed(ToolFailure::notSaved(request.input, finalOutput));
        }
    }

    // Progress: the pieces' fractions weighed by their frames, then the join.
    const auto fractions = std::make_shared<std::vector<double>>(pieces.size(), 0.0);
    const auto report = [onProgress, fractions, pieces](double joinFraction) {
        if (!onProgress) {
            return;
        }
        double sum = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            sum += pieces.at(i).share * fractions->at(size_t(i));
        }
        onProgress(sum * (1 - joinShare) + joinFraction * joinShare);
    };
    const CancelTokenPtr piecesToken = makeCancelToken();
    const CancelHandlerScope stopWithClip(cancel, [piecesToken] { piecesToken->cancel(); });
    std::vector<QCoro::Task<Result<QString>>> runs;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces.at(i);
        const double seconds = piece.end > 0
                                   ? piece.end
                                   : std::max(request.duration - (piece.start - pieces.first().start), 0.001);
        const ToolRunner::LineHandler onLine = [fractions, report, i, seconds](const QString& line) {
            if (const auto fraction = conversion::progressFraction(line, seconds)) {
                (*fractions)[size_t(i)] = *fraction;
                report(0);
            }
        };
        QStringList arguments = pieceArguments(request, encoder, piece, files.pieces.at(size_t(i))->path());
        runs.push_back(runPiece(self, std::move(arguments), onLine, piecesToken));
    }
    // Every piece is awaited, so that none is still writing when its file goes.
    std::vector<std::optional<Result<QString>>> results;
    for (QCoro::Task<Result<QString>>& run : runs) {
        results.push_back(co_await std::move(run));
    }
    if (!self || (cancel && cancel->isCancelled())) {
        co_return FFmpegError::cancelled();
    }
    for (size_t i = 0; i < results.size(); ++i) {
        const Result<QString>& result = *results.at(i);
        if (!result.ok() && !result.error().isCancelled()) {
            co_return ToolFailure::explained(
                ffmpegoutput::namingOutput(result.error(), files.pieces.at(i)->path(), finalOutput),
                QStringLiteral("ffmpeg"), request.input, finalOutput);
        }
    }
    if (piecesToken->isCancelled()) {
        co_return FFmpegError::cancelled();
    }

    const QString listPath = QStringLiteral("./") + QFileInfo(files.list->path()).fileName();
    const ToolRunner::LineHandler onJoinLine = [report, duration = request.duration](const QString& line) {
        if (const auto fraction = conversion::progressFraction(line, duration)) {
            report(*fraction);
        }
    };
    const QString ffmpegPath = ToolRunner::binaryURL(QStringLiteral("ffmpeg"));
    QStringList joinArgs = joinArguments(request, listPath, files.joined->path());
    Result<QString> joined = co_await runner.run(ffmpegPath, joinArgs, onJoinLine, cancel, folder);
    if (!self) {
        co_return FFmpegError::cancelled();
    }
    const EncodeSettings& settings = request.settings;
    // A copied track the MP4 will not take is converted instead, as a whole clip's conversion does.
    if (!joined.ok() && !joined.error().isCancelled() && request.hasAudio && settings.copyAudio &&
        !settings.removeAudio && !request.trim && !request.normalization &&
        mentionsAudioTrouble(joined.error())) {
        ConversionRequest withAac = request;
        withAac.settings.copyAudio = false;
        joinArgs = joinArguments(withAac, listPath, files.joined->path());
        joined = co_await runner.run(ffmpegPath, joinArgs, onJoinLine, cancel, folder);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }
    if (!joined.ok()) {
        if (joined.error().isCancelled()) {
            co_return joined.error();
        }
        co_return ToolFailure::explained(
            ffmpegoutput::namingOutput(joined.error(), files.joined->path(), finalOutput),
            QStringLiteral("ffmpeg"), request.input, finalOutput);
    }
    co_return co_await ffmpegoutput::checkAndPublish(runner, files.joined->path(), request.input, finalOutput,
                                                     cancel, request.nameIfTaken, request.onWritten);
}

Result<void> record(const ConversionRequest& request, const EncoderChoice& encoder,
                    const QList<Piece>& pieces, const QString& folder, const Recorder& recorder) {
    const QString ffmpeg = ToolRunner::binaryURL(QStringLiteral("ffmpeg"));
    if (pieces.size() < 2 || !suitsPieces(encoder)) {
        recorder(ffmpeg, conversion::conversionArguments(request, encoder), QString());
        return {};
    }
    QDir().mkpath(folder);
    QStringList paths;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        paths << QDir(folder).filePath(QString::asprintf("piece-%03d.mp4", int(i)));
        recorder(ffmpeg, pieceArguments(request, encoder, pieces.at(i), paths.last()), QString());
    }
    const QString listName = QStringLiteral("pieces.txt");
    QFile list(QDir(folder).filePath(listName));
    const QByteArray text = listText(paths, pieces, folder).toUtf8();
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(text) != text.size()) {
        return FFmpegError::conversionFailed(
            QCoreApplication::translate("ExportRun", "Could not write %1: %2")
                .arg(list.fileName(), list.errorString()));
    }
    recorder(ffmpeg, joinArguments(request, QStringLiteral("./") + listName, request.output), folder);
    return {};
}

} // namespace ClipPieces
