/*
 * Builds the ffprobe command lines for a clip and turns what ffprobe prints into a MediaInfo.
 * probeArguments asks for the members that parseProbeOutput reads, so the two have to change
 * together: a member left out of the request reads as absent and raises no error.
 * lastPacketArguments and endOfLastPacket are a second such pair, for a clip whose duration is
 * still unknown. Both parsers rest on small readers of single values, some of which keep "absent"
 * apart from zero while doubleValue and intValue give 0 for either. No state is kept between
 * calls.
 */
#include "Engine/Probe.h"

#include "Models/Timecode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A number written as text, all of it: no surrounding spaces, no trailing characters. Parsed without the
// process locale (ffprobe always writes a period).
template <typename T> std::optional<T> parseWhole(const QString& text) {
    // begin and end point into this array, so it has to live until the parse is done.
    QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negativeAllowed = true;
    if (begin != end && *begin == '+') {
        ++begin; // from_chars takes only "-"
        negativeAllowed = false;
    }
    // Without the flag, "+-5" would lose its plus and pass as -5. Empty text and a lone "+" end
    // here too.
    if (begin == end || (!negativeAllowed && *begin == '-')) {
        return std::nullopt;
    }
    T value{};
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr stops at the first character that is no part of the number, so "25fps" fails here, as
    // does a value too large for T. For double, from_chars also takes "inf" and "nan"; callers
    // that need a finite number test for that themselves.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The clockwise display rotation of a stream, as a quarter turn: the display matrix's side data, or the
// older rotate tag.
int streamRotation(const QJsonObject& stream) {
    std::optional<double> degrees;
    const QJsonValue sideData = stream.value(QStringLiteral("side_data_list"));
    if (sideData.isArray()) {
        for (const QJsonValue& entry : sideData.toArray()) {
            const QJsonValue rotation = entry.toObject().value(QStringLiteral("rotation"));
            if (rotation.isDouble() || rotation.isString()) {
                // The first entry with a rotation decides. Text that is no number reads as 0 and
                // still counts as found, so the rotate tag is then not consulted.
                degrees = probe::doubleValue(rotation);
                break;
            }
        }
    }
    if (!degrees) {
        const QJsonValue tag =
            stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate"));
        if (tag.isDouble() || tag.isString()) {
            degrees = probe::doubleValue(tag);
        }
    }
    if (!degrees || !std::isfinite(*degrees)) {
        return 0;
    }
    // Rounds to the nearest quarter turn and brings it into 0 to 3. A remainder takes the sign of
    // its left side in C++, hence the added 4: -180 gives -2, then 2, then 180; 450 gives 5, then
    // 1, then 90.
    const long quarters = std::lround(*degrees / 90.0) % 4;
    return int((quarters + 4) % 4) * 90;
}

// A member that is there and reads as a number; absent otherwise ("N/A", null, a missing member).
std::optional<double> presentDouble(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toDouble();
    }
    return value.isString() ? parseWhole<double>(value.toString()) : std::nullopt;
}

