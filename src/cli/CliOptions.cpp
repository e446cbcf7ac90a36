#include "CliOptions.h"

#include <cmath>
#include <functional>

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

struct OptionSpec {
    const char* name;
    ValueKind kind;
    unsigned commands;
    std::function<void(CliOptions&, const Value&)> apply;
};

const std::vector<OptionSpec>& optionTable() {
    static const std::vector<OptionSpec> table = {
        {"--output", ValueKind::text, onGrading, [](CliOptions& o, const Value& v) { o.output = v.text; }},
        {"--lut", ValueKind::text, onGrading, [](CliOptions& o, const Value& v) { o.lut = v.text; }},
        {"--exposure", ValueKind::number, onGrading,
         [](CliOptions& o, const Value& v) { o.exposure = v.number; }},
        {"--contrast", ValueKind::number, onGrading,
         [](CliOptions& o, const Value& v) { o.contrast = v.number; }},
        {"--saturation", ValueKind::number, onGrading,
         [](CliOptions& o, const Value& v) { o.saturation = v.number; }},
        {"--temperature", ValueKind::number, onGrading,
         [](CliOptions& o, const Value& v) { o.temperature = v.number; }},
        {"--in", ValueKind::number, onConvert, [](CliOptions& o, const Value& v) { o.inPoint = v.number; }},
        {"--out", ValueKind::number, onConvert, [](CliOptions& o, const Value& v) { o.outPoint = v.number; }},
        {"--codec", ValueKind::codec, onConvert, [](CliOptions& o, const Value& v) { o.codec = v.codec; }},
        {"--quality", ValueKind::quality, onConvert,
         [](CliOptions& o, const Value& v) { o.quality = v.quality; }},
        {"--remove-audio", ValueKind::flag, onConvert,
         [](CliOptions& o, const Value&) { o.removeAudio = true; }},
        {"--combine", ValueKind::flag, onConvert, [](CliOptions& o, const Value&) { o.combine = true; }},
        {"--watermark", ValueKind::text, onConvert,
         [](CliOptions& o, const Value& v) { o.watermark = v.text; }},
        {"--wm-x", ValueKind::number, onConvert, [](CliOptions& o, const Value& v) { o.wmX = v.number; }},
        {"--wm-y", ValueKind::number, onConvert, [](CliOptions& o, const Value& v) { o.wmY = v.number; }},
        {"--wm-width", ValueKind::number, onConvert,
         [](CliOptions& o, const Value& v) { o.wmWidth = v.number; }},
        {"--wm-opacity", ValueKind::number, onConvert,
         [](CliOptions& o, const Value& v) { o.wmOpacity = v.number; }},
        {"--dry-run", ValueKind::flag, onConvert, [](CliOptions& o, const Value&) { o.dryRun = true; }},
        {"--at", ValueKind::number, onStill, [](CliOptions& o, const Value& v) { o.at = v.number; }},
        {"--width", ValueKind::integer, onStill, [](CliOptions& o, const Value& v) { o.width = v.integer; }},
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

std::optional<QString> parseValue(const OptionSpec& spec, const QString& text, Value& value) {
    const QString name = QLatin1String(spec.name);
    value.text = text;
    switch (spec.kind) {
    case ValueKind::flag:
        return std::nullopt;
    case ValueKind::text:
        if (text.isEmpty()) {
            return name + QStringLiteral(": the value is empty");
        }
        return std::nullopt;
    case ValueKind::number: {
        bool ok = false;
        // QString::toDouble reads the C locale whatever the user's locale is.
        value.number = text.toDouble(&ok);
        if (!ok || !std::isfinite(value.number)) {
            return name + QStringLiteral(": \"") + text + QStringLiteral("\" is not a number");
        }
        return std::nullopt;
    }
    case ValueKind::integer: {
        bool ok = false;
        value.integer = text.toInt(&ok, 10);
        if (!ok) {
            return name + QStringLiteral(": \"") + text + QStringLiteral("\" is not a whole number");
        }
        if (value.integer < 2) {
            return name + QStringLiteral(": must be at least 2 pixels, not ") + text;
        }
        return std::nullopt;
    }
    case ValueKind::codec: {
        // The command line spells the names the way ffmpeg users do, not as the window shows them.
        const std::optional<VideoCodec> codec =
            text == QLatin1String("h264")   ? std::optional(VideoCodec::h264)
            : text == QLatin1String("hevc") ? std::optional(VideoCodec::hevc)
                                            : std::nullopt;
        if (!codec) {
            return name + QStringLiteral(": \"") + text + QStringLiteral("\" is not one of h264, hevc");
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
            return name + QStringLiteral(": \"") + text +
                   QStringLiteral("\" is not one of high, balanced, small");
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
    case CliCommand::convert:
        if (options.files.isEmpty()) {
            return name + QStringLiteral(": no FILE given");
        }
        break;
    case CliCommand::still:
    case CliCommand::grade:
        if (options.files.size() != 1) {
            return name + (options.files.isEmpty() ? QStringLiteral(": no FILE given")
                                                   : QStringLiteral(": takes exactly one FILE"));
        }
        if (!options.output) {
            return QStringLiteral("--output: missing (") + name + QStringLiteral(" needs OUT.png)");
        }
        if (options.command == CliCommand::still && !options.at) {
            return QStringLiteral("--at: missing (still needs the time of the frame)");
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
        return CliUsageError{QStringLiteral("no command given")};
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
        return CliUsageError{QStringLiteral("unknown option ") + first};
    } else {
        return CliUsageError{QStringLiteral("unknown command \"") + first + u'"'};
    }
    const unsigned mask = maskOf(options.command);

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
            return CliUsageError{QStringLiteral("unknown option ") + name};
        }
        if ((spec->commands & mask) == 0) {
            return CliUsageError{name + QStringLiteral(": not an option of ") + commandName(options.command)};
        }
        QString text;
        if (spec->kind == ValueKind::flag) {
            if (equals > 0) {
                return CliUsageError{name + QStringLiteral(": takes no value")};
            }
        } else if (equals > 0) {
            text = argument.mid(equals + 1);
        } else {
            // A following option is not taken as the value: "--output --dry-run" is a missing folder.
            const bool hasNext = i + 1 < arguments.size();
            if (!hasNext || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                return CliUsageError{name + QStringLiteral(": missing value")};
            }
            text = arguments.at(++i);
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

QString cliUsage() {
    return QStringLiteral(
        "Usage: loomcut-cli probe FILE...\n"
        "       loomcut-cli convert [OPTIONS] FILE...\n"
        "       loomcut-cli still FILE --at SECONDS --output OUT.png [--width N] [--lut FILE] [GRADE]\n"
        "       loomcut-cli grade IMAGE --output OUT.png [--lut FILE] [GRADE]\n"
        "       loomcut-cli --help | --version\n");
}

QString cliHelp() {
    return QStringLiteral("loomcut-cli grades and exports video clips without a window, with the same steps "
                          "as Loomcut.\n"
                          "\n") +
           cliUsage() +
           QStringLiteral(
               "\n"
               "Commands:\n"
               "  probe FILE...        One line of JSON per file on standard output: duration, width,\n"
               "                       height, codecName, pixFmt, fps, hasAudio, or the error.\n"
               "  convert FILE...      Adds the files as a drop on the window would (a .cube or other LUT\n"
               "                       becomes the LUT, a .png or .svg the watermark), probes the clips and\n"
               "                       converts every clip into a graded MP4 in the output folder.\n"
               "  still FILE           Writes the preview still of a clip at a time as a graded PNG.\n"
               "  grade IMAGE          Grades a PNG or JPEG with the preview's grade and writes a PNG.\n"
               "\n"
               "Grade options (convert, still, grade):\n"
               "  --lut FILE           3D LUT (.cube; convert also takes .3dl, .dat, .m3d, .csp)\n"
               "  --exposure EV        exposure change in stops (default 0)\n"
               "  --contrast F         contrast factor (default 1)\n"
               "  --saturation F       saturation factor (default 1)\n"
               "  --temperature T      white balance, -250 (cooler) to 250 (warmer) (default 0)\n"
               "\n"
               "Convert options:\n"
               "  --output DIR         folder for the converted files (default: Videos/Loomcut)\n"
               "  --in S, --out S      trim every clip to start at S and end at S seconds\n"
               "  --codec h264|hevc    video codec (default hevc)\n"
               "  --quality high|balanced|small   bitrate preset (default high)\n"
               "  --remove-audio       leave the audio out\n"
               "  --combine            join the converted clips into one video\n"
               "  --watermark FILE     PNG or SVG drawn over every clip\n"
               "  --wm-x F, --wm-y F   its top-left corner as fractions of the frame\n"
               "  --wm-width F         its width as a fraction of the frame width\n"
               "  --wm-opacity F       its opacity, 0.05 to 1\n"
               "                       (placement values are corrected to keep the watermark in the frame)\n"
               "  --dry-run            probe, then print every ffmpeg command of the run instead of\n"
               "                       running it, one per line, ready to paste into a shell\n"
               "\n"
               "Still options:\n"
               "  --at SECONDS         time of the frame (required)\n"
               "  --width N            width of the still in pixels (default 1280)\n"
               "  --output OUT.png     the PNG to write (required for still and grade)\n"
               "\n"
               "Other options:\n"
               "  --help               this text\n"
               "  --version            the version\n"
               "\n"
               "Values may also be written as --option=VALUE. Numbers use a decimal point.\n"
               "Progress goes to standard error; the final status is the last line on standard output.\n"
               "Exit status: 0 when everything was done, 1 when something failed or the command line was\n"
               "wrong, 130 when the run was stopped (Ctrl+C or SIGTERM).\n");
}
