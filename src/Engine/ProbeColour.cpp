/*
 * Reads the colour facts of a clip from ffprobe's JSON and, where the stream leaves them out,
 * prepares and reads two further passes. probedColour comes first and fills a VideoColour from the
 * stream. needsFrameHdrMetadata and needsFieldCheck then look at the gaps in it, and each has a
 * function that builds the command line and one that reads its output. Stream and frame share one
 * side data reader, which fills only empty fields, so what the stream says takes precedence over
 * the frame.
 */
#include "Engine/Probe.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/ToolRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A member that names something: absent, "unknown" and "unspecified" say nothing.
QString namedText(const QJsonObject& stream, const char* key) {
    const QJsonValue value = stream.value(QLatin1String(key));
    if (!value.isString()) {
        return {};
    }
    // Empty text is the single form of "not stated", which needsFieldCheck relies on when it tests
    // fieldOrder.
    const QString text = value.toString();
    return text == QLatin1String("unknown") || text == QLatin1String("unspecified") ? QString() : text;
}

// "34000/50000" as the number it stands for; absent when it is none.
std::optional<double> ratio(const QJsonValue& value) {
    if (!value.isString() && !value.isDouble()) {
        return std::nullopt;
    }
    if (value.isDouble()) {
        return value.toDouble();
    }
    // Text without a slash is taken over 1, so "0.68" and "34000/50000" both give 0.68. A zero
    // denominator or a second slash makes the value absent.
    const QStringList parts = value.toString().split(QLatin1Char('/'));
    bool okNumerator = false;
    bool okDenominator = true;
    const double numerator = parts.value(0).toDouble(&okNumerator);
    const double denominator = parts.size() == 2 ? parts.at(1).toDouble(&okDenominator) : 1.0;
    if (!okNumerator || !okDenominator || denominator == 0 || parts.size() > 2) {
        return std::nullopt;
    }
    return numerator / denominator;
}

// The mastering display as x265 and SEI count it: chromaticities in 0.00002, luminance in 0.0001 cd/m².
QString masteringDisplay(const QJsonObject& entry) {
    // The order matches the placeholders below, green, blue, red and then white point, each x
    // before y. Changing one without the other would swap primaries without any error.
    const char* const chroma[] = {"green_x", "green_y", "blue_x",        "blue_y",
                                  "red_x",   "red_y",   "white_point_x", "white_point_y"};
    long units[8];
    for (int i = 0; i < 8; ++i) {
        const auto value = ratio(entry.value(QLatin1String(chroma[i])));
        if (!value) {
            // All ten values are needed: one missing gives empty text, so the gap stays open for
            // another source to fill.
            return {};
        }
        // 50000 is one over 0.00002, so 0.68 becomes 34000. Rounding matters because the division
        // may land just below the whole number.
        units[i] = std::lround(*value * 50000);
    }
    const auto maxL = ratio(entry.value(QStringLiteral("max_luminance")));
    const auto minL = ratio(entry.value(QStringLiteral("min_luminance")));
    if (!maxL || !minL) {
        return {};
    }
    // The luminances are scaled by 10000, so 1000 cd/m² is written as 10000000 and 0.005 as 50.
    return QStringLiteral("G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)")
        .arg(units[0])
        .arg(units[1])
        .arg(units[2])
        .arg(units[3])
        .arg(units[4])
        .arg(units[5])
        .arg(units[6])
        .arg(units[7])
        .arg(std::lround(*maxL * 10000))
        .arg(std::lround(*minL * 10000));
}

// The HDR10 metadata of a stream or a frame, where the colour does not hold it yet.
void readHdrSideData(const QJsonObject& owner, VideoColour& colour) {
    const QJsonValue sideData = owner.value(QStringLiteral("side_data_list"));
    for (const QJsonValue& item : sideData.toArray()) {
        const QJsonObject entry = item.toObject();
        const QString type = entry.value(QStringLiteral("side_data_type")).toString();
        // An entry that cannot be read in full leaves the field empty, so a later entry or the
        // frame may still supply it.
        if (type == QLatin1String("Mastering display metadata") && colour.masteringDisplay.isEmpty()) {
            colour.masteringDisplay = masteringDisplay(entry);
        } else if (type == QLatin1String("Content light level metadata")) {
            const qint64 maxCll = probe::intValue(entry.value(QStringLiteral("max_content")));
            const qint64 maxFall = probe::intValue(entry.value(QStringLiteral("max_average")));
            // A maximum of 0 counts as not stated and leaves the field open. The average is
            // written even when it is 0, as in "1000,0".
            if (maxCll > 0 && colour.contentLight.isEmpty()) {
                colour.contentLight = QStringLiteral("%1,%2").arg(maxCll).arg(maxFall);
            }
        }
    }
}

} // namespace

