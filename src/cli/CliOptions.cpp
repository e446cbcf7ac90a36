/*
 * Turns the argument list into either a filled CliOptions or one usage error, and offers two
 * checks for output names and trims. parseCliArguments looks for help and version first, then
 * takes the command from the first argument, then sorts the rest into files and options, passing
 * each option through the option table. checkOperands comes last, because its rules compare
 * options with each other and with the files and so need the whole line. trimProblem stands apart
 * from parsing, since it needs the length of a probed clip.
 */
#include "CliOptions.h"
#include "CliOptionTable.h"
#include "CliOutput.h"

#include "Models/MediaType.h"

#include <QFileInfo>
#include <QSet>

using namespace CliOptionTable;

namespace {

// Gives the command's bit for comparing with the table's rows. Help and version give 0, which
// shares no bit with any row, so they take no options.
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

// These spellings appear again in the comparisons of parseCliArguments, and its search for a help
// topic uses this function; a renamed command has to change in both places. Help and version give
// a null string.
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

// Options that name the one LUT or watermark of a run: a second one is a mistake, not an override.
bool takenOnce(const QString& name) {
    // Other options may be repeated, and the last value stays: "--exposure 1 --exposure 2" leaves
    // 2.
    return name == QLatin1String("--lut") || name == QLatin1String("--watermark");
}

// Returns the message of the first broken rule, so the order of the checks decides which of
// several mistakes the user hears about.
std::optional<QString> checkOperands(const CliOptions& options) {
    const QString name = commandName(options.command);
    switch (options.command) {
    case CliCommand::probe:
        if (options.files.isEmpty()) {
            return CliText::tr("%1: no FILE given").arg(name);
        }
        break;
    case CliCommand::convert: {
        // With --files-from the clips come from the list, so an empty FILE list is no mistake at
        // this point.
        if (options.files.isEmpty() && !options.filesFrom) {
            return CliText::tr("%1: no FILE given").arg(name);
        }
        if (options.skipExisting && options.overwrite) {
            return CliText::tr("--skip-existing, --overwrite: give one of them");
        }
        // A join's name is new on every run: there is never one to skip or replace.
        if (options.combine && (options.skipExisting || options.overwrite)) {
            return CliText::tr("%1: not with --combine")
                .arg(options.skipExisting ? QStringLiteral("--skip-existing")
                                          : QStringLiteral("--overwrite"));
        }
        // A join needs every clip: one that fails always ends it.
        if (options.combine && options.keepGoing) {
            return CliText::tr("%1: not with --combine").arg(QStringLiteral("--keep-going"));
        }
        // The short forms set the same two fields, so "-q --verbose" is caught as well.
        if (options.quiet && options.verbose) {
            return CliText::tr("--quiet, --verbose: give one of them");
        }
        // The dry run's standard output is its script, and it has no results to record.
        if (options.dryRun && (options.json || options.manifest)) {
            return CliText::tr("%1: not with --dry-run")
                .arg(options.json ? QStringLiteral("--json") : QStringLiteral("--manifest"));
        }
        // Counts "-" among the files and as the --files-from value: "convert - --files-from -"
        // gives 1 + 1 and is refused. An absent filesFrom compares unequal and adds 0.
        if (options.files.count(QStringLiteral("-")) + (options.filesFrom == QStringLiteral("-") ? 1 : 0) >
            1) {
            return CliText::tr("-: standard input named more than once; it is read once");
        }
        // Equal points are refused too, as --in 5 --out 5 would leave nothing to cut. A single
        // point can only be judged against the clip's length, which trimProblem does.
        if (options.inPoint && options.outPoint && *options.inPoint >= *options.outPoint) {
            return CliText::tr("--in: %1 is not before --out %2")
                .arg(*options.inPoint)
                .arg(*options.outPoint);
        }
        // A LUT or watermark among the files counts as if given with its option: one of each per run.
        QStringList luts = options.files;
        // The filters work on copies, so options.files itself keeps its LUT and watermark entries.
        luts.removeIf([](const QString& file) { return !MediaType::isLUT(file); });
        QStringList marks = options.files;
        marks.removeIf([](const QString& file) { return !MediaType::isWatermark(file); });
        // The value given with the option goes first, so the message names it ahead of those found
        // among the files. One from the option and one from the files make 2, which is refused
        // below.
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
        // This asks whether the option was given, not what it holds, so --at 0 is a valid request
        // for the start.
        if (options.command == CliCommand::still && !options.at) {
            return CliText::tr("--at: missing (still needs the time of the frame)");
        }
        if (!imageFormatOf(*options.output)) {
            return CliText::tr("--output: %1: name a .png, .jpg or .jpeg file (PNG or JPEG is written)")
                .arg(*options.output);
        }
        break;
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    return std::nullopt;
}

} // namespace

// Each mistake returns at once, so the user sees one problem at a time and a half-filled options
// never leaves this function.
std::variant<CliOptions, CliUsageError> parseCliArguments(const QStringList& arguments) {
    CliOptions options;
    if (arguments.isEmpty()) {
        return CliUsageError{CliText::tr("no command given")};
    }
    // --help and --version win wherever they stand, so that they always answer.
    for (const QString& argument : arguments) {
        // What follows "--" is a file name, so "convert -- --help" means a file called --help.
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // "convert --help" is about convert; the command itself is read below.
            const QString& first = arguments.first();
            // Only the first argument can name the topic: "--help convert" leaves helpTopic at
            // help.
            for (const CliCommand command :
                 {CliCommand::probe, CliCommand::convert, CliCommand::still, CliCommand::grade}) {
                if (first == commandName(command)) {
                    options.helpTopic = command;
                }
            }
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
        // The command has to come first, so an option that the table knows also ends here when it
        // stands before the command.
        return CliUsageError{CliText::tr("unknown option %1").arg(first)};
    } else {
        return CliUsageError{CliText::tr("unknown command \"%1\"").arg(first)};
    }
    const unsigned mask = maskOf(options.command);

    // Holds names without their values, so "--lut=a" and "--lut b" count as the same option given
    // twice.
    QSet<QString> given;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is an operand that stands for standard input, not an option.
        if (onlyFiles || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            options.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        // Only the first "=" splits: "--output=a=b" gives the name --output and the value "a=b".
        // Without one, indexOf returns -1 and the whole argument is the name.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals > 0 ? argument.left(equals) : argument;
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr) {
            return CliUsageError{CliText::tr("unknown option %1").arg(name)};
        }
        // For example --at carries bit 4 and convert is bit 2; 4 & 2 is 0, so "convert --at" is
        // refused.
        if ((spec->commands & mask) == 0) {
            return CliUsageError{
                CliText::tr("%1: not an option of %2").arg(name, commandName(options.command))};
        }
        if (takenOnce(name) && given.contains(name)) {
            return CliUsageError{CliText::tr("%1: given more than once; a run takes one").arg(name)};
        }
        // Recorded only after the check above, which would otherwise refuse the first use.
        given.insert(name);
        QString text;
        // Kept as typed: "--lut=a" adds one entry, while "--lut b" adds two, the second where the
        // value is taken below.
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
            // Only two dashes mark an option here, so "--exposure -1" and "--files-from -" keep
            // their values. A value that itself begins with two dashes has to be joined on with
            // "=".
            if (!hasNext || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                return CliUsageError{CliText::tr("%1: missing value").arg(name)};
            }
            // Moving i on keeps the value from being read again as a file.
            text = arguments.at(++i);
            options.optionArguments << text;
        }
        // A fresh Value for each option, so nothing is carried over from the one before.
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

// Goes by the last extension alone, in any case: "a.b.PNG" gives "png", and a name without an
// extension gives nothing. The pointers lead to string literals, so the caller frees nothing.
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
    // Converting the whole clip instead would report a trim that never happened.
    if (!(duration > 0)) {
        // The condition is written as a negation so that a NaN duration ends here too; "duration
        // <= 0" would let it through.
        return CliText::tr("%1: cannot be trimmed: its length is not known").arg(clip);
    }
    // A missing point stands for the clip's own start or end. With --in 2 --out 30 on a 12 s clip,
    // in is 2 and out becomes 12, a piece of 10 s.
    const double in = options.inPoint.value_or(0);
    // An out point past the end means the end: one --out for clips of several lengths stays usable.
    const double out = std::min(options.outPoint.value_or(duration), duration);
    const QString length = QString::number(duration, 'f', 2);
    // Tested before the length of the piece, so that the message blames --in and not a piece that
    // is too short.
    if (in >= duration) {
        return CliText::tr("%1: --in %2 is at or past its end (%3 s)").arg(clip).arg(in).arg(length);
    }
    // The window would move a point to keep the shortest piece; asked for exact times, refuse instead.
    if (out - in < minimumWindow) {
        // With --in 2 --out 2.5 and a minimum of 1 the piece is 0.5 s and is refused.
        return CliText::tr("%1: the trimmed piece %2 … %3 s is shorter than %4 s (the clip is %5 s long)")
            .arg(clip)
            .arg(in)
            .arg(out)
            .arg(minimumWindow)
            .arg(length);
    }
    return std::nullopt;
}
