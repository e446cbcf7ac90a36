/*
 * Describes each option name as one row of a constant table and answers questions from that table:
 * which row a name has, which names a set of commands takes, and whether a text is a fitting
 * value. The parser in CliOptions.cpp finds the row, compares its command bits with the command in
 * use, has parseValue fill a Value and then calls the row's apply, which copies one member of it
 * into CliOptions. That order matters, because a refused text can leave a default or an
 * out-of-range number in the Value. The lookups keep no state between calls.
 */
#include "CliOptionTable.h"
#include "CliOutput.h"

#include "Export/ClipPieces.h"
#include "Export/ExportJobs.h"

#include <cmath>

namespace CliOptionTable {

namespace {

// Grade ranges: the window's sliders, widened where both the export and the still's maths honour more
// (saturation and contrast up to 3, the white balance to its full strength of 250).
const OptionSpec optionTable[] = {
    {"--output", ValueKind::text, onGrading, anyValue,
     [](CliOptions& o, const Value& v) { o.output = v.text; }},
    {"--lut", ValueKind::text, onGrading, anyValue, [](CliOptions& o, const Value& v) { o.lut = v.text; }},
    {"--exposure", ValueKind::number, onGrading, Range{-3, 3},
     [](CliOptions& o, const Value& v) { o.exposure = v.number; }},
    {"--contrast", ValueKind::number, onGrading, Range{0, 3},
     [](CliOptions& o, const Value& v) { o.contrast = v.number; }},
    {"--saturation", ValueKind::number, onGrading, Range{0, 3},
     [](CliOptions& o, const Value& v) { o.saturation = v.number; }},
    {"--temperature", ValueKind::number, onGrading, Range{-250, 250},
     [](CliOptions& o, const Value& v) { o.temperature = v.number; }},
    {"--in", ValueKind::number, onConvert, Range{0, unbounded},
     [](CliOptions& o, const Value& v) { o.inPoint = v.number; }},
    {"--out", ValueKind::number, onConvert, Range{0, unbounded},
     [](CliOptions& o, const Value& v) { o.outPoint = v.number; }},
    {"--codec", ValueKind::codec, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.codec = v.codec; }},
    {"--quality", ValueKind::quality, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.quality = v.quality; }},
    {"--remove-audio", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.removeAudio = true; }},
    {"--keep-hdr", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.keepHdr = true; }},
    {"--combine", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.combine = true; }},
    {"--keep-going", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.keepGoing = true; }},
    {"--watermark", ValueKind::text, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.watermark = v.text; }},
    {"--wm-x", ValueKind::number, onConvert, Range{0, 1},
     [](CliOptions& o, const Value& v) { o.wmX = v.number; }},
    {"--wm-y", ValueKind::number, onConvert, Range{0, 1},
     [](CliOptions& o, const Value& v) { o.wmY = v.number; }},
    {"--wm-width", ValueKind::number, onConvert, Range{0.05, 0.8},
     [](CliOptions& o, const Value& v) { o.wmWidth = v.number; }},
    {"--wm-opacity", ValueKind::number, onConvert, Range{0.05, 1},
     [](CliOptions& o, const Value& v) { o.wmOpacity = v.number; }},
    {"--dry-run", ValueKind::flag, onConvert, anyValue, [](CliOptions& o, const Value&) { o.dryRun = true; }},
    {"--jobs", ValueKind::integer, onConvert, Range{1, double(ExportJobs::maximumJobs)},
     [](CliOptions& o, const Value& v) { o.jobs = v.integer; }},
    {"--pieces", ValueKind::integer, onConvert, Range{1, double(ClipPieces::maximumPieces)},
     [](CliOptions& o, const Value& v) { o.pieces = v.integer; }},
    {"--at", ValueKind::number, onStill, Range{0, unbounded},
     [](CliOptions& o, const Value& v) { o.at = v.number; }},
    // Wider stills than this are more than the picture reader takes in one piece.
    {"--width", ValueKind::integer, onStill, Range{2, 4096},
     [](CliOptions& o, const Value& v) { o.width = v.integer; }},
    {"--overwrite", ValueKind::flag, onImages | onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.overwrite = true; }},
    {"--files-from", ValueKind::text, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.filesFrom = v.text; }},
    {"--recursive", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.recursive = true; }},
    {"--skip-existing", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.skipExisting = true; }},
    {"--json", ValueKind::flag, onConvert, anyValue, [](CliOptions& o, const Value&) { o.json = true; }},
    {"--manifest", ValueKind::text, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.manifest = v.text; }},
    {"--quiet", ValueKind::flag, onConvert, anyValue, [](CliOptions& o, const Value&) { o.quiet = true; }},
    {"-q", ValueKind::flag, onConvert, anyValue, [](CliOptions& o, const Value&) { o.quiet = true; }},
    {"--verbose", ValueKind::flag, onConvert, anyValue,
     [](CliOptions& o, const Value&) { o.verbose = true; }},
    {"-v", ValueKind::flag, onConvert, anyValue, [](CliOptions& o, const Value&) { o.verbose = true; }},
    {"--encoder", ValueKind::encoder, onConvert, anyValue,
     [](CliOptions& o, const Value& v) { o.encoder = v.encoder; }},
};

