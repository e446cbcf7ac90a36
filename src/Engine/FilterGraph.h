#pragma once

#include "Engine/ConversionRequest.h"
#include "Engine/EncoderCatalog.h"
#include "Models/Grade.h"
#include "Models/VideoColour.h"
#include "Models/VideoNormalization.h"
#include "Models/WatermarkOverlay.h"

#include <QString>
#include <QStringList>

#include <optional>

// The filter texts of a conversion: the grade's chain, the source's way to progressive SDR, the colour
// tags of the result and the watermark's overlay. Pure functions of their arguments.
namespace filters {

// A path inside a filter argument survives both levels of ffmpeg's unescaping.
QString escapeFilterPath(const QString& path);
// The grade's stages that work on the RGB picture (exposure, LUT, white balance, saturation), in the
// chain's order; empty when none of them changes anything.
QStringList rgbStages(const std::optional<QString>& lutPath, const Grade& grade);
// Whether the grade has a stage that only a cube can stand in for cheaply: exposure, a LUT or a white
// balance (saturation alone costs less than a cube look-up).
bool worthACube(const std::optional<QString>& lutPath, const Grade& grade);
// The YUV matrix swscale is told to write for a source of this colour space (ffprobe's name); empty
// for an untagged or unknown one, which is read and written as BT.601, as the preview shows it.
QString yuvMatrix(const QString& colorSpace);
// The colour space a source is read and written by: its own, or for an untagged one what a player
// guesses from the size (BT.709 for HD, BT.601 below), in the preview, the stills and the export alike.
QString effectiveColorSpace(const QString& colorSpace, int width, int height);
// What brings a source's picture to progressive SDR before the grade: its matrix set where the stream
// leaves it unsaid, fields woven into frames (bwdif, one frame per frame), PQ or HLG tone-mapped to
// BT.709. Empty for an ordinary tagged progressive SDR clip.
QStringList sourceFilters(const QString& colorSpace, const VideoColour& colour, int width, int height,
                          bool toneMap = true);
QString toneMapFilters(const VideoColour& colour, const QString& colorSpace);
// The peak the tone curve maps to white, in units of 100 cd/m².
double toneMapPeak(const VideoColour& colour);

struct GraphOptions {
    // A cube that already holds rgbStages(): it is looked up instead of running them.
    std::optional<QString> bakedCube;
    // The source's colour space (ffprobe's name), so that the picture goes back to YUV by its matrix.
    QString colorSpace;
    // The source's filters of colourPlan(), run before the picture comes into RGB.
    QStringList sourceFilters;
};
QString filterGraph(std::optional<QString> lutPath, const Grade& grade,
                    std::optional<VideoNormalization> normalization, const QString& outputPixelFormat,
                    const GraphOptions& options = {});
// Input 0 is the clip, input 1 the watermark PNG; the result ends in [vout] with outputFormat.
QString watermarkFilterComplex(const QString& grade, const WatermarkOverlay& watermark, int outputWidth,
                               int outputHeight, const QString& outputFormat = QStringLiteral("yuv420p"),
                               const QString& colorSpace = {});

// Whether a conversion keeps the clip's HDR: asked for, HEVC, and a PQ or HLG source.
bool keepsHdr(const ConversionRequest& request);
// How a conversion writes the picture: the filters before the grade, the matrix back to YUV, the
// pixel format (10 bits for a deeper source with HEVC) and the tags that describe the result.
struct ColourPlan {
    QStringList sourceFilters;
    QString colorSpace;
    QString pixelFormat;
    bool tenBit = false;
    QStringList tagArguments;
    QStringList encoderOptions;
    // Joined to the software HEVC encoder's -x265-params: the HDR10 signalling of a kept HDR clip.
    QString x265Params;
};
ColourPlan colourPlan(const ConversionRequest& request, const EncoderChoice& encoder);
// The picture filters of a conversion by its colour plan: the chain for -vf, or with a watermark the graph
// for -filter_complex whose result is [vout]. finalFormat is what the encoder is handed. The export's proof
// runs exactly these.
struct VideoFilters {
    QString text;
    bool complex = false;
};
VideoFilters videoFilters(const ConversionRequest& request, const ColourPlan& colour,
                          const QString& finalFormat);
// The Export card's word on depth for this source and codec; empty for an 8-bit source.
QString depthNote(const VideoColour& colour, VideoCodec codec);
// What a clip's row, the inspector and the command line say of its colours; empty for ordinary video.
QString colourLabel(const VideoColour& colour);

} // namespace filters
