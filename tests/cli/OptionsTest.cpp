/*
 * Checks how command lines are read, refused and documented. Some tests call parseCliArguments
 * directly, which returns a variant holding CliOptions when the arguments are accepted; others run
 * the program through runCli to see its exit code, its error text and its help. The names in
 * CliOptionTable are compared with the help, the manual page and the shell completion, so an
 * option added to the table has to be added to these as well. The last test calls trimProblem, the
 * check that needs facts about a clip and not just the arguments.
 */
#include "CliOptionTable.h"
#include "CliOptions.h"
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One refused command line. The second member is looked for anywhere in the first line of standard
// error, so it can be an option name, a value or part of the wording.
struct BadCommandLine {
    QStringList arguments;
    QString named; // what the one-line error must name
};

// The clip path is never created. Exit status 2, where a missing input gives 1, thus shows that
// the arguments were refused before any file was looked at.
TEST(CliOptions, BadCommandLinesGetOneNamedErrorTheUsageAndExitTwo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString clip = dir.filePath(QStringLiteral("a.mp4"));
    // Some cases look almost right: "0,5" has a comma where a point is needed, "inf" is a number
    // to many parsers but is refused, and "--output --dry-run" must not take the second option as
    // the folder's name. A trim whose in and out points are both 0.5 would leave nothing, so equal
    // points are refused as well as reversed ones.
    const QList<BadCommandLine> cases = {
        {{"convert", "--output", out, "--exposure", "abc", clip}, "--exposure"},
        {{"convert", "--output", out, "--exposure=0,5", clip}, "--exposure"},
        {{"convert", "--output", out, "--contrast", "inf", clip}, "--contrast"},
        {{"convert", "--output", out, "--codec", "vp9", clip}, "--codec"},
        {{"convert", "--output", out, "--quality", "best", clip}, "--quality"},
        {{"convert", "--output", out, "--frobnicate", clip}, "--frobnicate"},
        {{"convert", clip, "--output"}, "--output"},
        {{"convert", "--output", "--dry-run", clip}, "--output"},
        {{"convert", "--output", out, "--dry-run=yes", clip}, "--dry-run"},
        {{"convert", "--output", out, "--at", "1", clip}, "--at"},
        {{"convert", "--output", out}, "FILE"},
        {{"probe", "--combine", clip}, "--combine"},
        {{"still", clip, "--output", "x.png", "--at", "1s"}, "--at"},
        {{"still", clip, "--output", "x.png"}, "--at"},
        {{"still", clip, "--at", "1"}, "--output"},
        {{"still", clip, "--output", "x.png", "--at", "1", "--width", "wide"}, "--width"},
        {{"still", clip, "--output", "x.png", "--at", "1", "--width", "0"}, "--width"},
        {{"grade", clip, clip, "--output", "x.png"}, "one FILE"},
        // Only PNG and JPEG are written, and the name says which.
        {{"still", clip, "--at", "1", "--output", "x.tif"}, "--output: x.tif"},
        {{"grade", "in.png", "--output", "x"}, "--output: x"},
        // One look and one watermark per run, however they are given.
        {{"grade", "in.png", "--output", "x.png", "--lut", "a.cube", "--lut", "b.cube"}, "--lut"},
        {{"convert", "--lut", "a.cube", clip, "b.cube"}, "a.cube, b.cube"},
        {{"convert", clip, "a.3dl", "b.cube"}, "a.3dl, b.cube"},
        {{"convert", "--watermark", "a.png", "--watermark", "b.svg", clip}, "--watermark"},
        {{"convert", "--watermark", "a.png", "b.svg", clip}, "a.png, b.svg"},
        // Trims that cannot be cut as asked.
        {{"convert", "--in", "0.8", "--out", "0.2", clip}, "--in"},
        {{"convert", "--in", "0.5", "--out", "0.5", clip}, "--in"},
        // Options of a resumed or scripted run that contradict each other.
        {{"convert", "--skip-existing", "--overwrite", clip}, "--skip-existing, --overwrite"},
        {{"convert", "--combine", "--skip-existing", clip}, "--skip-existing: not with --combine"},
        {{"convert", "--combine", "--overwrite", clip}, "--overwrite: not with --combine"},
        {{"convert", "--combine", "--keep-going", clip}, "--keep-going: not with --combine"},
        {{"convert", "-q", "--verbose", clip}, "--quiet, --verbose"},
        {{"convert", "--dry-run", "--json", clip}, "--json: not with --dry-run"},
        {{"convert", "--dry-run", "--manifest", "m.jsonl", clip}, "--manifest: not with --dry-run"},
        {{"convert", "--encoder", "quicksync", clip}, "--encoder: \"quicksync\""},
        {{"convert", "-", "--files-from", "-"}, "-: standard input"},
        {{"convert", "--recursive"}, "no FILE"},
        {{"export", clip}, "export"},
        {{}, "command"},
    };
    for (const BadCommandLine& bad : cases) {
        const CliRun run = runCli(bad.arguments);
        const std::string where = bad.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << where;
        // This has to stop the test, since first() must not be called on an empty list.
        ASSERT_FALSE(run.errLines().isEmpty()) << where;
        const QString first = run.errLines().first();
        EXPECT_TRUE(first.startsWith(QStringLiteral("loomcut-cli: "))) << where;
        EXPECT_TRUE(first.contains(bad.named)) << where << ": " << first.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral(
            "Usage: loomcut-cli probe FILE...\n       loomcut-cli convert [OPTIONS] FILE|FOLDER|-...")))
            << where;
        // Errors and usage go to standard error, so a script that reads standard output gets no
        // stray text.
        EXPECT_TRUE(run.out.isEmpty()) << where;
    }
    // Nothing was converted, and not even the output folder was made.
    EXPECT_FALSE(QDir(out).exists());
}

