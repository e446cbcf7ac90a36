/*
 * Runs the real program's convert command and checks what its caller can see: the exit status, the
 * lines on both outputs and the files left in the folder. The statuses seen here are 0 for a full
 * success, 1 when something could not be read or converted, 2 for a trim that is refused, and 128
 * plus the signal for a stopped run. Tests that need a broken tool link a script under its name
 * into a folder put first on the child's PATH. Tests that send a signal drive QProcess themselves,
 * because runCli returns only after the program has ended.
 */
#include "CliRunner.h"
#include "ConvertFixture.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using ConvertCommand = ConvertFixture;

TEST_F(ConvertCommand, ThreeClipsBecomeThreeFilesAndTheRunSaysDone) {
    const QStringList clips = {clip("a.mp4"), clip("b.mp4"), clip("c.mp4")};
    const QString out = path("out");

    const CliRun run = runCli(QStringList{"convert", "--output", out} + fast + clips);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines().last(), QStringLiteral("Done: converted 3 clips."));
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    for (const QString& name : filesIn(out)) {
        const QJsonObject info = probe(QDir(out).filePath(name));
        EXPECT_EQ(info.value("codecName").toString(), QStringLiteral("h264")) << name.toStdString();
        EXPECT_NEAR(info.value("duration").toDouble(), 1.0, 0.1) << name.toStdString();
    }
    // Not a terminal: one plain line per start (in list order) and per finished clip (in the order they
    // finish, which clips converting side by side decide).
    const QStringList progress = run.errLines();
    EXPECT_EQ(progress.filter(QStringLiteral("Converting ")),
              (QStringList{"Converting 1/3: a.mp4", "Converting 2/3: b.mp4", "Converting 3/3: c.mp4"}));
    // The number is the clip's place in the list and not a count of finished clips, so b.mp4 is
    // 2/3 even if it finishes first. That makes the sorted lines predictable.
    QStringList finished = progress.filter(QStringLiteral("Converted "));
    finished.sort();
    EXPECT_EQ(finished, (QStringList{"Converted 1/3: a.mp4 -> " + QDir(out).filePath("a_graded.mp4"),
                                     "Converted 2/3: b.mp4 -> " + QDir(out).filePath("b_graded.mp4"),
                                     "Converted 3/3: c.mp4 -> " + QDir(out).filePath("c_graded.mp4")}));

    // A second run never overwrites: the names move on.
    const CliRun again = runCli(QStringList{"convert", "--output", out} + fast + clips.mid(0, 1));
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.outLines().last(), QStringLiteral("Done: converted 1 clip."));
    // a_graded.mp4 is there from the first run, so the same clip now becomes a_graded-2.mp4.
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("a_graded-2.mp4")));
}

TEST_F(ConvertCommand, AMissingFileIsReportedAndTheOthersGoOn) {
    const QString out = path("out");
    const CliRun run = runCli(QStringList{"convert", "--output", out} + fast +
                              QStringList{clip("a.mp4"), path("gone.mp4"), clip("b.mp4")});
    // One input that cannot be converted makes the status 1, although the other two are converted
    // and the last line counts only those.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(path("gone.mp4") + QStringLiteral(": No such file.")))
        << run.err.toStdString();
    EXPECT_EQ(run.outLines().last(), QStringLiteral("Done: converted 2 clips."));
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "b_graded.mp4"}));
}

