/*
 * Asks ffprobe about a clip and turns its JSON answer into a MediaInfo. probe builds the
 * arguments, runs the tool and hands the text to parseProbeOutput, which accepts a file without a
 * picture; it is probe that then refuses it. Values may arrive as JSON numbers or as text, so the
 * helpers read both: the present... functions keep an absent value apart from zero, while
 * doubleValue and intValue give 0 for it. creationTime is a separate run that answers with an
 * empty string when it has nothing usable.
 */
#include "Engine/FFmpegService.h"

#include "Engine/ToolFailure.h"

#include <QFileInfo>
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
    // begin and end point into this array, so it has to live until the parsing is done.
    QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negativeAllowed = true;
    if (begin != end && *begin == '+') {
        ++begin; // from_chars takes only "-"
        negativeAllowed = false;
    }
    // With the plus skipped, "+-5" would otherwise read as -5. An empty text and a lone "+" end
    // here too.
    if (begin == end || (!negativeAllowed && *begin == '-')) {
        return std::nullopt;
    }
    T value{};
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so "12abc" leaves ptr short of end
    // and is refused; a number too large for T sets ec. For double it also accepts "inf" and
    // "nan", which is why streamRotation has to test for a finite value.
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
                // The first entry that has a rotation decides. Text that is not a number reads as
                // 0 here, and the rotate tag is then not consulted.
                degrees = FFmpegService::doubleValue(rotation);
                break;
            }
        }
    }
    if (!degrees) {
        const QJsonValue tag =
            stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate"));
        if (tag.isDouble() || tag.isString()) {
            degrees = FFmpegService::doubleValue(tag);
        }
    }
    if (!degrees || !std::isfinite(*degrees)) {
        return 0;
    }
    // Rounds to the nearest quarter turn and brings it into 0 to 3. The remainder keeps its sign
    // in C++, so -90 gives -1, and adding 4 makes it 3, hence 270; 450 gives 5, then 1, hence 90.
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

std::optional<int> presentInt(const QJsonValue& value) {
    // Text must be a whole number, so "1920.5" is absent, while the JSON number 1920.5 passes and
    // is cut to 1920 by intValue.
    if (!value.isDouble() && !(value.isString() && parseWhole<qint64>(value.toString()))) {
        return std::nullopt;
    }
    const qint64 v = FFmpegService::intValue(value);
    // Clamped because a plain cast would change the value: 3000000000 becomes 2147483647.
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<QString> presentText(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

// The entries asked for are the ones parseProbeOutput reads, so a new field has to be added in
// both places. The path goes in as given; making it absolute is up to the caller.
QStringList FFmpegService::probeArguments(const QString& path) {
    return {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-show_entries"),
        QStringLiteral("format=duration:stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,"
                       "avg_frame_rate,color_space,nb_frames:stream_side_data=rotation:stream_tags=rotate"),
        QStringLiteral("-of"),
        QStringLiteral("json"),
        path};
}

QCoro::Task<Result<MediaInfo>> FFmpegService::probe(QString path, CancelTokenPtr cancel) {
    // An absolute path can never be read as an option or a protocol prefix.
    const QStringList arguments = probeArguments(QFileInfo(path).absoluteFilePath());
    const QString ffprobe = binaryURL(QStringLiteral("ffprobe"));
    Result<QString> output = co_await run(ffprobe, arguments, {}, std::move(cancel));
    if (!output.ok()) {
        co_return ToolFailure::explained(output.error(), QStringLiteral("ffprobe"), path, {});
    }
    Result<MediaInfo> parsed = parseProbeOutput(output.value());
    // Nothing of a file without a picture can be graded or shown: it fails here, before any run.
    if (parsed.ok() && !parsed.value().hasVideo) {
        co_return FFmpegError::conversionFailed(ToolFailure::noVideoStream(path));
    }
    co_return parsed;
}

Result<MediaInfo> FFmpegService::parseProbeOutput(const QString& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // Only text that is not a JSON object is an error. A missing "format" or "streams" just leaves
    // the matching fields unset.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return FFmpegError::probeFailed(QStringLiteral("invalid ffprobe output"));
    }
    const QJsonObject root = document.object();

    MediaInfo info;
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (format.isObject()) {
        info.duration = presentDouble(format.toObject().value(QStringLiteral("duration")));
    }

    std::optional<QJsonObject> video;
    const QJsonValue streams = root.value(QStringLiteral("streams"));
    if (streams.isArray()) {
        for (const QJsonValue& entry : streams.toArray()) {
            if (!entry.isObject()) {
                continue;
            }
            const QJsonObject stream = entry.toObject();
            const QJsonValue type = stream.value(QStringLiteral("codec_type"));
            // The first video stream is the one described; later ones are ignored. The loop still
            // runs to the end, since an audio stream may come after it.
            if (!video && type.isString() && type.toString() == QLatin1String("video")) {
                video = stream;
            }
            if (type.isString() && type.toString() == QLatin1String("audio")) {
                info.hasAudio = true;
            }
        }
    }

    if (video) {
        info.hasVideo = true;
        info.width = presentInt(video->value(QStringLiteral("width")));
        info.height = presentInt(video->value(QStringLiteral("height")));
        info.codecName = presentText(video->value(QStringLiteral("codec_name")));
        info.pixFmt = presentText(video->value(QStringLiteral("pix_fmt")));
        info.fps = frameRate(video->value(QStringLiteral("r_frame_rate")));
        // A rate such as "0/0" cannot be read, and only then is the average rate used.
        if (!info.fps) {
            info.fps = frameRate(video->value(QStringLiteral("avg_frame_rate")));
        }
        const QJsonValue colorSpace = video->value(QStringLiteral("color_space"));
        if (colorSpace.isString() && colorSpace.toString() != QLatin1String("unknown")) {
            info.colorSpace = colorSpace.toString();
        }
        // A missing count, "N/A" and 0 all read as 0 here and leave frameCount unset.
        if (const qint64 frames = intValue(video->value(QStringLiteral("nb_frames"))); frames > 0) {
            info.frameCount = frames;
        }
        info.rotation = streamRotation(*video);
        // After a quarter turn the sides change places, so width and height describe the picture
        // as shown: 1920x1080 with a rotation of 90 is reported as 1080x1920.
        if (info.rotation == 90 || info.rotation == 270) {
            std::swap(info.width, info.height);
        }
    }
    return info;
}

// Gives 0 for whatever is not a number, so a caller that must tell a real 0 from a missing value
// has to check the type first, or use presentDouble.
double FFmpegService::doubleValue(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        return parseWhole<double>(value.toString()).value_or(0);
    }
    return 0;
}