// Every number has its range stated on its line of --help and checked before anything runs: the limits
// themselves are taken, a step past either is refused naming the option and the value.
TEST(CliOptions, EveryNumberIsCheckedAgainstTheRangeThatHelpStates) {
    // One numeric option with the limits that must be accepted and the values that must be
    // refused. The help text is compared as written, so a change of range has to be made here and
    // in --help together.
    struct Range {
        QStringList command; // the option goes after these
        QString option;
        QString helpText; // on the option's line of --help
        QString low, high;
        QStringList outside;
    };
    const QStringList convert = {"convert", "a.mp4"};
    // --at is required by still, so it is given here to leave --width as the one thing that
    // varies. The row that tests --at itself spells out a command without it, so that the option
    // is not given twice.
    const QStringList still = {"still", "a.mp4", "--output", "x.png", "--at", "0"};
    // Where the help says "0 or more" there is no upper limit to test. A huge value such as 1e9 or
    // 1e308 is used as the high one, and the refused values are negative.
    const QList<Range> ranges = {
        {convert, "--exposure", "-3 to 3", "-3", "3", {"-3.01", "3.5", "99"}},
        {convert, "--contrast", "0 to 3", "0", "3", {"-0.1", "3.1"}},
        {convert, "--saturation", "0 to 3", "0", "3", {"-1", "3.01"}},
        {convert, "--temperature", "-250 (cooler) to 250 (warmer)", "-250", "250", {"-251", "300"}},
        {convert, "--in", "0 or more", "0", "1e9", {"-1", "-0.001"}},
        {convert, "--out", "0 or more", "0.5", "1e9", {"-1"}},
        {convert, "--wm-x", "0 to 1", "0", "1", {"-0.1", "5"}},
        {convert, "--wm-y", "0 to 1", "0", "1", {"1.5"}},
        {convert, "--wm-width", "0.05 to 0.8", "0.05", "0.8", {"0.01", "0.9"}},
        {convert, "--wm-opacity", "0.05 to 1", "0.05", "1", {"0", "1.5"}},
        {{"still", "a.mp4", "--output", "x.png"}, "--at", "0 or more", "0", "1e308", {"-1"}},
        {still, "--width", "2 to 4096", "2", "4096", {"1", "8000"}},
    };
    const QString help = runCli({"--help"}).out;
    for (const Range& range : ranges) {
        const std::string where = range.option.toStdString();
        QString line;
        for (const QString& candidate : help.split(u'\n')) {
            // The space after the name keeps a short option from matching a longer one: "--out "
            // is not found in "--output ". Asking for "  --" at the start skips lines that mention
            // the option in passing.
            if (candidate.startsWith(QStringLiteral("  --")) && candidate.contains(range.option + u' ')) {
                line = candidate;
                break;
            }
        }
        // If no line matched, the text is empty and this check fails.
        EXPECT_TRUE(line.contains(range.helpText)) << where << ": " << line.toStdString();
        // The limits are tried in the parser alone, so a.mp4 need not exist. Option and value are
        // separate arguments here, which means that "-3" after --exposure must be read as its
        // value and not as another option.
        for (const QString& limit : {range.low, range.high}) {
            EXPECT_TRUE(std::holds_alternative<CliOptions>(
                parseCliArguments(range.command + QStringList{range.option, limit})))
                << where << ' ' << limit.toStdString();
        }
        // The refused values go through the whole program in the "=" form, so both ways of writing
        // a value are covered. For --exposure=-3.01 the first error line must start with
        // "loomcut-cli: --exposure: -3.01", the value just as it was typed.
        for (const QString& value : range.outside) {
            const CliRun run = runCli(range.command + QStringList{range.option + u'=' + value});
            EXPECT_EQ(run.exitCode, 2) << where << ' ' << value.toStdString();
            // value(0) gives an empty string when there are no lines, so a silent run fails the
            // check and does not crash the test.
            EXPECT_TRUE(run.errLines().value(0).startsWith(QStringLiteral("loomcut-cli: ") + range.option +
                                                           QStringLiteral(": ") + value))
                << where << ' ' << run.err.toStdString();
        }
    }
}