TEST_F(ConvertCommand, AnOutputFolderThatCannotBeMadeFailsEachClipWithTheReason) {
    // A plain file stands where the path needs a folder, so file/out cannot be created whatever
    // rights the test runs with.
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString out = path("file/out");
    const CliRun run =
        runCli(QStringList{"convert", "--output", out} + fast + QStringList{clip("a.mp4"), clip("b.mp4")});
    EXPECT_EQ(run.exitCode, 1);
    // The folder is the same for both clips, yet each clip gets its own failure line, so a reader
    // of the log can account for the whole list.
    const QStringList failures = run.errLines().filter(QStringLiteral("Failed "));
    ASSERT_EQ(failures.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(failures[0].startsWith(
        QStringLiteral("Failed 1/2: a.mp4: Could not create the output folder ") + out));
    EXPECT_TRUE(failures[1].startsWith(
        QStringLiteral("Failed 2/2: b.mp4: Could not create the output folder ") + out));
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Not a directory"))) << failures[0].toStdString();
}

TEST_F(ConvertCommand, TrimAudioAndWatermarkOptionsReachTheExport) {
    QImage logo(40, 20, QImage::Format_RGBA8888);
    // Not fully opaque: at alpha 200 of 255 about 78 percent of the red covers the picture and the
    // rest shows through. The colour limits at the end follow from this.
    logo.fill(QColor(255, 0, 0, 200));
    ASSERT_TRUE(logo.save(path("logo.png")));
    const QString out = path("out");
    const CliRun run = runCli(QStringList{"convert", "--output", out, "--in", "0.2", "--out", "0.7",
                                          "--remove-audio", "--watermark", path("logo.png"), "--wm-x", "1",
                                          "--wm-y", "0", "--wm-width", "0.25", "--wm-opacity", "1"} +
                              fast + QStringList{clip("a.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject info = probe(QDir(out).filePath("a_graded.mp4"));
    // From 0.2 to 0.7 s is 0.5 s; the margin allows for a cut that falls on whole frames.
    EXPECT_NEAR(info.value("duration").toDouble(), 0.5, 0.08);
    EXPECT_FALSE(info.value("hasAudio").toBool());

    // x 1 was pulled back into the frame: the watermark sits at the right edge, top row.
    ASSERT_EQ(runCli({"still", QDir(out).filePath("a_graded.mp4"), "--at", "0.2", "--width", "320",
                      "--output", path("frame.png")})
                  .exitCode,
              0);
    const QImage frame = QImage(path("frame.png")).convertToFormat(QImage::Format_RGB888);
    // At a quarter of the width the mark takes 80 of 320 pixels, x 240 to 319, and half that in
    // height. The point at x 310, y 5 is inside it; had the mark stayed beyond the edge, the bare
    // picture would be here.
    const QColor corner = frame.pixelColor(frame.width() - 10, 5);
    // Red gets at least 200 from the mark itself, and green at most 55 from the picture behind it,
    // so both limits leave some room for encoding.
    EXPECT_GT(corner.red(), 180);
    EXPECT_LT(corner.green(), 90);
}

// The command line is asked for exact times: a trim that the clip cannot give is refused, naming the clip,
// before anything converts; the window's clamping would export some other piece.
TEST_F(ConvertCommand, ATrimAClipCannotGiveIsRefusedBeforeAnythingConverts) {
    // The pair is about 1 s and 0.5 s long, so one trim can suit the first clip and not the
    // second.
    testsupport::ClipSpec shortSpec;
    shortSpec.seconds = 0.5;
    const QStringList clips = {clip("long.mp4"), clip("short.mp4", shortSpec)};
    struct Case {
        QStringList trim;
        QStringList named; // the clips the errors name
    };
    // A start at 5 is past both ends, and 0.6 only past the short clip's. A start at 0.95 leaves
    // the long clip about 0.05 s, too little to be accepted, and 0.3 to 0.35 or an end at 0.05
    // leaves both as little. From 0.45 to 2 the short clip has about 0.05 s left while the long
    // one still has 0.55 s, so only the short one is named.
    const QList<Case> cases = {
        {{"--in", "5"}, {"long.mp4", "short.mp4"}},
        {{"--in", "0.6"}, {"short.mp4"}},
        {{"--in", "0.95"}, {"long.mp4", "short.mp4"}},
        {{"--in", "0.3", "--out", "0.35"}, {"long.mp4", "short.mp4"}},
        {{"--out", "0.05"}, {"long.mp4", "short.mp4"}},
        {{"--in", "0.45", "--out", "2"}, {"short.mp4"}},
    };
    const QString out = path("out");
    for (const Case& c : cases) {
        const CliRun run = runCli(QStringList{"convert", "--output", out} + fast + c.trim + clips);
        const std::string where = c.trim.join(u' ').toStdString();
        // Status 2 sets a refused trim apart from the 1 of a conversion that failed.
        EXPECT_EQ(run.exitCode, 2) << where;
        QStringList named;
        for (const QString& line : run.errLines()) {
            // The second field between colons is the clip: a line with the program, long.mp4 and
            // the reason gives long.mp4.
            named << line.section(QStringLiteral(": "), 1, 1);
        }
        // Each error line adds an entry, so this also fails when a clip is named twice or some
        // other message is printed.
        EXPECT_EQ(named, c.named) << where << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Converting"))) << where;
        // The cases share one output folder, which works because a refused run leaves nothing in
        // it.
        EXPECT_TRUE(filesIn(out).isEmpty()) << where;
    }
    // An out point past the end means the end, so one trim serves clips of several lengths.
    const CliRun fits =
        runCli(QStringList{"convert", "--output", out, "--in", "0.2", "--out", "0.8"} + fast + clips);
    ASSERT_EQ(fits.exitCode, 0) << fits.err.toStdString();
    // The long clip gives 0.8 - 0.2 = 0.6 s. The short one ends at 0.5 s, so it gives 0.5 - 0.2 =
    // 0.3 s.
    EXPECT_NEAR(probe(QDir(out).filePath("long_graded.mp4")).value("duration").toDouble(), 0.6, 0.08);
    EXPECT_NEAR(probe(QDir(out).filePath("short_graded.mp4")).value("duration").toDouble(), 0.3, 0.08);
}

TEST_F(ConvertCommand, AnUnreadableWatermarkStopsBeforeAnythingIsConverted) {
    QFile fake(path("logo.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not an image");
    fake.close();
    const QString out = path("out");
    // The picture is given once with its option and once as a bare name among the clips; both ways
    // must stop the run with the same message.
    for (const QStringList& how :
         {QStringList{"--watermark", path("logo.png")}, QStringList{path("logo.png")}}) {
        const CliRun run =
            runCli(QStringList{"convert", "--output", out} + fast + how + QStringList{clip("a.mp4")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Could not read that watermark.")))
            << run.err.toStdString();
        EXPECT_TRUE(filesIn(out).isEmpty());
    }
}

// The printed commands are the run: saved and run with sh, they write the same files a real run writes,
// and run again they replace nothing.
TEST_F(ConvertCommand, DryRunPrintsAScriptThatShRunsIntoTheSameFiles) {
    // Quotes, spaces, brackets, a semicolon and a dollar sign mean something to sh, so the script
    // works only if each name is quoted.
    const QStringList clips = {clip("it's a clip.mp4"), clip("b [1];$x.mp4")};
    const QStringList look = {"--exposure", "0.5", "--saturation", "1.4"};
    // Two folder levels are missing and one has a space, so the script itself must create the
    // whole path.
    const QString dryFolder = path("dry out/new");
    const QString realFolder = path("real out");
    const QString temp = path("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's temporary files go into an empty folder of this test, so a leftover can be
    // found without mistaking another run's files for it.
    environment.insert(QStringLiteral("TMPDIR"), temp);

    const CliRun dry =
        runCli(QStringList{"convert", "--dry-run", "--output", dryFolder} + fast + look + clips, 120000,
               environment);
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    const QStringList lines = dry.outLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("#!/bin/sh"));
    EXPECT_EQ(lines.last(), QStringLiteral("# Done: converted 2 clips."));
    // One command for each clip. The pattern lets no # come before ffmpeg, so comment lines of the
    // script are not counted.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^[^#]*ffmpeg "))).size(), 2)
        << dry.out.toStdString();
    // Nothing ran, so nothing is said to be converted, and nothing was written: no folder, no working files.
    EXPECT_FALSE(dry.err.contains(QStringLiteral("Converted"))) << dry.err.toStdString();
    // Looks at the upper of the two missing levels, so a path made only halfway is noticed too.
    EXPECT_FALSE(QFileInfo::exists(path("dry out"))) << "a dry run made the output folder";
    EXPECT_TRUE(QDir(temp).entryList({"loomcut-cli-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0);

    QFile script(path("commands.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(dry.out.toUtf8());
    script.close();
    // The file was written without the right to execute, so it is handed to sh by name. A value
    // here means that the script ended with success.
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    ASSERT_EQ(runCli(QStringList{"convert", "--output", realFolder} + fast + look + clips).exitCode, 0);

    const QStringList names = {"b [1];$x_graded.mp4", "it's a clip_graded.mp4"};
    // The names are in the folder's order, b before i, and not in the order of the command line.
    EXPECT_EQ(filesIn(dryFolder), names);
    EXPECT_EQ(filesIn(realFolder), names);
    QStringList checksums;
    for (const QString& name : names) {
        const QString fromShell = frameChecksums(QDir(dryFolder).filePath(name));
        // An empty result on both sides would pass the comparison that follows.
        EXPECT_FALSE(fromShell.isEmpty());
        EXPECT_EQ(fromShell, frameChecksums(QDir(realFolder).filePath(name))) << name.toStdString();
        checksums << fromShell;
    }
    // Run again, the script stops at the first file that is there and leaves every file as it was.
    EXPECT_FALSE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    EXPECT_EQ(filesIn(dryFolder), names);
    // Compared with the checksums taken before the second run, this shows that the file the script
    // stopped at still has its old pictures.
    EXPECT_EQ(frameChecksums(QDir(dryFolder).filePath(names.first())), checksums.first());

    // Every clip got the look, the selected first one too: its picture differs from an ungraded export.
    const CliRun plain = runCli(QStringList{"convert", "--dry-run", "--output", dryFolder} + fast + clips);
    ASSERT_EQ(plain.exitCode, 0);
    const QStringList graded = lines.filter(QStringLiteral("ffmpeg "));
    const QStringList ungraded = plain.outLines().filter(QStringLiteral("ffmpeg "));
    ASSERT_EQ(ungraded.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(graded[i], ungraded[i]) << graded[i].toStdString();
    }
}

// A grade baked into a cube is baked by the script too: once for the clips that share it, and the files
// come out as a real run makes them.
TEST_F(ConvertCommand, DryRunOfABakedGradeBakesInItsScript) {
    const QStringList clips = {clip("a.mp4"), clip("b.mp4")};
    QFile lut(path("look.cube"));
    ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
    // Size 2 needs 2 x 2 x 2 = 8 rows, one for each corner of the colour cube. A few corners are
    // moved a little from where they would leave colours alone, so the LUT really changes the
    // picture.
    lut.write("LUT_3D_SIZE 2\n0.1 0 0\n1 0 0.1\n0 0.9 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n0.9 1 1\n");
    lut.close();
    const QStringList look = {"--lut", lut.fileName(), "--exposure", "0.3", "--temperature", "40"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The real run further down gets the same environment, because the two can only be compared
    // when both bake the grade.
    environment.insert(QStringLiteral("LOOMCUT_GRADE_GRAPH"), QStringLiteral("baked"));

    const QString dryFolder = path("dry");
    const CliRun dry =
        runCli(QStringList{"convert", "--dry-run", "--output", dryFolder} + fast + look + clips, 120000,
               environment);
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    const QStringList lines = dry.outLines();
    // The bake is the line with nullsrc as its source. There is one for two clips, since both have
    // the same look.
    EXPECT_EQ(lines.filter(QStringLiteral("nullsrc=")).size(), 1) << dry.out.toStdString();
    // Asking for .mp4 as well as an input keeps only the lines that convert a clip.
    const QStringList conversions = lines.filter(QStringLiteral(" -i ")).filter(QStringLiteral(".mp4"));
    ASSERT_EQ(conversions.size(), 2) << dry.out.toStdString();
    for (const QString& line : conversions) {
        // The conversion reads the baked cube. A colorbalance filter beside it would mean that
        // part of the grade was still done outside the cube.
        EXPECT_TRUE(line.contains(QStringLiteral("baked-"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("colorbalance"))) << line.toStdString();
    }

    QFile script(path("commands.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(dry.out.toUtf8());
    script.close();
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    const QString realFolder = path("real");
    const CliRun real =
        runCli(QStringList{"convert", "--output", realFolder} + fast + look + clips, 120000, environment);
    ASSERT_EQ(real.exitCode, 0) << real.err.toStdString();
    const QStringList names = {"a_graded.mp4", "b_graded.mp4"};
    ASSERT_EQ(filesIn(dryFolder), names);
    ASSERT_EQ(filesIn(realFolder), names);
    for (const QString& name : names) {
        // Equal checksums show that the cube baked by the script gives the same pictures as the
        // one a real run makes.
        EXPECT_EQ(frameChecksums(QDir(dryFolder).filePath(name)),
                  frameChecksums(QDir(realFolder).filePath(name)))
            << name.toStdString();
    }
}

TEST_F(ConvertCommand, DryRunOfAJoinWritesOnlyWhatItsScriptNeedsAndSaysWhere) {
    const QStringList clips = {clip("a.mp4"), clip("b.mp4")};
    const QString lut = path("look.cube");
    {
        // The inner block closes the file at its end, so the rows are on disk before the program
        // reads them.
        QFile file(lut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    const QString out = path("out");
    const QString temp = path("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);
    // Lists the folder afresh at each call, as it is asked once while a working folder must exist
    // and once when none may.
    const auto workingFolders = [&temp] {
        return QDir(temp).entryList({"loomcut-cli-*"}, QDir::AllEntries | QDir::Hidden);
    };

    const CliRun dry =
        runCli(QStringList{"convert", "--dry-run", "--combine", "--lut", lut, "--output", out} + fast + clips,
               120000, environment);
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.outLines().last(), QStringLiteral("# Done: combined 2 clips into one video."));
    // The output folder is left for the script to make, even though this dry run does write
    // working files elsewhere.
    EXPECT_FALSE(QFileInfo::exists(out)) << filesIn(out).join(u',').toStdString();
    EXPECT_FALSE(dry.err.contains(QStringLiteral("Converted")) ||
                 dry.err.contains(QStringLiteral("Combined")))
        << dry.err.toStdString();
    // The staged LUT and the parts' folder are what the commands read and write; the run names where.
    const QStringList kept =
        dry.errLines().filter(QStringLiteral("Working files for these commands are kept in "));
    ASSERT_EQ(kept.size(), 1) << dry.err.toStdString();
    // Takes everything after the phrase, so a path with spaces stays whole.
    const QString working = kept.first().section(QStringLiteral(" kept in "), 1);
    // Exactly one working folder is left, and it is the one the message names; a second one would
    // be litter that nobody is told about.
    EXPECT_EQ(workingFolders(), QStringList{QFileInfo(working).fileName()});

    QFile script(path("commands.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(dry.out.toUtf8());
    script.close();
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    // The name of a joined video is not known beforehand, so it is found by its fixed beginning.
    const QStringList joined = QDir(out).entryList({"Loomcut_*.mp4"}, QDir::Files);
    ASSERT_EQ(joined.size(), 1) << filesIn(out).join(u',').toStdString();
    EXPECT_EQ(filesIn(out), joined) << "the join's list of parts was left in the output folder";
    // Two clips of about 1 s each give 2 s; the margin is wider than for a single clip because two
    // lengths add up.
    EXPECT_NEAR(probe(QDir(out).filePath(joined.first())).value("duration").toDouble(), 2.0, 0.15);
    // A second run of the script must fail at the existing video and not replace it or add
    // another.
    EXPECT_FALSE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    EXPECT_EQ(QDir(out).entryList({"Loomcut_*.mp4"}, QDir::Files), joined);
    // The first dry run's folder was kept on purpose. It has to go now, or the last check would
    // find it and blame the failed run.
    QDir(working).removeRecursively();

    // A dry run that fails leaves no working folder behind.
    const CliRun failed = runCli({"convert", "--dry-run", "--lut", lut, "--output", out, path("missing.mp4")},
                                 60000, environment);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
}

// What is not converted is said, with why, and the run does not end as a success.
TEST_F(ConvertCommand, AnInputThatIsNotConvertedIsReportedAndTheRunFails) {
    const QString a = clip("a.mp4");
    const QString b = clip("b.mp4");
    QFile notes(path("x.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("notes\n");
    notes.close();
    // The link has a name of its own but leads to a.mp4, so it is a repeat that comparing paths as
    // text would miss.
    ASSERT_TRUE(QFile::link(a, path("link.mp4")));
    const QString out = path("out");
    // Five inputs hold two distinct videos. The text file, the second a.mp4 and the link to it are
    // each skipped with a line of their own.
    const CliRun run = runCli(QStringList{"convert", "--output", out} + fast +
                              QStringList{a, path("x.txt"), a, path("link.mp4"), b});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList errors =
        run.errLines().filter(QRegularExpression(QStringLiteral("^loomcut-cli: .*skipped")));
    // Three lines, in the order the checks are made and not in the order of the inputs: the text
    // file stands second on the command line but is reported last.
    ASSERT_EQ(errors.size(), 3) << run.err.toStdString();
    // The names are checked as they are read, the file of no video type once the probe has looked in it.
    EXPECT_TRUE(
        errors[0].startsWith(QStringLiteral("loomcut-cli: ") + a + QStringLiteral(": skipped: named more")));
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("loomcut-cli: ") + path("link.mp4")));
    EXPECT_EQ(errors[2], QStringLiteral("loomcut-cli: ") + path("x.txt") +
                             QStringLiteral(": skipped: x.txt is not a video."));
    // Only converted clips are counted in the last line, while the status of 1 tells a calling
    // script that something was left out.
    EXPECT_EQ(run.outLines().last(), QStringLiteral("Done: converted 2 clips."));
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "b_graded.mp4"}));
}

// When one part of a join fails, no clip is both converted and not: each gets one verdict.
TEST_F(ConvertCommand, AFailedJoinGivesEveryClipOneVerdict) {
    const QStringList clips = {clip("a.mp4"), clip("b.mp4"), clip("c.mp4")};
    const QString tools = path("tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-ffmpeg-failing-on.sh")),
                            QDir(tools).filePath("ffmpeg")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOOMCUT_REAL_FFMPEG"),
                       QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    // The full path of the middle clip is the trigger, so only its part fails; the real ffmpeg
    // does the others.
    environment.insert(QStringLiteral("LOOMCUT_FAKE_FAIL_ON"), clips[1]);
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));

    const QString out = path("out");
    // With one job the order is fixed: the part of a.mp4 is made, b.mp4 fails, and c.mp4 has not
    // been started. Each of the three possible fates appears once.
    const CliRun run =
        runCli(QStringList{"convert", "--jobs", "1", "--combine", "--output", out} + fast + clips, 120000,
               environment);
    EXPECT_EQ(run.exitCode, 1);
    // Converted is in the pattern although none is expected, so a clip first called converted and
    // then taken back would show up as an extra line.
    const QStringList verdicts =
        run.errLines().filter(QRegularExpression(QStringLiteral("^(Converted|Not converted|Failed) \\d/3")));
    EXPECT_EQ(verdicts,
              (QStringList{"Failed 2/3: b.mp4 is damaged: its video cannot be read.",
                           "Not converted 1/3: a.mp4 (its part was made, but the join did not happen)",
                           "Not converted 3/3: c.mp4 (the run ended before it)"}))
        << run.err.toStdString();
    // The part made from a.mp4 must not stay behind either, as it is not the video that was asked
    // for.
    EXPECT_TRUE(filesIn(out).isEmpty());
}

// A job scheduler's stop is SIGTERM to the program; Ctrl+C in a terminal is SIGINT to the whole foreground
// group (ffmpeg runs in a group of its own, so the stop reaches it through the program); a closed terminal is
// SIGHUP. Each ends the run cleanly with 128 + the signal and names the command that finishes the batch.
TEST_F(ConvertCommand, ASignalMidRunStopsWithItsStatusAndLeavesNoPartialFile) {
    // Only the middle clip is long, and clips run one at a time, so the signal finds one finished,
    // one half done and one still waiting.
    testsupport::ClipSpec longSpec;
    longSpec.seconds = 40;
    const QStringList clips = {clip("a.mp4"), clip("long.mp4", longSpec), clip("c.mp4")};
    struct Stop {
        int signal;
        bool wholeGroup;
        int status;
    };
    // The numbers are 128 + 15 for SIGTERM, 128 + 2 for SIGINT and 128 + 1 for SIGHUP. SIGINT
    // comes twice: to the program alone and to its whole group.
    for (const Stop stop : {Stop{SIGTERM, false, 143}, Stop{SIGINT, false, 130}, Stop{SIGINT, true, 130},
                            Stop{SIGHUP, false, 129}}) {
        // Signal and target are both in the name, so the two SIGINT rounds do not share a folder
        // and each begins with an empty one.
        const QString out = path(QStringLiteral("out-%1-%2").arg(stop.signal).arg(stop.wholeGroup));
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        // High-quality HEVC: slow enough to be caught in the middle. setsid gives the program a process
        // group of its own, as a shell gives each job.
        process.start(QStringLiteral("setsid"),
                      QStringList{cliPath(), "convert", "--jobs", "1", "--output", out, "--codec", "hevc"} +
                          clips);
        // setsid turns into the program without a further process, so this id is the program's own
        // and also that of its group. The negative id passed to kill below depends on that.
        ASSERT_TRUE(process.waitForStarted());
        QString err;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                err += QString::fromUtf8(process.readAllStandardError());
                return err.contains(QStringLiteral("Converting 2/3"));
            },
            60000))
            << err.toStdString();
        // The line about the second clip can come before its file does. Waiting for the hidden
        // partial file makes the signal arrive while there is something to clean up.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !filesIn(out).filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty(); },
            10000));
        ::kill(stop.wholeGroup ? -pid_t(process.processId()) : pid_t(process.processId()), stop.signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        // The program has to end by itself with the status; dying from the signal would count as a
        // crash here.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), stop.status) << stop.signal;
        err += QString::fromUtf8(process.readAllStandardError());
        const QStringList errLines = err.split(u'\n', Qt::SkipEmptyParts);
        // The command is on the line after this one, so its place is looked up first; -1 would
        // mean that no command was offered.
        const qsizetype finish = errLines.indexOf(QStringLiteral("To finish the batch:"));
        ASSERT_GE(finish, 0) << err.toStdString();
        const QString command = errLines.value(finish + 1);
        // The finished a.mp4 is left out, and the stopped clip comes first because it has to be
        // done again from its start. After the two hyphens, words are read as names even if they
        // begin with a hyphen.
        EXPECT_TRUE(command.endsWith(QStringLiteral(" -- ") + clips.at(1) + u' ' + clips.at(2)))
            << command.toStdString();
        const QStringList outLines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(outLines.isEmpty());
        EXPECT_EQ(outLines.last(), QStringLiteral("Conversion stopped."));
        // The finished clip stays; nothing of the stopped one, nothing of the one after it.
        EXPECT_EQ(filesIn(out), QStringList{"a_graded.mp4"});
        // The folder's path is looked for in the command line of any process, so a program that
        // lingers is found as well as its tool.
        EXPECT_FALSE(testsupport::runTool(QStringLiteral("pgrep"), {"-f", out}).has_value())
            << "an ffmpeg writing into the folder is still running";
    }
}

// A program killed outright cannot tidy up, but the tool it started must not go on alone.
TEST_F(ConvertCommand, AKilledProgramTakesItsToolDown) {
    testsupport::ClipSpec longSpec;
    longSpec.seconds = 40;
    const QString out = path(QStringLiteral("out-killed"));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(cliPath(),
                  QStringList{"convert", "--output", out, "--codec", "hevc", clip("long.mp4", longSpec)});
    ASSERT_TRUE(process.waitForStarted());
    // A hidden file in the folder shows that ffmpeg has begun to write, which is the moment this
    // test needs.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !filesIn(out).filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty(); }, 60000));
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("pgrep"), {"-f", out}).has_value());
    // This is SIGKILL, which a program cannot catch, so none of its own stopping code runs here.
    process.kill();
    ASSERT_TRUE(process.waitForFinished(5000));
    // The tool may take a moment to end after its parent, so the check is repeated for up to 5 s.
    // No partial file is looked for, since nothing is left to remove it.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return !testsupport::runTool(QStringLiteral("pgrep"), {"-f", out}).has_value();
        },
        5000))
        << "ffmpeg went on writing after the program was killed";
}

// A reader that goes away early (`| head -n 1`) must not leave the run half done in the folder.
TEST_F(ConvertCommand, AClosedOutputPipeDoesNotAbandonTheRun) {
    const QString out = path("out");
    // Both outputs go into the pipe, and head closes it after one line, so the program's later
    // messages have no reader while it still has a clip to convert.
    const QString command =
        QStringLiteral("'%1' convert --output '%2' --codec h264 --quality small '%3' '%4' 2>&1 | head -n 1")
            .arg(cliPath(), out, clip("a.mp4"), clip("b.mp4"));
    const auto first = testsupport::runTool(QStringLiteral("/bin/sh"), {"-c", command});
    // The status of a pipeline is that of head, so this says nothing about the program; the files
    // in the folder do.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, QStringLiteral("Converting 1/2: a.mp4\n"));
    // The shell waited for the whole pipeline: the program finished its run.
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "b_graded.mp4"}));
}

// A stop before anything converts ends at once, even with a tool that would never answer.
TEST_F(ConvertCommand, AStopWhileProbingEndsAtOnceAndTakesTheToolDown) {
    const QString tools = path("tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    // A script that does not answer takes the place of ffprobe, so the run stays in its probing
    // step until it is stopped.
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-hang.sh")),
                            QDir(tools).filePath("ffprobe")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(cliPath(),
                  QStringList{"convert", "--output", path("out")} + fast + QStringList{clip("a.mp4")});
    ASSERT_TRUE(process.waitForStarted());
    const QString pid = QString::number(process.processId());
    // Waits for a child of this very program that runs from the tools folder, so the signal comes
    // while a probe is going on and not before it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return testsupport::runTool(QStringLiteral("pgrep"), {"-P", pid, "-f", tools}).has_value();
        },
        10000));
    ::kill(pid_t(process.processId()), SIGINT);
    // The probe would not end by itself, so finishing within this limit means that the program did
    // not wait for its answer.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("Conversion stopped.\n"));
    // Ending the program is not enough: the hanging tool has to be gone too, or each such stop
    // would leave a process behind.
    EXPECT_FALSE(testsupport::runTool(QStringLiteral("pgrep"), {"-f", tools}).has_value());
    EXPECT_TRUE(filesIn(path("out")).isEmpty());
}

