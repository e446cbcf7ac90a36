#pragma once

#include "Engine/CancelToken.h"
#include "Engine/ConversionRequest.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"
#include "Engine/ToolRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// A long clip converted as several pieces side by side, each an ffmpeg of its own over a range of the
// source, then joined by copy. The filter chain of one conversion runs on one thread while the encoder uses
// every core, so one long clip leaves most of a large machine idle; pieces fill it. Each piece is sought to
// its start (ffmpeg decodes from the keyframe before and drops frames up to it) and cut half a frame before
// the next frame it must not hold, so that every frame of the clip is in exactly one piece, at the time the
// whole conversion gives it. The video of each piece is encoded with the clip's settings; the sound, the
// timecode, the tags and the data tracks are taken once from the source by the command that joins the
// pieces into the clip's output.
namespace ClipPieces {

struct Piece {
    // Where its input is sought to, in the source's seconds (as ffmpeg's -ss reads it).
    double start = 0;
    // Where it ends, from start; 0 runs to the end of the file (the last piece of a clip not cut short).
    double end = 0;
    // Its part of the clip's frames, which weighs its progress.
    double share = 0;
    // Where it starts in the clip's own times (from the whole conversion's seek): its frames keep those
    // times, so that a clip of varying frame rate keeps every gap, and the join lays it there.
    double offset = 0;
};

// The shortest piece. Shorter pieces keep their seams invisible too (5 s was measured), but each starts
// bitrate mode's account afresh and x264 pays for its generous start with the rest of the piece: on grainy
// footage the file comes out 5 % over the single encode's size with 20 s pieces, 15 % with 10 s and 37 %
// with 5 s. 10 s still gives a minute's clip six pieces (docs/PERFORMANCE.md).
constexpr double minimumPieceSeconds = 10;
constexpr int maximumPieces = 16;

// Pieces per clip from one budget of cores: each piece keeps as many busy as one graded encode does, and
// the clips converted at once share the cores between them. requested: 1 converts every clip in one
// process, N > 1 asks for N pieces of any clip that holds them, 0 picks from the budget and the length.
int countFor(int requested, double seconds, double fps, int width, int height, int cores, int clipsAtOnce);

// The pieces of a conversion that reads `duration` seconds from `start` (the in point of a trimmed clip,
// else 0) at fps frames a second, as even in frames as the count allows.
QList<Piece> cut(double start, double duration, bool trimmed, double fps, int count);

// The command that converts one piece of the clip of `request` into `output`: the clip's own conversion
// without its sound, timecode and data tracks, over the piece's range, its times starting at zero.
QStringList pieceArguments(const ConversionRequest& request, const EncoderChoice& encoder, const Piece& piece,
                           const QString& output);

// The concat list of the pieces' files (named as from `folder`): each laid at its offset, for its length.
QString listText(const QStringList& paths, const QList<Piece>& pieces, const QString& folder);

// The command that joins the pieces listed in `listPath` (as ffmpeg reads it where it runs) by copy, with
// the source's sound converted once for the whole clip, its tags, timecode and data tracks, into `output`.
QStringList joinArguments(const ConversionRequest& request, const QString& listPath, const QString& output);

// The conversion of request in these pieces, side by side; a software encoder only (a hardware one, which
// may allow few sessions at once, converts the clip whole). The output appears as conversion::convertClip's
// does, once whole, under its name or the one nameIfTaken gives. A stop ends every piece and leaves none; a
// piece that fails fails the clip with its reason.
QCoro::Task<Result<QString>> convert(ToolRunner& runner, EncoderCatalog& encoders, ConversionRequest request,
                                     QList<Piece> pieces, ToolRunner::ProgressHandler onProgress,
                                     CancelTokenPtr cancel);

// A dry run's commands for the same conversion, each handed to `recorder` with the folder it runs in: the
// pieces and their list are written into `folder`. Fails when the list cannot be written.
using Recorder =
    std::function<void(const QString& program, const QStringList& arguments, const QString& workingFolder)>;
Result<void> record(const ConversionRequest& request, const EncoderChoice& encoder,
                    const QList<Piece>& pieces, const QString& folder, const Recorder& recorder);

// Whether this encoder converts in pieces.
inline bool suitsPieces(const EncoderChoice& encoder) {
    return !encoder.hardware;
}

} // namespace ClipPieces
