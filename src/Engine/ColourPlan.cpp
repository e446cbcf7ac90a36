#include "Engine/FilterGraph.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("filters", text);
}

// In display order: "tb" is coded top first but shown bottom first.
bool bottomFirst(const QString& fieldOrder) {
    return fieldOrder == QLatin1String("bb") || fieldOrder == QLatin1String("tb");
}

QString primariesBySize(int width, int height) {
    if (width >= 1280 || height > 576) {
        return QStringLiteral("bt709");
    }
    return height == 576 ? QStringLiteral("bt470bg") : QStringLiteral("smpte170m");
}

} // namespace

namespace filters {

QString effectiveColorSpace(const QString& colorSpace, int width, int height) {
    return yuvMatrix(colorSpace).isEmpty() ? VideoColour::sizedColorSpace(width, height) : colorSpace;
}

double toneMapPeak(const VideoColour& colour) {
    // The brightest the clip says it holds, in cd/m²: MaxCLL, else the mastering display's peak, else the
    // 1000 cd/m² most HDR is mastered for. Named on the command line, the curve is the same for every frame
    // whether or not the frame carries the metadata itself.
    double nits = colour.contentLight.section(QLatin1Char(','), 0, 0).toDouble();
    if (nits <= 0) {
        static const QRegularExpression luminance(QStringLiteral("L\\((\\d+),"));
        nits = luminance.match(colour.masteringDisplay).captured(1).toDouble() / 10000;
    }
    return std::clamp(nits > 0 ? nits : 1000.0, 100.0, 10000.0) / 100;
}

QString toneMapFilters(const VideoColour& colour, const QString& colorSpace) {
    // Into linear light with 100 cd/m² as 1.0, then mobius: linear below 0.3 (a mid-grey card keeps its
    // level, as in an SDR twin of the shot) and rolled off smoothly above, where hable and reinhard darken
    // the whole picture. desat=0 keeps the bright colours' hue.
    const QString matrix = colorSpace.isEmpty() ? QStringLiteral("bt2020nc") : colorSpace;
    const QString primaries = colour.primaries.isEmpty() ? QStringLiteral("bt2020") : colour.primaries;
    const QString range = colour.isFullRange() ? QStringLiteral("full") : QStringLiteral("limited");
    return QStringLiteral(
               "zscale=tin=%1:min=%2:pin=%3:rin=%4:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
               "tonemap=tonemap=mobius:desat=0:peak=%5,zscale=t=bt709:m=bt709:r=limited,format=gbrp16le")
        .arg(colour.transfer, matrix, primaries, range, QString::number(toneMapPeak(colour), 'f', 2));
}

bool keepsHdr(const ConversionRequest& request) {
    return request.settings.keepHdr && request.settings.codec == VideoCodec::hevc && request.colour.isHdr();
}

QStringList sourceFilters(const QString& colorSpace, const VideoColour& colour, int width, int height,
                          bool toneMap) {
    QStringList filters;
    const bool guessed = yuvMatrix(colorSpace).isEmpty() && !colour.isHdr();
    if (guessed) {
        // Untagged: read by the matrix a player guesses from the size, in every conversion after this one.
        filters << QStringLiteral("setparams=colorspace=") + VideoColour::sizedColorSpace(width, height);
    }
    if (colour.isInterlaced()) {
        // One frame per frame, both fields woven into it; the output is progressive.
        filters << QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all")
                       .arg(bottomFirst(colour.fieldOrder) ? QStringLiteral("bff") : QStringLiteral("tff"))
                << QStringLiteral("setfield=prog");
    }
    if (guessed) {
        // The conversion that reads it is asked for here, after it: left to itself, ffmpeg 5.1 converts a
        // sought input (-ss) ahead of setparams and reads the picture as BT.601.
        filters << QStringLiteral("scale");
    }
    if (colour.isHdr() && toneMap) {
        filters << toneMapFilters(colour, colorSpace);
    }
    return filters;
}

ColourPlan colourPlan(const ConversionRequest& request, const EncoderChoice& encoder) {
    ColourPlan plan;
    const VideoColour& colour = request.colour;
    // A kept HDR clip is graded on its PQ or HLG coded BT.2020 RGB, as it is written back.
    const bool keepHdr = keepsHdr(request);
    const bool toneMapped = colour.isHdr() && !keepHdr;
    plan.sourceFilters = sourceFilters(request.colorSpace, colour, request.width, request.height, !keepHdr);
    plan.tenBit = (colour.isDeep() || keepHdr) && request.settings.codec == VideoCodec::hevc;
    if (toneMapped) {
        plan.colorSpace = QStringLiteral("bt709");
    } else {
        plan.colorSpace = effectiveColorSpace(request.colorSpace, request.width, request.height);
    }
    const bool nvenc = encoder.encoderName.endsWith(QLatin1String("_nvenc"));
    if (!plan.tenBit) {
        plan.pixelFormat = QStringLiteral("yuv420p");
    } else if (encoder.vaapi || nvenc) {
        plan.pixelFormat = QStringLiteral("p010le");
    } else {
        plan.pixelFormat = QStringLiteral("yuv420p10le");
    }

    // The tags say what the pixels now are: BT.709 SDR after tone mapping, else the source's own, with
    // what it leaves unsaid as a player would guess it. The matrix is always named (RGB frames no longer
    // carry it); primaries and transfer only where they are not the source's, which the frames carry to
    // the encoder; the range where the source's was full, as the chain writes limited range.
    plan.tagArguments = {QStringLiteral("-colorspace"), plan.colorSpace};
    QString primaries = colour.primaries;
    QString transfer = colour.transfer;
    if (toneMapped) {
        primaries = QStringLiteral("bt709");
        transfer = QStringLiteral("bt709");
    }
    if (primaries.isEmpty()) {
        primaries = primariesBySize(request.width, request.height);
    }
    if (transfer.isEmpty()) {
        transfer =
            plan.colorSpace == QLatin1String("bt709") ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
    }
    if (primaries != colour.primaries) {
        plan.tagArguments << QStringLiteral("-color_primaries") << primaries;
    }
    if (transfer != colour.transfer) {
        plan.tagArguments << QStringLiteral("-color_trc") << transfer;
    }
    if (colour.isFullRange()) {
        plan.tagArguments << QStringLiteral("-color_range") << QStringLiteral("tv");
    }
    if (keepHdr && !encoder.hardware) {
        QStringList params{QStringLiteral("hdr10=1"), QStringLiteral("repeat-headers=1")};
        if (!colour.masteringDisplay.isEmpty()) {
            params << QStringLiteral("master-display=") + colour.masteringDisplay;
        }
        if (!colour.contentLight.isEmpty()) {
            params << QStringLiteral("max-cll=") + colour.contentLight;
        }
        plan.x265Params = params.join(QLatin1Char(':'));
    }
    if (plan.tenBit && (encoder.vaapi || nvenc)) {
        plan.encoderOptions = {QStringLiteral("-profile:v"), QStringLiteral("main10")};
    }
    return plan;
}

QString depthNote(const VideoColour& colour, VideoCodec codec) {
    if (!colour.isDeep()) {
        return {};
    }
    return codec == VideoCodec::hevc
               ? tr("%1-bit source: exported 10-bit (Main10)").arg(colour.bitDepth)
               : tr("%1-bit source: exported 8-bit with H.264; choose HEVC to keep 10 bits")
                     .arg(colour.bitDepth);
}

QString colourLabel(const VideoColour& colour) {
    QStringList parts;
    if (colour.isHdr()) {
        parts << (colour.isPq() ? tr("HDR (PQ) — graded and exported as SDR")
                                : tr("HDR (HLG) — graded and exported as SDR"));
    }
    if (colour.isDeep()) {
        parts << tr("%1-bit").arg(colour.bitDepth);
    }
    if (colour.isInterlaced()) {
        parts << tr("interlaced");
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace filters
