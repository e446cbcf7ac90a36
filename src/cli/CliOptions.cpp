#include "CliOptions.h"
#include "CliOutput.h"

#include "App/ExportJobs.h"
#include "Models/MediaType.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <functional>
#include <limits>

namespace {

enum class ValueKind { flag, number, integer, text, codec, quality };

enum CommandMask : unsigned {
    onProbe = 1u << 0,
    onConvert = 1u << 1,
    onStill = 1u << 2,
    onGrade = 1u << 3,
    onImages = onStill | onGrade,
    onGrading = onConvert | onStill | onGrade,
};

unsigned maskOf(CliCommand command) {
    switch (command) {
    case CliCommand::probe:
        return onProbe;
    case CliCommand::convert:
        return onConvert;
    case CliCommand::still:
        return onStill;
    case CliCommand::grade:
        return onGrade;
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    return 0;
}

QString commandName(CliCommand command) {
    switch (command) {
    case CliCommand::probe:
        return QStringLiteral("probe");
    case CliCommand::convert:
        return QStringLiteral("convert");
    case CliCommand::still:
        return QStringLiteral("still");
    case CliCommand::grade:
        return QStringLiteral("grade");
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    return {};
}

// A parsed value, handed to the option's setter.
struct Value {
    QString text;
    double number = 0;
    int integer = 0;
    VideoCodec codec = VideoCodec::hevc;
    QualityPreset quality = QualityPreset::high;
};

constexpr double unbounded = std::numeric_limits<double>::infinity();

// The closed range a number must lie in; the same ranges are stated in --help.
struct Range {
    double min = -unbounded;
    double max = unbounded;
};
constexpr Range anyValue;

struct OptionSpec {
    const char* name;
    ValueKind kind;
    unsigned commands;
    Range range;
    std::function<void(CliOptions&, const Value&)> apply;
};

// Options that name the one LUT or watermark of a run: a second one is a mistake, not an override.
bool takenOnce(const QString& name) {
    return name == QLatin1String("--lut") || name == QLatin1String("--watermark");
}

const std::vector<OptionSpec>& optionTable() {
    // Grade ranges: the window's sliders, widened where both the export and the still's maths honour more
    // (saturation and contrast up to 3, the white balance to its full strength of 250).
    static const std::vector<OptionSpec> table = {
        {"--output", ValueKind::text, onGrading, anyValue,
         [](CliOptions& o, const Value& v) { o.output = v.text; }},
        {"--lut", ValueKind::text, onGrading, anyValue,
         [](CliOptions& o, const Value& v) { o.lut = v.text; }},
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
        {"--combine", ValueKind::flag, onConvert, anyValue,
         [](CliOptions& o, const Value&) { o.combine = true; }},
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
        {"--dry-run", ValueKind::flag, onConvert, anyValue,
         [](CliOptions& o, const Value&) { o.dryRun = true; }},
        {"--jobs", ValueKind::integer, onConvert, Range{1, double(ExportJobs::maximumJobs)},
         [](CliOptions& o, const Value& v) { o.jobs = v.integer; }},
        {"--at", ValueKind::number, onStill, Range{0, unbounded},
         [](CliOptions& o, const Value& v) { o.at = v.number; }},
        // Wider stills than this are more than the picture reader takes in one piece.
        {"--width", ValueKind::integer, onStill, Range{2, 4096},
         [](CliOptions& o, const Value& v) { o.width = v.integer; }},
        {"--overwrite", ValueKind::flag, onImages, anyValue,
         [](CliOptions& o, const Value&) { o.overwrite = true; }},
    };
    return table;
}

const OptionSpec* findOption(const QString& name) {
    for (const OptionSpec& spec : optionTable()) {
        if (name == QLatin1String(spec.name)) {
            return &spec;
        }
    }
    return nullptr;
}

// The user's own text is repeated, not the parsed value: 1e308 stays 1e308.
std::optional<QString> outOfRange(const OptionSpec& spec, double number, const QString& text) {
    if (number >= spec.range.min && number <= spec.range.max) {
        return std::nullopt;
    }
    const QString name = QLatin1String(spec.name);
    if (spec.range.max == unbounded) {
        return CliText::tr("%1: %2 is below %3").arg(name, text, QString::number(spec.range.min));
    }
    return CliText::tr("%1: %2 is outside %3 to %4")
        .arg(name, text, QString::number(spec.range.min), QString::number(spec.range.max));
}

std::optional<QString> parseValue(const OptionSpec& spec, const QString& text, Value& value) {
    const QString name = QLatin1String(spec.name);
    value.text = text;
    switch (spec.kind) {
    case ValueKind::flag:
        return std::nullopt;
    case ValueKind::text:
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
        value.integer = text.toInt(&ok, 10);
        if (!ok) {
            return CliText::tr("%1: \"%2\" is not a whole number").arg(name, text);
        }
        return outOfRange(spec, value.integer, text);
    }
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
    }
    return std::nullopt;
}

std::optional<QString> checkOperands(const CliOptions& options) {
    const QString name = commandName(options.command);
    switch (options.command) {
    case CliCommand::probe:
        if (options.files.isEmpty()) {
            return CliText::tr("%1: no FILE given").arg(name);
        }
        break;
    case CliCommand::convert: {
        if (options.files.isEmpty()) {
            return CliText::tr("%1: no FILE given").arg(name);
        }
        if (options.inPoint && options.outPoint && *options.inPoint >= *options.outPoint) {
            return CliText::tr("--in: %1 is not before --out %2")
                .arg(*options.inPoint)
                .arg(*options.outPoint);
        }
        // A LUT or watermark among the files counts as if given with its option: one of each per run.
        QStringList luts = options.files;
        luts.removeIf([](const QString& file) { return !MediaType::isLUT(file); });
        QStringList marks = options.files;
        marks.removeIf([](const QString& file) { return !MediaType::isWatermark(file); });
        if (options.lut) {
            luts.prepend(*options.lut);
        }
        if (options.watermark) {
            marks.prepend(*options.watermark);
        }
        if (luts.size() > 1) {
            return CliText::tr("more than one LUT given (%1); a run takes one")
                .arg(luts.join(QStringLiteral(", ")));
        }
        if (marks.size() > 1) {
            return CliText::tr("more than one watermark given (%1); a run takes one")
                .arg(marks.join(QStringLiteral(", ")));
        }
        break;
    }
    case CliCommand::still:
    case CliCommand::grade:
        if (options.files.size() != 1) {
            return (options.files.isEmpty() ? CliText::tr("%1: no FILE given")
                                            : CliText::tr("%1: takes exactly one FILE"))
                .arg(name);
        }
        if (!options.output) {
            return CliText::tr("--output: missing (%1 needs OUT.png)").arg(name);
        }
        if (options.command == CliCommand::still && !options.at) {
            return CliText::tr("--at: missing (still needs the time of the frame)");
        }
        if (!imageFormatOf(*options.output)) {
            return CliText::tr("--output: %1: name a .png, .jpg or .jpeg file (PNG or JPEG is written)")
                .arg(*options.output);
        }
        // These grade with the preview's own maths, which reads the .cube text; the other formats reach
        // ffmpeg only, in convert.
        if (options.lut && MediaType::isLUT(*options.lut) &&
            QFileInfo(*options.lut).suffix().toLower() != QLatin1String("cube")) {
            return CliText::tr(
                       "--lut: %1: %2 reads .cube LUTs only (convert also takes .3dl, .dat, .m3d, .csp)")
                .arg(*options.lut, name);
        }
        break;
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    return std::nullopt;
}

} // namespace

std::variant<CliOptions, CliUsageError> parseCliArguments(const QStringList& arguments) {
    CliOptions options;
    if (arguments.isEmpty()) {
        return CliUsageError{CliText::tr("no command given")};
    }
    // --help and --version win wherever they stand, so that they always answer.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.command = CliCommand::help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.command = CliCommand::version;
            return options;
        }
    }