// The user's own text is repeated, not the parsed value: 1e308 stays 1e308.
std::optional<QString> outOfRange(const OptionSpec& spec, double number, const QString& text) {
    // Both ends belong to the range: --contrast 3 passes and --contrast 3.01 does not.
    if (number >= spec.range.min && number <= spec.range.max) {
        return std::nullopt;
    }
    const QString name = QLatin1String(spec.name);
    // A range without an upper end gets its own message, since the general one would print "inf"
    // as the limit. With --in -1 the user reads "--in: -1 is below 0".
    if (spec.range.max == unbounded) {
        return CliText::tr("%1: %2 is below %3").arg(name, text, QString::number(spec.range.min));
    }
    // Passing the strings to arg in one call fills the places in a single pass, so a "%3" inside
    // the user's text is not filled in by mistake.
    return CliText::tr("%1: %2 is outside %3 to %4")
        .arg(name, text, QString::number(spec.range.min), QString::number(spec.range.max));
}

} // namespace

// Sets value.text and, for the kinds that need converting, the one member that matches the kind;
// the other members keep what they held. An absent result means success, and a present one is the
// complete message for the user, option name included.
std::optional<QString> parseValue(const OptionSpec& spec, const QString& text, Value& value) {
    const QString name = QLatin1String(spec.name);
    value.text = text;
    switch (spec.kind) {
    // A flag has nothing to read. The parser refuses "--dry-run=x" before it calls this, so the
    // text is not looked at again.
    case ValueKind::flag:
        return std::nullopt;
    case ValueKind::text:
        // Both "--output=" and a separate empty argument arrive here as an empty text. Refusing
        // them means that a text option in CliOptions is either absent or not empty.
        if (text.isEmpty()) {
            return CliText::tr("%1: the value is empty").arg(name);
        }
        return std::nullopt;
    case ValueKind::number: {
        bool ok = false;
        // QString::toDouble reads the C locale whatever the user's locale is.
        value.number = text.toDouble(&ok);
        if (!ok || !std::isfinite(value.number)) {
            return CliText::tr("%1: \"%2\" is not a number").arg(name, text);
        }
        return outOfRange(spec, value.number, text);
    }
    case ValueKind::integer: {
        bool ok = false;
        // The base is fixed at 10, so "0x10" is refused and not read as 16. A fraction such as
        // "2.5" and a number too large for an int also clear ok and get the message below.
        value.integer = text.toInt(&ok, 10);
        if (!ok) {
            return CliText::tr("%1: \"%2\" is not a whole number").arg(name, text);
        }
        // An int converts to double without loss, so the whole-number options share the same range
        // check: --width 4096 passes and 4097 is refused.
        return outOfRange(spec, value.integer, text);
    }
    // The match is exact, case included, so "HEVC" is refused. The words in the message are
    // written out by hand and have to follow the comparisons when a codec is added.
    case ValueKind::codec: {
        // The command line spells the names the way ffmpeg users do, not as the window shows them.
        const std::optional<VideoCodec> codec =
            text == QLatin1String("h264")   ? std::optional(VideoCodec::h264)
            : text == QLatin1String("hevc") ? std::optional(VideoCodec::hevc)
                                            : std::nullopt;
        if (!codec) {
            return CliText::tr("%1: \"%2\" is not one of h264, hevc").arg(name, text);
        }
        value.codec = *codec;
        return std::nullopt;
    }
    // An unknown word leaves value.quality at its default, high, which looks like a real choice;
    // only the returned message tells the two apart.
    case ValueKind::quality: {
        const std::optional<QualityPreset> quality =
            text == QLatin1String("high")       ? std::optional(QualityPreset::high)
            : text == QLatin1String("balanced") ? std::optional(QualityPreset::balanced)
            : text == QLatin1String("small")    ? std::optional(QualityPreset::small)
                                                : std::nullopt;
        if (!quality) {
            return CliText::tr("%1: \"%2\" is not one of high, balanced, small").arg(name, text);
        }
        value.quality = *quality;
        return std::nullopt;
    }
    // Only the word is checked here. Whether the machine can run the pinned encoder is not asked,
    // so "nvenc" is accepted anywhere.
    case ValueKind::encoder: {
        const std::optional<EncoderPin> encoder =
            text == QLatin1String("software") ? std::optional(EncoderPin::software)
            : text == QLatin1String("nvenc")  ? std::optional(EncoderPin::nvenc)
            : text == QLatin1String("vaapi")  ? std::optional(EncoderPin::vaapi)
                                              : std::nullopt;
        if (!encoder) {
            return CliText::tr("%1: \"%2\" is not one of software, nvenc, vaapi").arg(name, text);
        }
        value.encoder = *encoder;
        return std::nullopt;
    }
    }
    // Each kind has returned by now. The switch has no default label, so that a compiler can warn
    // when a new ValueKind is left out of it.
    return std::nullopt;
}

// One shared bit is enough for a match: asking for onStill | onGrade lists --at, although grade
// does not take it. Short forms are rows of their own, so "-q" is listed as well as "--quiet", and
// a mask of 0 gives an empty list.
QStringList optionNames(unsigned commands) {
    QStringList names;
    for (const OptionSpec& spec : optionTable) {
        if ((spec.commands & commands) != 0) {
            names << QLatin1String(spec.name);
        }
    }
    return names;
}

// Names match in full and never by prefix, so "--out" and "--output" stay separate options. The
// caller must cut off any "=value" first. The pointer leads into the static table: it stays valid
// for the whole run and must not be deleted.
const OptionSpec* findOption(const QString& name) {
    for (const OptionSpec& spec : optionTable) {
        if (name == QLatin1String(spec.name)) {
            return &spec;
        }
    }
    return nullptr;
}

} // namespace CliOptionTable