TEST_F(ConvertCommand, OnATerminalProgressIsOneRedrawnLine) {
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) {
        GTEST_SKIP() << "script(1) is needed for a terminal";
    }
    const QString out = path("out");
    const QString command = QStringLiteral("%1 convert --output %2 --codec h264 --quality small %3 2>&1")
                                .arg(cliPath(), out, clip("a.mp4"));
    // script runs the command on a terminal of its own and records what is shown; with -e it
    // passes on the command's status, so a value means success. The terminal turns each newline
    // into a carriage return and a newline, hence the line ending looked for below.
    const auto typescript = testsupport::runTool(QStringLiteral("script"), {"-qec", command, "/dev/null"});
    ASSERT_TRUE(typescript.has_value());
    // The carriage return takes the cursor back to the start of the line, so the bar is drawn over
    // the one before it.
    EXPECT_TRUE(typescript->contains(QStringLiteral("\r[")));
    EXPECT_TRUE(typescript->contains(QStringLiteral("%  1/1 a.mp4")));
    EXPECT_FALSE(typescript->contains(QStringLiteral("Converting 1/1"))) << "no plain lines on a terminal";
    // The finished file's name stays on screen above the bar.
    EXPECT_TRUE(typescript->contains(QStringLiteral("Converted 1/1: a.mp4 -> ") +
                                     QDir(out).filePath("a_graded.mp4") + QStringLiteral("\r\n")))
        << typescript->toStdString();
    EXPECT_TRUE(typescript->contains(QStringLiteral("Done: converted 1 clip.")));
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("a_graded.mp4")));
}

} // namespace