// The direct part mixes "--name=value" with "--name value" and includes a sign on both sides of
// zero: "-0.5" and "+40".
TEST(CliOptions, NumbersReadTheSameUnderAGermanLocale) {
    const auto parsed = parseCliArguments({"grade", "in.png", "--output=out.png", "--exposure", "-0.5",
                                           "--contrast=1.25", "--temperature", "+40", "--lut", "a.cube"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
    const CliOptions& options = std::get<CliOptions>(parsed);
    EXPECT_EQ(options.command, CliCommand::grade);
    EXPECT_EQ(options.files, QStringList{"in.png"});
    EXPECT_EQ(options.output, QStringLiteral("out.png"));
    // Exact comparison is fine here: -0.5, 1.25 and 40 have exact binary forms.
    EXPECT_EQ(options.exposure, -0.5);
    EXPECT_EQ(options.contrast, 1.25);
    EXPECT_EQ(options.temperature, 40.0);
    // An option that was not given stays without a value, which keeps it distinct from one that
    // was given its neutral value.
    EXPECT_FALSE(options.saturation.has_value());

    // Through the binary, under a locale whose decimal separator is a comma.
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so the result does not depend on what the test
    // machine has set.
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const CliRun run =
        runCli({"grade", "missing.png", "--output", "out.png", "--exposure", "0.5"}, 30000, german);
    // The point of the run is how far it gets. Status 1 with missing.png named means that "0.5"
    // was accepted and the program went on to the input file; a refused number would end with 2
    // and name --exposure.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.contains(QStringLiteral("--exposure"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("missing.png"))) << run.err.toStdString();
}

TEST(CliOptions, ConvertOptionsAreReadAndFilesMayFollowADoubleDash) {
    // After "--" nothing is read as an option, so "--odd name.mp4" becomes a file. It joins a.mp4,
    // given before the dashes, and the order is kept.
    const auto parsed = parseCliArguments(
        {"convert",      "--codec", "h264",      "--quality",   "small",    "--remove-audio", "--combine",
         "--in",         "0.5",     "--out=2",   "--watermark", "logo.svg", "--wm-x",         "0.1",
         "--wm-opacity", "0.5",     "--dry-run", "a.mp4",       "--",       "--odd name.mp4"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
    const CliOptions& options = std::get<CliOptions>(parsed);
    EXPECT_EQ(options.codec, VideoCodec::h264);
    EXPECT_EQ(options.quality, QualityPreset::small);
    EXPECT_TRUE(options.removeAudio);
    EXPECT_TRUE(options.combine);
    EXPECT_TRUE(options.dryRun);
    EXPECT_EQ(options.inPoint, 0.5);
    EXPECT_EQ(options.outPoint, 2.0);
    EXPECT_EQ(options.watermark, QStringLiteral("logo.svg"));
    // 0.1 has no exact binary form, but the text and the literal are rounded to the same nearest
    // double, so they compare equal.
    EXPECT_EQ(options.wmX, 0.1);
    EXPECT_FALSE(options.wmY.has_value());
    EXPECT_EQ(options.wmOpacity, 0.5);
    EXPECT_EQ(options.files, (QStringList{"a.mp4", "--odd name.mp4"}));
}

// Every option of the table is in the help, the manual page and the completion; each command's own help
// holds its options and no other command's.
TEST(CliOptions, HelpManualAndCompletionDocumentEveryOption) {
    const CliRun run = runCli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The folder comes from a macro joined to the literal when the test is compiled. A file that
    // cannot be opened reads as empty, which the two assertions below report before any option is
    // looked for.
    const auto read = [](const char* name) {
        QFile file(QStringLiteral(LOOMCUT_DATA_DIR "/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The manual writes a dash as \-.
    const QString manual = read("loomcut-cli.1").replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString completion = read("loomcut-cli.bash-completion");
    ASSERT_FALSE(manual.isEmpty());
    ASSERT_FALSE(completion.isEmpty());
    for (const char* word : {"probe FILE", "convert [OPTIONS] FILE", "still FILE", "grade IMAGE", "--help",
                             "--version", "130", "143", "129"}) {
        EXPECT_TRUE(run.out.contains(QLatin1String(word))) << word;
    }
    // With each bit of the mask set, the table returns the options of all commands together.
    for (const QString& option : CliOptionTable::optionNames(~0u)) {
        // The lookahead refuses a match that goes on with a small letter or a dash. Without it
        // "--out" would count as documented wherever "--output" appears.
        const QRegularExpression named(QRegularExpression::escape(option) + QStringLiteral("(?![a-z-])"));
        EXPECT_TRUE(run.out.contains(named)) << option.toStdString();
        EXPECT_TRUE(manual.contains(named)) << option.toStdString();
        EXPECT_TRUE(completion.contains(named)) << option.toStdString();
    }

    const QString convertHelp = runCli({"convert", "--help"}).out;
    for (const QString& option : CliOptionTable::optionNames(CliOptionTable::onConvert)) {
        EXPECT_TRUE(convertHelp.contains(option)) << option.toStdString();
    }
    // --at belongs to still, so the help of convert must not show it; the help of still is checked
    // the other way round below, with --skip-existing.
    EXPECT_FALSE(convertHelp.contains(QStringLiteral("--at "))) << convertHelp.toStdString();
    EXPECT_TRUE(convertHelp.contains(QStringLiteral("Exit status")));
    // Asked in the middle of a command line it answers the same, and runs nothing.
    EXPECT_EQ(runCli({"convert", "--codec", "h264", "--help", "a.mp4"}).out, convertHelp);
    const QString stillHelp = runCli({"still", "-h"}).out;
    EXPECT_TRUE(stillHelp.contains(QStringLiteral("--at "))) << stillHelp.toStdString();
    EXPECT_FALSE(stillHelp.contains(QStringLiteral("--skip-existing")));

    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("loomcut-cli "))) << version.out.toStdString();
}

} // namespace

namespace {

// Converting the whole clip where a piece was asked for would be a wrong result reported as done.
TEST(CliOptions, ATrimOfAClipOfUnknownLengthIsRefused) {
    // An in point alone is enough to count as a trim; the out point is left unset.
    CliOptions options;
    options.inPoint = 1;
    const auto problem = trimProblem(options, QStringLiteral("live.webm"), 0, 0.12);
    // The result is dereferenced next, so the test has to stop here if there is no message.
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, QStringLiteral("live.webm: cannot be trimmed: its length is not known"));
    EXPECT_FALSE(trimProblem(CliOptions{}, QStringLiteral("live.webm"), 0, 0.12)); // nothing asked
}

} // namespace