// Settles whether there is a number before intValue reads it, since intValue alone gives 0 for a
// missing one. The text "1920.5" is absent, while the JSON number 1920.5 is cut to 1920. Values
// outside int are clamped to its ends, not wrapped.
std::optional<int> presentInt(const QJsonValue& value) {
    if (!value.isDouble() && !(value.isString() && parseWhole<qint64>(value.toString()))) {
        return std::nullopt;
    }
    const qint64 v = probe::intValue(value);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<QString> presentText(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Zero, negative, infinite and NaN values become absent, so callers need only ask whether there is
// a value.
std::optional<double> positive(std::optional<double> value) {
    return value && std::isfinite(*value) && *value > 0 ? value : std::nullopt;
}

// A missing tags object or key gives empty text, because Qt's toObject() and toString() fall back
// to empty values.
QString tagText(const QJsonObject& object, const QString& key) {
    return object.value(QStringLiteral("tags")).toObject().value(key).toString().trimmed();
}

AudioTrack audioTrack(const QJsonObject& stream) {
    AudioTrack track;
    track.codecName = stream.value(QStringLiteral("codec_name")).toString();
    track.channels = std::max(0, presentInt(stream.value(QStringLiteral("channels"))).value_or(0));
    track.channelLayout = stream.value(QStringLiteral("channel_layout")).toString();
    track.language = tagText(stream, QStringLiteral("language"));
    track.title = tagText(stream, QStringLiteral("title"));
    return track;
}

} // namespace

namespace probe {

QStringList probeArguments(const QString& path) {
    // Colons separate the sections and commas the entries within one. The two colour lists
    // therefore fit only where they stand, the first ending the stream entries and the second the
    // side data entries.
    return {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-show_entries"),
        QStringLiteral("format=duration,format_name:stream=codec_type,codec_name,width,height,pix_fmt,"
                       "r_frame_rate,avg_frame_rate,color_space,nb_frames,channels,channel_layout,duration,"
                       "codec_tag_string,") +
            probedColourEntries() +
            QStringLiteral(":stream_disposition=attached_pic:stream_side_data=rotation,") +
            probedColourSideData() +
            QStringLiteral(":stream_tags=rotate,language,title,timecode:format_tags=timecode"),
        QStringLiteral("-of"),
        QStringLiteral("json"),
        path};
}

// Prints one "pts_time,duration_time" line per packet, without the section name csv would put in
// front; endOfLastPacket relies on that column order.
QStringList lastPacketArguments(const QString& path) {
    // Packets only, never decoded: a pass over the file's index and headers, fast even for long clips.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,duration_time"),
            QStringLiteral("-of"),
            QStringLiteral("csv=p=0"),
            path};
}

// Takes the latest end rather than the last line's, because packets are listed in stored order,
// which can differ from display order. "0.00,0.04" and "0.04,0.04" give 0.08. A hundred lines of
// "N/A,0.04" give 4 from the summed lengths, which count only when no line has a time.
std::optional<double> endOfLastPacket(const QString& csv) {
    std::optional<double> end;
    double lengths = 0; // raw streams (.264, .m2v) time no packet: their lengths add up instead
    for (const QStringView line : QStringView(csv).split(u'\n')) {
        const QList<QStringView> fields = line.trimmed().split(u',');
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN marks a time that is missing or unreadable, so the one isfinite test below catches
        // it together with "inf" and "nan" text. A blank last line goes the same way and adds a
        // length of 0.
        const double pts = parseWhole<double>(fields.first().toString()).value_or(nan);
        const double length = fields.size() > 1 ? parseWhole<double>(fields.at(1).toString()).value_or(0) : 0;
        const double packetLength = std::isfinite(length) ? std::max(length, 0.0) : 0.0;
        if (!std::isfinite(pts)) {
            lengths += packetLength;
            continue;
        }
        end = std::max(end.value_or(0.0), pts + packetLength);
    }
    return positive(end ? end : std::optional<double>(lengths));
}

// Fails only when the text is not a JSON object; members that are missing or of the wrong type
// leave their fields unset. A file without video is a success here with hasVideo not set, which
// probeClip then turns into an error.
Result<MediaInfo> parseProbeOutput(const QString& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return FFmpegError::probeFailed(
            QCoreApplication::translate("FFmpegService", "invalid ffprobe output"));
    }
    const QJsonObject root = document.object();

    MediaInfo info;
    QString formatName;
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (format.isObject()) {
        const QJsonObject formatObject = format.toObject();
        info.duration = positive(presentDouble(formatObject.value(QStringLiteral("duration"))));
        formatName = formatObject.value(QStringLiteral("format_name")).toString();
        info.timecode = tagText(formatObject, QStringLiteral("timecode"));
    }
    if (info.duration) {
        info.durationSource = MediaInfo::DurationSource::container;
    }

    std::optional<QJsonObject> video;
    std::optional<double> longestStream;
    int dataTracks = 0;
    QString streamTimecode;
    const QJsonValue streams = root.value(QStringLiteral("streams"));
    if (streams.isArray()) {
        for (const QJsonValue& entry : streams.toArray()) {
            if (!entry.isObject()) {
                continue;
            }
            const QJsonObject stream = entry.toObject();
            const QString type = stream.value(QStringLiteral("codec_type")).toString();
            // A cover picture in a music file is no video.
            const bool coverPicture = intValue(stream.value(QStringLiteral("disposition"))
                                                   .toObject()
                                                   .value(QStringLiteral("attached_pic"))) != 0;
            // The first video stream that is no cover is kept whole and read after the loop, once
            // the container's values are known.
            if (!video && type == QLatin1String("video") && !coverPicture) {
                video = stream;
            }
            if (type == QLatin1String("data")) {
                // Tried with ffmpeg 5.1's MP4 muxer: it takes a GoPro's telemetry as it is, and refuses
                // tracks of codecs it has no tag for.
                if (stream.value(QStringLiteral("codec_tag_string")).toString() == QLatin1String("gpmd")) {
                    // The number is the track's position among the data streams, not its stream
                    // index: after a video, an audio and one other data stream, the telemetry is
                    // 1.
                    info.carriedDataTracks << dataTracks;
                }
                ++dataTracks;
            }
            if (type == QLatin1String("audio")) {
                info.hasAudio = true;
                info.audioTracks << audioTrack(stream);
            }
            if (type == QLatin1String("video") || type == QLatin1String("audio")) {
                if (const auto length = positive(presentDouble(stream.value(QStringLiteral("duration"))))) {
                    longestStream = std::max(longestStream.value_or(0.0), *length);
                }
            }
            // The first stream of any type with a timecode supplies this fallback.
            if (streamTimecode.isEmpty()) {
                streamTimecode = tagText(stream, QStringLiteral("timecode"));
            }
        }
    }
    // The source is set together with the duration so that the two agree. If both are still unset
    // after this, probeClip goes on to the packets.
    if (!info.duration && longestStream) {
        info.duration = longestStream;
        info.durationSource = MediaInfo::DurationSource::stream;
    }

    if (video) {
        info.hasVideo = true;
        info.width = presentInt(video->value(QStringLiteral("width")));
        info.height = presentInt(video->value(QStringLiteral("height")));
        info.codecName = presentText(video->value(QStringLiteral("codec_name")));
        info.pixFmt = presentText(video->value(QStringLiteral("pix_fmt")));
        info.nominalFps = positive(frameRate(video->value(QStringLiteral("r_frame_rate"))));
        info.averageFps = positive(frameRate(video->value(QStringLiteral("avg_frame_rate"))));
        info.fps = clipRate(info.nominalFps, info.averageFps);
        const QJsonValue colorSpace = video->value(QStringLiteral("color_space"));
        if (colorSpace.isString() && colorSpace.toString() != QLatin1String("unknown")) {
            info.colorSpace = colorSpace.toString();
        }
        if (const qint64 frames = intValue(video->value(QStringLiteral("nb_frames"))); frames > 0) {
            info.frameCount = frames;
        }
        info.colour = probedColour(*video);
        info.rotation = streamRotation(*video);
        // Width and height are stored as displayed: 1920x1080 with a quarter turn becomes
        // 1080x1920.
        if (info.rotation == 90 || info.rotation == 270) {
            std::swap(info.width, info.height);
        }
        // Image files come through demuxers of their own ("png_pipe", "image2"), never a video container.
        info.isStillImage = formatName.endsWith(QLatin1String("_pipe")) ||
                            formatName == QLatin1String("image2") || formatName == QLatin1String("webp");
        // The video stream's own timecode replaces the container's; other streams count only when
        // neither has one.
        const QString videoTimecode = tagText(*video, QStringLiteral("timecode"));
        if (!videoTimecode.isEmpty()) {
            info.timecode = videoTimecode;
        }
    }
    if (info.timecode.isEmpty()) {
        info.timecode = streamTimecode; // a timecode track of its own
    }
    // Validated last, so the check covers whichever source supplied the text.
    if (!Timecode::isValid(info.timecode)) {
        info.timecode.clear();
    }
    return info;
}