// A LUT that cannot be read or is refused stops the run before any clip, naming the file; the table of
// another format is staged as a plain cube, which the commands read.
TEST_F(ConvertCommand, ALUTIsCheckedBeforeTheRun) {
    const QString a = clip("a.mp4");
    const QString out = path("out");
    // The header promises 16 x 16 x 16 = 4096 rows but 17 x 17 x 17 = 4913 follow. Each row is
    // valid by itself, so only the count gives the mismatch away.
    QFile bad(path("size-16-holding-17.cube"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("LUT_3D_SIZE 16\n");
    for (int i = 0; i < 17 * 17 * 17; ++i) {
        bad.write("0.5 0.5 0.5\n");
    }
    bad.close();
    QFile dat(path("davinci.dat"));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write("3DLUTSIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    dat.close();
    for (const QString& lut : {bad.fileName(), dat.fileName()}) {
        SCOPED_TRACE(lut.toStdString());
        const CliRun run = runCli(QStringList{"convert", "--dry-run", "--lut", lut, "--output", out} + fast +
                                  QStringList{a});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("The LUT “%1” cannot be used: ").arg(QFileInfo(lut).fileName())))
            << run.err.toStdString();
        // The refusal has to come before the first command is printed, as a half-printed script
        // could still be saved and run.
        EXPECT_TRUE(run.outLines().filter(QStringLiteral("ffmpeg ")).isEmpty()) << run.out.toStdString();
    }
    // A table in another format that is accepted, to show that it is not the format as such that
    // gets a file refused.
    const CliRun good =
        runCli(QStringList{"convert", "--dry-run", "--lut",
                           testsupport::testdataPath("luts/ocio_pandora_3d.m3d"), "--output", out} +
               fast + QStringList{a});
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    const QStringList commands = good.outLines().filter(QStringLiteral("ffmpeg "));
    ASSERT_EQ(commands.size(), 1);
    // The command names the staged cube and not the .m3d file, so ffmpeg is given a format it can
    // read.
    EXPECT_TRUE(commands.first().contains(QStringLiteral("active-lut.cube")))
        << commands.first().toStdString();
}