namespace probe {

// These names are spliced into the stream section of probeArguments and have to cover what
// probedColour reads beyond the members listed there.
QString probedColourEntries() {
    return QStringLiteral("color_range,color_transfer,color_primaries,field_order,bits_per_raw_sample");
}

// Used for the stream request and the frame request alike, because readHdrSideData reads both.
QString probedColourSideData() {
    return QStringLiteral("side_data_type,red_x,red_y,green_x,green_y,blue_x,blue_y,white_point_x,"
                          "white_point_y,min_luminance,max_luminance,max_content,max_average");
}

VideoColour probedColour(const QJsonObject& stream) {
    VideoColour colour;
    colour.primaries = namedText(stream, "color_primaries");
    colour.transfer = namedText(stream, "color_transfer");
    colour.range = namedText(stream, "color_range");
    colour.fieldOrder = namedText(stream, "field_order");
    const QString pixelFormat = namedText(stream, "pix_fmt");
    // The j formats are full range whatever the tag says.
    if (pixelFormat.startsWith(QLatin1String("yuvj"))) {
        colour.range = QStringLiteral("pc");
    }
    const qint64 rawBits = intValue(stream.value(QStringLiteral("bits_per_raw_sample")));
    // Only 9 to 16 are taken from the stream. A missing member reads as 0 and so falls to the
    // depth of the pixel format.
    colour.bitDepth =
        rawBits > 8 && rawBits <= 16 ? int(rawBits) : VideoColour::pixelFormatDepth(pixelFormat);

    readHdrSideData(stream, colour);
    return colour;
}

// Reads the first frame only. Output that is no JSON gives an empty array, and the colour stays as
// it was.
void readFrameHdrMetadata(const QString& json, VideoColour& colour) {
    const QJsonArray frames =
        QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("frames")).toArray();
    if (!frames.isEmpty()) {
        readHdrSideData(frames.first().toObject(), colour);
    }
}

// One missing half is enough to ask for the frame, and only for HDR clips, which spares the others
// a run of ffprobe.
bool needsFrameHdrMetadata(const MediaInfo& info) {
    return info.colour.isHdr() &&
           (info.colour.masteringDisplay.isEmpty() || info.colour.contentLight.isEmpty());
}

// The interval "%+#1" stops ffprobe after one packet from the start, so the cost does not grow
// with the clip's length.
QStringList frameHdrMetadataArguments(const QString& path) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-read_intervals"),
            QStringLiteral("%+#1"),
            QStringLiteral("-show_entries"),
            QStringLiteral("frame_side_data=") + probedColourSideData(),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            path};
}

// A stated order, "progressive" included, needs no check. A missing codec name is looked up as
// empty text, which is not in the list.
bool needsFieldCheck(const MediaInfo& info) {
    // Codecs that code fields and whose streams may not say which they hold; the others are progressive.
    static const QStringList fielded{QStringLiteral("mpeg2video"), QStringLiteral("mpeg1video"),
                                     QStringLiteral("h264"),       QStringLiteral("hevc"),
                                     QStringLiteral("mpeg4"),      QStringLiteral("dvvideo"),
                                     QStringLiteral("prores"),     QStringLiteral("dnxhd"),
                                     QStringLiteral("mjpeg"),      QStringLiteral("vc1")};
    return info.hasVideo && info.colour.fieldOrder.isEmpty() &&
           fielded.contains(info.codecName.value_or(QString()));
}

// idet has to precede metadata in the chain, since it attaches the values metadata prints. The key
// limits the output to the lines fieldOrderFromCheck looks for, and the null muxer discards the
// pictures.
QStringList fieldCheckArguments(const QString& path) {
    // Frame by frame, idet's verdict over the frames before it; the file option writes it to our pipe.
    return ffmpegPrefix() +
           QStringList{QStringLiteral("-i"),
                       ffmpegoutput::toolPath(path),
                       QStringLiteral("-map"),
                       QStringLiteral("0:v:0"),
                       QStringLiteral("-frames:v"),
                       QString::number(fieldCheckFrames),
                       QStringLiteral("-vf"),
                       QStringLiteral(
                           "idet,metadata=mode=print:key=lavfi.idet.multiple.current_frame:file=/dev/stdout"),
                       QStringLiteral("-an"),
                       QStringLiteral("-sn"),
                       QStringLiteral("-f"),
                       QStringLiteral("null"),
                       QStringLiteral("-")};
}

// Counts one verdict per frame. 20 "tff", 5 "bff" and 12 "progressive" give 25 against 24, hence
// "tt"; with 13 progressive frames the answer is "progressive". Output without any verdict also
// gives "progressive", so checkFields handles a failed run before calling this.
QString fieldOrderFromCheck(const QString& output) {
    int tff = 0;
    int bff = 0;
    int progressive = 0;
    static const QLatin1String key("lavfi.idet.multiple.current_frame=");
    for (const QStringView line : QStringView(output).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.startsWith(key)) {
            continue;
        }
        const QStringView verdict = trimmed.mid(key.size());
        tff += verdict == u"tff";
        bff += verdict == u"bff";
        progressive += verdict == u"progressive";
    }
    // Frames idet cannot tell (still pictures, flat areas) count for nothing; a clear majority decides.
    if (tff + bff > 2 * progressive && tff + bff >= 3) {
        return tff >= bff ? QStringLiteral("tt") : QStringLiteral("bb");
    }
    return QStringLiteral("progressive");
}

} // namespace probe