// Prefers the nominal rate unless the average contradicts it. Nominal 30 with average 25 stays 30,
// since the limit is 37.5; nominal 59.94 with average 29.97 exceeds 44.96 and gives 29.97. Without
// an average, even a nominal rate above maximumCameraFps is returned.
std::optional<double> clipRate(std::optional<double> nominal, std::optional<double> average) {
    if (!nominal) {
        return average;
    }
    // Phones write a time base (90000) where the rate belongs; an average far below it is the real rate.
    if (average && (*nominal > maximumCameraFps || *nominal > *average * 1.5)) {
        return average;
    }
    return nominal;
}

double doubleValue(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        return parseWhole<double>(value.toString()).value_or(0);
    }
    return 0;
}

qint64 intValue(const QJsonValue& value) {
    if (value.isDouble()) {
        // Qt keeps integers apart from doubles inside a JSON number; toInteger() is exact only for those.
        const double d = value.toDouble();
        // The smallest qint64 doubles as the "not an integer" answer, so the comparison with d
        // tells a real value of that size from the default. 2.7 gets the default, fails the
        // comparison and is truncated to 2 below.
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        if (exact != std::numeric_limits<qint64>::min() || d == double(exact)) {
            return exact;
        }
        // Converting a double outside qint64's range is undefined in C++; the bound lies just
        // under 2^63, about 9.22e18.
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18) {
            return 0;
        }
        return qint64(std::trunc(d));
    }
    if (value.isString()) {
        return parseWhole<qint64>(value.toString()).value_or(0);
    }
    return 0;
}

// "30000/1001" gives about 29.97 and "25" gives 25. "0/0" skips the division, then fails as a
// single number and is absent. A rate given as a JSON number is absent too.
std::optional<double> frameRate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
        const auto numerator = parseWhole<double>(parts[0]);
        const auto denominator = parseWhole<double>(parts[1]);
        if (numerator && denominator && *denominator != 0) {
            return *numerator / *denominator;
        }
    }
    return parseWhole<double>(text);
}

} // namespace probe

QString MediaInfo::durationSourceName(DurationSource source) {
    // With no default label, compilers can warn when an enumerator is added without a name here.
    switch (source) {
    case DurationSource::container:
        return QStringLiteral("container");
    case DurationSource::stream:
        return QStringLiteral("stream");
    case DurationSource::packets:
        return QStringLiteral("packets");
    case DurationSource::none:
        break;
    }
    return QStringLiteral("none");
}
