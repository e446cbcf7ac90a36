/*
 * Builds the text of ffmpeg filter chains from a grade, a source's colour space and a target size.
 * The RGB stages are made first, or replaced by one look-up in a baked cube; contrast, sizing and
 * the output pixel format follow in a fixed order. When a watermark is asked for, that chain
 * becomes the first branch of a larger graph and the change to the final format moves behind the
 * overlay. The code keeps no state: its results depend on the arguments alone, and nothing here
 * runs ffmpeg.
 */
#include "Engine/FilterGraph.h"

#include "Models/WatermarkSettings.h"

#include <algorithm>
#include <cmath>

namespace {

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals); // C locale whatever the process locale
}

// One escaping pass: a character listed in special gets one backslash in front. The reserve covers
// the worst case, where every character is escaped.
QString backslashed(const QString& text, QStringView special) {
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) {
            result += QLatin1Char('\\');
        }
        result += c;
    }
    return result;
}

// Saturation as eq would scale the chroma of BT.601 YUV, done on the RGB picture instead: eq's 8-bit
// chroma path moves neutral chroma from 128 to 127 for any saturation but 1, which turns grey green.
// Each row keeps BT.601 luma and sums to exactly one, so a grey pixel stays the same grey.
QString saturationMixer(double s) {
    const double weights[3] = {0.299, 0.587, 0.114};
    static const char* const channels = "rgb";
    QStringList terms;
    for (int row = 0; row < 3; ++row) {
        double coefficients[3];
        double others = 0;
        for (int column = 0; column < 3; ++column) {
            if (column != row) {
                // Rounded to the six decimals that are printed, so the printed row still sums to
                // one. For s = 2 the red row gets rg = -0.587 and rb = -0.114, which leaves rr =
                // 1.701.
                coefficients[column] = std::round(weights[column] * (1 - s) * 1e6) / 1e6;
                others += coefficients[column];
            }
        }
        coefficients[row] = 1 - others;
        for (int column = 0; column < 3; ++column) {
            // The first letter is the output channel, the second the input it draws on: rg is the
            // share of green in the new red.
            terms << QString(QLatin1Char(channels[row])) + QLatin1Char(channels[column]) + QLatin1Char('=') +
                         fixed(coefficients[column], 6);
        }
    }
    return QStringLiteral("colorchannelmixer=") + terms.join(QLatin1Char(':'));
}

// Starts with a colon so that it can be appended to a scale filter that already has options.
QString matrixOptions(const QString& matrix) {
    return QStringLiteral(":in_color_matrix=%1:out_color_matrix=%1").arg(matrix);
}

int roundHalfAway(double value) {
    return int(std::lround(value));
}

} // namespace