qint64 FFmpegService::intValue(const QJsonValue& value) {
    if (value.isDouble()) {
        // Qt keeps integers apart from doubles inside a JSON number; toInteger() is exact only for those.
        const double d = value.toDouble();
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        // The smallest qint64 doubles as toInteger's "not an integer" answer. Comparing it with d
        // tells the two apart: only when the JSON number really is that value do they match.
        if (exact != std::numeric_limits<qint64>::min() || d == double(exact)) {
            return exact;
        }
        // The limit lies a little below 2^63, about 9.223e18, because casting a double outside the
        // range of qint64 is undefined. Larger or non-finite numbers become 0.
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18) {
            return 0;
        }
        // The fraction is cut towards zero: 29.9 gives 29 and -2.5 gives -2.
        return qint64(std::trunc(d));
    }
    if (value.isString()) {
        return parseWhole<qint64>(value.toString()).value_or(0);
    }
    return 0;
}

std::optional<double> FFmpegService::frameRate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    const QStringList parts = text.split(QLatin1Char('/'));
    // "30000/1001" gives about 29.97. A plain "25" has one part and is read by the last line,
    // which also turns away a fraction with a zero denominator, as the slash is no part of a
    // number.
    if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
        const auto numerator = parseWhole<double>(parts[0]);
        const auto denominator = parseWhole<double>(parts[1]);
        if (numerator && denominator && *denominator != 0) {
            return *numerator / *denominator;
        }
    }
    return parseWhole<double>(text);
}

QCoro::Task<QString> FFmpegService::creationTime(QString path, CancelTokenPtr cancel) {
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-show_entries"),
                                QStringLiteral("format_tags=creation_time"),
                                QStringLiteral("-of"),
                                QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                ffmpegoutput::toolPath(path)};
    const Result<QString> output = co_await run(binaryURL(QStringLiteral("ffprobe")), arguments, {}, cancel);
    // A failed run and a cancelled one both look like a clip without the tag, so a caller cannot
    // tell them apart.
    if (!output.ok()) {
        co_return QString();
    }
    // Trimmed before the test below, or the line break that ends ffprobe's output would make a
    // good tag look like two lines.
    const QString text = output.value().trimmed();
    // A tag is one line of a date; anything else is not passed on to a command line.
    if (text.contains(u'\n') || text.size() > 64) {
        co_return QString();
    }
    co_return text;
}