    const QString& first = arguments.first();
    if (first == QLatin1String("probe")) {
        options.command = CliCommand::probe;
    } else if (first == QLatin1String("convert")) {
        options.command = CliCommand::convert;
    } else if (first == QLatin1String("still")) {
        options.command = CliCommand::still;
    } else if (first == QLatin1String("grade")) {
        options.command = CliCommand::grade;
    } else if (first.startsWith(u'-')) {
        return CliUsageError{CliText::tr("unknown option %1").arg(first)};
    } else {
        return CliUsageError{CliText::tr("unknown command \"%1\"").arg(first)};
    }
    const unsigned mask = maskOf(options.command);

    QSet<QString> given;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (onlyFiles || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            options.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals > 0 ? argument.left(equals) : argument;
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr) {
            return CliUsageError{CliText::tr("unknown option %1").arg(name)};
        }
        if ((spec->commands & mask) == 0) {
            return CliUsageError{
                CliText::tr("%1: not an option of %2").arg(name, commandName(options.command))};
        }
        if (takenOnce(name) && given.contains(name)) {
            return CliUsageError{CliText::tr("%1: given more than once; a run takes one").arg(name)};
        }
        given.insert(name);
        QString text;
        options.optionArguments << argument;
        if (spec->kind == ValueKind::flag) {
            if (equals > 0) {
                return CliUsageError{CliText::tr("%1: takes no value").arg(name)};
            }
        } else if (equals > 0) {
            text = argument.mid(equals + 1);
        } else {
            // A following option is not taken as the value: "--output --dry-run" is a missing folder.
            const bool hasNext = i + 1 < arguments.size();
            if (!hasNext || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                return CliUsageError{CliText::tr("%1: missing value").arg(name)};
            }
            text = arguments.at(++i);
            options.optionArguments << text;
        }
        Value value;
        if (const auto problem = parseValue(*spec, text, value)) {
            return CliUsageError{*problem};
        }
        spec->apply(options, value);
    }
    if (const auto problem = checkOperands(options)) {
        return CliUsageError{*problem};
    }
    return options;
}

std::optional<const char*> imageFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "jpeg";
    }
    return std::nullopt;
}

std::optional<QString> trimProblem(const CliOptions& options, const QString& clip, double duration,
                                   double minimumWindow) {
    if (!options.inPoint && !options.outPoint) {
        return std::nullopt;
    }
    const double in = options.inPoint.value_or(0);
    // An out point past the end means the end: one --out for clips of several lengths stays usable.
    const double out = std::min(options.outPoint.value_or(duration), duration);
    const QString length = QString::number(duration, 'f', 2);
    if (in >= duration) {
        return CliText::tr("%1: --in %2 is at or past its end (%3 s)").arg(clip).arg(in).arg(length);
    }
    // The window would move a point to keep the shortest piece; asked for exact times, refuse instead.
    if (out - in < minimumWindow) {
        return CliText::tr("%1: the trimmed piece %2 … %3 s is shorter than %4 s (the clip is %5 s long)")
            .arg(clip)
            .arg(in)
            .arg(out)
            .arg(minimumWindow)
            .arg(length);
    }
    return std::nullopt;
}