namespace filters {

QString escapeFilterPath(const QString& path) {
    // ffmpeg unescapes twice: the graph parser first, then the filter's option parser. So escape for the
    // option level, then escape that for the graph level. Whitespace is escaped too, or either level trims
    // it from the ends.
    const QString optionLevel = backslashed(path, u"\\': \t\n\r");
    // The backslashes of the first pass are escaped again here. A colon ends up as two backslashes
    // and the colon, a space as three backslashes and the space, a comma, special to the graph
    // alone, as one backslash and the comma.
    return backslashed(optionLevel, u"\\'[],; \t\n\r");
}

QStringList rgbStages(const std::optional<QString>& lutPath, const Grade& grade) {
    QStringList filters;
    if (std::abs(grade.exposure) > Grade::exportThreshold) {
        filters << QStringLiteral("exposure=exposure=") + fixed(grade.exposure, 4);
    }
    if (lutPath && !lutPath->isEmpty()) {
        filters << QStringLiteral("lut3d=file=") + escapeFilterPath(*lutPath) +
                       QStringLiteral(":interp=tetrahedral");
    }
    if (std::abs(grade.temperature) > Grade::temperatureThreshold) {
        const double t = grade.whiteBalanceShift();
        // Red and blue move by opposite amounts in shadows, midtones and highlights alike; green
        // is left alone.
        const QString a = fixed(t, 4);
        const QString b = fixed(-t, 4);
        filters << QStringLiteral("colorbalance=rs=%1:rm=%1:rh=%1:bs=%2:bm=%2:bh=%2").arg(a, b);
    }
    if (std::abs(grade.saturation - 1) > Grade::exportThreshold) {
        filters << saturationMixer(std::clamp(grade.saturation, 0.0, 3.0));
    }
    return filters;
}

// Repeats the conditions of rgbStages() for these three stages, so a changed threshold or a new
// stage has to be carried over to both.
bool worthACube(const std::optional<QString>& lutPath, const Grade& grade) {
    return std::abs(grade.exposure) > Grade::exportThreshold || (lutPath && !lutPath->isEmpty()) ||
           std::abs(grade.temperature) > Grade::temperatureThreshold;
}

QString yuvMatrix(const QString& colorSpace) {
    if (colorSpace == QLatin1String("bt709")) {
        return QStringLiteral("bt709");
    }
    if (colorSpace == QLatin1String("smpte170m") || colorSpace == QLatin1String("bt470bg")) {
        return QStringLiteral("bt601");
    }
    if (colorSpace == QLatin1String("bt2020nc")) {
        return QStringLiteral("bt2020");
    }
    if (colorSpace == QLatin1String("smpte240m") || colorSpace == QLatin1String("fcc")) {
        return colorSpace;
    }
    return {};
}

QString filterGraph(std::optional<QString> lutPath, const Grade& grade,
                    std::optional<VideoNormalization> normalization, const QString& outputPixelFormat,
                    const GraphOptions& options) {
    // The picture comes into RGB by the matrix its frames are tagged with, but RGB frames no longer carry
    // it: every later conversion is told the matrix both ways (left alone, ffmpeg writes BT.601, and turns
    // YUV from one matrix into the other when only the output's is given).
    const QString matrix = yuvMatrix(options.colorSpace);
    // Empty for an unknown matrix, so that appending it below leaves the scale filters without
    // matrix options.
    const QString toYuv = matrix.isEmpty() ? QString() : matrixOptions(matrix);

    QStringList filters = options.sourceFilters;
    filters << QStringLiteral("format=gbrp16le");
    // The cube stands in for all of rgbStages(), so lutPath is not read in this branch. Contrast
    // is not part of it and still runs below.
    if (options.bakedCube && !options.bakedCube->isEmpty()) {
        filters << QStringLiteral("lut3d=file=") + escapeFilterPath(*options.bakedCube) +
                       QStringLiteral(":interp=tetrahedral");
    } else {
        filters << rgbStages(lutPath, grade);
    }
    if (std::abs(grade.contrast - 1) > Grade::exportThreshold) {
        // eq works on YUV, so the picture leaves RGB here. This explicit scale carries the matrix
        // for that step; mid(1) drops the colon that would otherwise follow "scale=".
        if (!matrix.isEmpty()) {
            filters << QStringLiteral("scale=") + toYuv.mid(1);
        }
        filters << QStringLiteral("eq=contrast=") + fixed(grade.contrast, 4);
    }
    if (normalization) {
        const QString w = QString::number(normalization->width);
        const QString h = QString::number(normalization->height);
        // Fits the picture inside the target without distortion, then centres it on bars: 640x480
        // into 1920x1080 is scaled to 1440x1080 and padded by 240 on each side.
        filters << QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(w, h) + toYuv
                << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2").arg(w, h) << QStringLiteral("setsar=1")
                << QStringLiteral("fps=") + fixed(std::clamp(normalization->fps, 1.0, 120.0), 3);
    } else {
        // Rounds each side down to an even number, as formats with halved chroma such as yuv420p
        // need: 1921x1081 becomes 1920x1080.
        filters << QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2") + toYuv;
    }
    filters << QStringLiteral("format=") + outputPixelFormat;
    return filters.join(QLatin1Char(','));
}

VideoFilters videoFilters(const ConversionRequest& request, const ColourPlan& colour,
                          const QString& finalFormat) {
    // With a watermark the chain ends in 16-bit RGB, so the overlay is blended before the picture
    // is reduced to finalFormat.
    const QString chain =
        filterGraph(request.lutPath, request.grade, request.normalization,
                    request.watermark ? QStringLiteral("gbrp16le") : finalFormat,
                    GraphOptions{request.bakedCube, colour.colorSpace, colour.sourceFilters});
    if (!request.watermark) {
        return {chain, false};
    }
    const int outW = request.normalization ? request.normalization->width : request.width;
    const int outH = request.normalization ? request.normalization->height : request.height;
    return {watermarkFilterComplex(chain, *request.watermark, outW, outH, finalFormat, colour.colorSpace),
            true};
}

QString watermarkFilterComplex(const QString& grade, const WatermarkOverlay& watermark, int outputWidth,
                               int outputHeight, const QString& outputFormat, const QString& colorSpace) {
    const int frameW = outputWidth;
    const int frameH = outputHeight;
    // Sizes below 2 count as 1, which keeps the division away from zero; the floor on the image's
    // aspect does the same for the height below.
    const double videoAspect = double(frameW < 2 ? 1 : frameW) / double(frameH < 2 ? 1 : frameH);
    const double imageAspect = watermark.imageAspect > 0.001 ? watermark.imageAspect : 0.001;

    WatermarkSettings settings;
    settings.x = watermark.x;
    settings.y = watermark.y;
    settings.widthFraction = watermark.widthFraction;
    settings.opacity = watermark.opacity;
    const WatermarkSettings clamped = settings.clamped(imageAspect, videoAspect);

    const int w = std::max(roundHalfAway(clamped.widthFraction * frameW), 2);
    const int h = std::max(roundHalfAway(w / imageAspect), 2);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. In a
    // frame 1920 wide, a clamped width fraction of 0.2 gives w = 384, so an x of 0.9 (1728 pixels)
    // is pulled back to 1536 and the image stays inside.
    const int x = std::clamp(roundHalfAway(clamped.x * frameW), 0, std::max(frameW - w, 0));
    const int y = std::clamp(roundHalfAway(clamped.y * frameH), 0, std::max(frameH - h, 0));

    const QString matrix = yuvMatrix(colorSpace);
    // Only the output matrix is named, since the picture arrives as RGB. The trailing comma lets
    // it be spliced in before the final format filter.
    const QString toYuv =
        matrix.isEmpty() ? QString() : QStringLiteral("scale=out_color_matrix=") + matrix + u',';

    // Gives the image an alpha channel even if the file has none, since the opacity below is
    // applied by scaling alpha.
    QStringList chain{QStringLiteral("format=rgba")};
    if (clamped.opacity < 0.999) {
        chain << QStringLiteral("colorchannelmixer=aa=") + fixed(clamped.opacity, 4);
    }
    // The height of -1 lets ffmpeg keep the image's own proportions; the h computed above only
    // limits y.
    chain << QStringLiteral("scale=%1:-1:flags=lanczos").arg(w);

    return QStringLiteral("[0:v]") + grade + QStringLiteral("[v];[1:v]") + chain.join(QLatin1Char(',')) +
           QStringLiteral("[wm];[v][wm]overlay=%1:%2:format=auto,").arg(x).arg(y) + toYuv +
           QStringLiteral("format=") + outputFormat + QStringLiteral("[vout]");
}

} // namespace filters
