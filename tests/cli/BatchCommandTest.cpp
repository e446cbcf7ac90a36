/*
 * Checks how the convert command handles several clips at once, by running the real program on
 * small generated clips and reading its output and its folder. Clips may finish in any order, so
 * the tests pin down what must not depend on it: the start order, the output names, the pictures
 * and the order within a join. Scripts linked under a tool's name and put first on the child's
 * PATH make probing or encoding behave in a chosen way. The test's own PATH stays as it was, which
 * is how the real tools are still found.
 */
#include "ConvertFixture.h"

#include "Export/ExportJobs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace {

using BatchCommand = ConvertFixture;

// The clip names of the errors' lines, in the order they were printed.
QStringList startedClips(const QString& err) {
    // Reads "Converting 2/6: b.mp4" as "b.mp4"; the lines for finished or failed clips do not
    // match and are passed over.
    QStringList started;
    for (const QString& line : err.split(u'\n')) {
        static const QRegularExpression pattern(QStringLiteral("^Converting \\d+/\\d+: (.*)$"));
        if (const auto match = pattern.match(line); match.hasMatch()) {
            started << match.captured(1);
        }
    }
    return started;
}

// The clips are probed several at a time (ffprobe on PATH is a stand-in that logs each call and holds the
// first ones until two have started), each once, and each result stays with its own clip.
TEST_F(BatchCommand, ClipsAreProbedSeveralAtATimeEachOnce) {
    if (ExportJobs::availableCores() < 2) {
        GTEST_SKIP() << "one core: one probe at a time";
    }
    testsupport::ClipSpec silent;
    silent.audio = false;
    // Sound and silence alternate, so a probe result given to a neighbouring clip would show in
    // the commands checked at the end.
    const QStringList clips{clip("a.mp4"), clip("b.mp4", silent), clip("c.mp4"), clip("d.mp4", silent)};
    QDir tools(path("tools"));
    ASSERT_TRUE(tools.mkpath("."));
    ASSERT_TRUE(QFile::link(testsupport::supportTool("meeting-ffprobe.sh"), tools.filePath("ffprobe")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folder goes in front of the old PATH, so its ffprobe is found before the real one while
    // the other tools stay within reach.
    environment.insert("PATH", tools.path() + ':' + environment.value("PATH"));
    // Looked up on the test's own PATH, which does not hold the linked script, so this is the real
    // ffprobe.
    environment.insert("LOOMCUT_REAL_FFPROBE", QStandardPaths::findExecutable("ffprobe"));
    environment.insert("LOOMCUT_FFPROBE_LOG", path("probes.log"));
    environment.insert("LOOMCUT_FFPROBE_MEET", "2");

    const CliRun run = runCli(QStringList{"convert", "--dry-run", "--output", path("out")} + fast + clips,
                              120000, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile log(path("probes.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList calls;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Everything after the first space of a log line is the file, so "start" and a path gives
        // the path. Calls about anything but the four clips are left out.
        if (clips.contains(line.section(u' ', 1))) {
            calls << line;
        }
    }
    ASSERT_GE(calls.size(), 2);
    // Two starts in a row show that the second probe began before the first one logged anything
    // more.
    EXPECT_TRUE(calls.at(0).startsWith("start ") && calls.at(1).startsWith("start "))
        << calls.join(" | ").toStdString();
    for (const QString& clip : clips) {
        // The count compares whole entries, so a clip probed twice fails here as surely as one
        // that was missed.
        EXPECT_EQ(calls.count("start " + clip), 1) << clip.toStdString();
    }
    // Each command follows its own clip's probe: the silent clips are converted without sound.
    const QStringList commands = run.outLines().filter(QStringLiteral(" -i "));
    ASSERT_EQ(commands.size(), 4) << run.out.toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(commands.at(i).contains(clips.at(i))) << commands.at(i).toStdString();
        // Indexes 1 and 3 are b.mp4 and d.mp4, the silent clips: they must carry -an, and 0 and 2
        // must not.
        EXPECT_EQ(commands.at(i).contains(" -an "), i % 2 == 1) << commands.at(i).toStdString();
    }
}

TEST_F(BatchCommand, ThreeAtOnceGiveTheSameNamesAndPicturesAsOneAtATime) {
    QStringList clips;
    // The names are out of alphabetical order on purpose for the check below: a run that sorted
    // its clips would not start with f, b, e.
    for (const char* name : {"f.mp4", "b.mp4", "e.mp4", "a.mp4", "d.mp4", "c.mp4"}) {
        clips << clip(QString::fromLatin1(name));
    }
    // A file already there takes the first name of its clip in both runs alike.
    for (const QString& out : QStringList{path("one"), path("three")}) {
        ASSERT_TRUE(QDir().mkpath(out));
        QFile taken(QDir(out).filePath("d_graded.mp4"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    // The two runs differ only in the number of jobs and the folder, so a difference in names or
    // pictures comes from working side by side.
    const CliRun one = runCli(QStringList{"convert", "--jobs", "1", "--output", path("one")} + fast + clips);
    const CliRun three =
        runCli(QStringList{"convert", "--jobs", "3", "--output", path("three")} + fast + clips);
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    ASSERT_EQ(three.exitCode, 0) << three.err.toStdString();
    EXPECT_EQ(three.outLines().last(), QStringLiteral("Done: converted 6 clips."));
    // Clips start in list order however many run at once.
    EXPECT_EQ(startedClips(three.err), (QStringList{"f.mp4", "b.mp4", "e.mp4", "a.mp4", "d.mp4", "c.mp4"}));

    // The empty d_graded.mp4 was there first, so d.mp4 becomes d_graded-2.mp4. The list is in name
    // order, where the hyphen comes before the dot.
    const QStringList names = filesIn(path("one"));
    EXPECT_EQ(names, (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4", "d_graded-2.mp4",
                                  "d_graded.mp4", "e_graded.mp4", "f_graded.mp4"}));
    EXPECT_EQ(filesIn(path("three")), names);
    for (const QString& name : names) {
        if (name == QLatin1String("d_graded.mp4")) {
            continue; // the empty file that was there first
        }
        const QString a = frameChecksums(QDir(path("one")).filePath(name));
        // Without this, two files that both gave no checksums would count as equal.
        EXPECT_FALSE(a.isEmpty()) << name.toStdString();
        EXPECT_EQ(a, frameChecksums(QDir(path("three")).filePath(name))) << name.toStdString();
    }
}

// Ids of running ffmpeg processes that write into the folder.
QStringList toolsWritingInto(const QString& folder) {
    // pgrep -f matches the whole command line, where the output path stands. It exits with a
    // failure when nothing matches, which arrives here as no value and becomes an empty list.
    return testsupport::runTool(QStringLiteral("pgrep"), {"-f", QStringLiteral("ffmpeg .*") + folder})
        .value_or(QString())
        .split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(BatchCommand, AStopWithThreeClipsRunningLeavesNoPartialFileAndNoTool) {
    testsupport::ClipSpec longSpec;
    longSpec.seconds = 30;
    // Four clips for three jobs: the fourth is still waiting when the stop comes and must not be
    // started by it.
    const QStringList clips = {clip("a.mp4", longSpec), clip("b.mp4", longSpec), clip("c.mp4", longSpec),
                               clip("d.mp4", longSpec)};
    const QString out = path("out");
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(cliPath(),
                  QStringList{"convert", "--jobs", "3", "--pieces", "1", "--output", out, "--codec", "hevc"} +
                      clips);
    ASSERT_TRUE(process.waitForStarted());
    QString err;
    // Three partial files: three ffmpegs writing at once, one for each clip (--pieces 1).
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // Each read empties the pipe, so the text is gathered here for the failure message and
            // for the start lines checked after the stop.
            err += QString::fromUtf8(process.readAllStandardError());
            // A file still being written has a name that begins with a dot, which tells it from a
            // finished one.
            return filesIn(out).filter(QRegularExpression(QStringLiteral("^\\."))).size() == 3;
        },
        60000))
        << err.toStdString();
    EXPECT_EQ(toolsWritingInto(out).size(), 3);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    // A stop by SIGTERM, signal 15, ends with 128 + 15 = 143.
    EXPECT_EQ(process.exitCode(), 143);
    err += QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(startedClips(err), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
              QStringLiteral("Conversion stopped."));
    // Neither the hidden partial files nor any finished output may be left, since no clip got to
    // its end.
    EXPECT_EQ(filesIn(out), QStringList());
    EXPECT_EQ(toolsWritingInto(out), QStringList());
}

// A run with a failure names the command that converts the rest; run by sh it converts only those clips,
// under the names the first run would have given them.
TEST_F(BatchCommand, TheRetryCommandConvertsOnlyTheClipsThatFailed) {
    // The space and the apostrophe have to be quoted properly in the printed command, or sh would
    // split or misread the names.
    const QStringList clips = {clip("a b.mp4"), clip("it's.mp4"), clip("c.mp4")};
    const QString tools = path("tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-ffmpeg-failing-on.sh")),
                            QDir(tools).filePath("ffmpeg")));
    QProcessEnvironment failing = QProcessEnvironment::systemEnvironment();
    failing.insert(QStringLiteral("LOOMCUT_REAL_FFMPEG"), QStandardPaths::findExecutable("ffmpeg"));
    // Only the second clip has this text in its name, so one of the three conversions fails.
    failing.insert(QStringLiteral("LOOMCUT_FAKE_FAIL_ON"), QStringLiteral("it's"));
    failing.insert(QStringLiteral("PATH"), tools + u':' + failing.value(QStringLiteral("PATH")));

    const QString out = path("out");
    const CliRun first =
        runCli(QStringList{"convert", "--jobs", "3", "--output", out, "--exposure", "0.5"} + fast + clips,
               120000, failing);
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.outLines().last(), QStringLiteral("Finished: 2 succeeded, 1 failed."));
    // The failed clip leaves no file, so its name is still free for the retry.
    EXPECT_EQ(filesIn(out), (QStringList{"a b_graded.mp4", "c_graded.mp4"}));
    const QStringList errLines = first.errLines();
    const qsizetype intro = errLines.indexOf(QStringLiteral("To convert that clip again:"));
    // indexOf gives -1 when the line is missing, so both bounds are checked before the command is
    // read from the line after it.
    ASSERT_GE(intro, 0) << first.err.toStdString();
    ASSERT_LT(intro + 1, errLines.size());
    const QString command = errLines.at(intro + 1);
    EXPECT_TRUE(command.startsWith(cliPath() + QStringLiteral(" convert --jobs 3 --output ")))
        << command.toStdString();

    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // The shell inherits the test's own environment, without the failing script on PATH, so this
    // time the real ffmpeg does the work.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(),
              QStringLiteral("Done: converted 1 clip."));
    // The two files of the first run are still single: had the retry converted them again, names
    // ending in -2 would be here.
    EXPECT_EQ(filesIn(out), (QStringList{"a b_graded.mp4", "c_graded.mp4", "it's_graded.mp4"}));
}

TEST_F(BatchCommand, OutputsKeepTheSourcesDate) {
    // Two dates are followed: the modification time of the file and the creation_time tag inside
    // it. Each clip gets its own pair, so a date taken from the wrong clip is noticed.
    const QDateTime modified = QDateTime::fromString(QStringLiteral("2019-07-01T10:20:30Z"), Qt::ISODate);
    const QStringList created{QStringLiteral("2019-06-30T08:00:00.000000Z"),
                              QStringLiteral("2019-06-30T09:00:00.000000Z")};
    QStringList clips;
    for (int i = 0; i < 2; ++i) {
        testsupport::ClipSpec spec;
        spec.codecArgs << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + created[i];
        clips << clip(QStringLiteral("clip%1.mp4").arg(i), spec);
        QFile file(clips.last());
        // Setting the time needs an open file, and ReadWrite opens it without emptying it as
        // WriteOnly alone would.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified.addDays(i), QFileDevice::FileModificationTime));
    }
    // Gives an empty string when ffprobe fails or the file has no such tag.
    const auto creationTime = [](const QString& file) {
        return testsupport::runTool(QStringLiteral("ffprobe"),
                                    {"-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                                     "default=noprint_wrappers=1:nokey=1", file})
            .value_or(QString())
            .trimmed();
    };
    // Makes sure that the tag really got into the source, so that a mismatch further down is about
    // the conversion and not the generated clip.
    ASSERT_EQ(creationTime(clips[1]), created[1]);

    const CliRun each =
        runCli(QStringList{"convert", "--output", path("each"), "--exposure", "0.2"} + fast + clips);
    ASSERT_EQ(each.exitCode, 0) << each.err.toStdString();
    for (int i = 0; i < 2; ++i) {
        // Converted one by one, clip 0 keeps its own dates and clip 1 keeps its own, a day later.
        const QString output = QDir(path("each")).filePath(QStringLiteral("clip%1_graded.mp4").arg(i));
        EXPECT_EQ(creationTime(output), created[i]);
        EXPECT_EQ(QFileInfo(output).lastModified().toUTC(), modified.addDays(i));
    }

    const CliRun joined = runCli(
        QStringList{"convert", "--combine", "--output", path("joined"), "--exposure", "0.2"} + fast + clips);
    ASSERT_EQ(joined.exitCode, 0) << joined.err.toStdString();
    const QStringList files = filesIn(path("joined"));
    ASSERT_EQ(files.size(), 1);
    const QString output = QDir(path("joined")).filePath(files.first());
    // One joined file can hold only one pair of dates: it takes those of clip 0, which is first in
    // the list and also the earlier one.
    EXPECT_EQ(creationTime(output), created[0]);
    EXPECT_EQ(QFileInfo(output).lastModified().toUTC(), modified);
}

// Parts made side by side finish in any order (the long one last here); the join still takes them in list
// order.
TEST_F(BatchCommand, AJoinOfPartsMadeAtOnceKeepsTheListOrder) {
    QStringList clips;
    const struct {
        const char* name;
        const char* colour;
        double seconds;
    } parts[] = {{"1.mp4", "red", 1.0}, {"2.mp4", "lime", 3.0}, {"3.mp4", "blue", 1.0}};
    // In list order the joined video is red from 0 to 1 s, lime from 1 to 4 s and blue from 4 to 5
    // s. With three jobs the two short parts can be ready before the long one between them.
    for (const auto& part : parts) {
        testsupport::ClipSpec spec;
        spec.videoSource = QStringLiteral("color=c=") + QLatin1String(part.colour);
        spec.seconds = part.seconds;
        clips << clip(QLatin1String(part.name), spec);
    }
    const QString out = path("out");
    const CliRun run =
        runCli(QStringList{"convert", "--jobs", "3", "--combine", "--output", out} + fast + clips);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = filesIn(out);
    ASSERT_EQ(files.size(), 1);
    const QString joined = QDir(out).filePath(files.first());
    // Takes one frame out of the joined file at the given time; the time is part of the picture's
    // name, so the three stills do not replace each other.
    const auto colourAt = [&](double seconds) {
        const QString still = path(QStringLiteral("at-%1.png").arg(seconds));
        testsupport::runTool(QStringLiteral("ffmpeg"),
                             {"-nostdin", "-loglevel", "error", "-y", "-ss", QString::number(seconds), "-i",
                              joined, "-frames:v", "1", still});
        return QImage(still).pixelColor(160, 90);
    };
    // Each time is the middle of its part, well away from the joins: 0.5 in red, 2.5 in lime, 4.5
    // in blue.
    const QColor first = colourAt(0.5), second = colourAt(2.5), third = colourAt(4.5);
    // The limits leave room for what encoding does to a pure colour, yet no two of the three
    // colours can be taken for each other.
    EXPECT_GT(first.red(), 200);
    EXPECT_LT(first.green(), 60);
    EXPECT_GT(second.green(), 200);
    EXPECT_LT(second.red(), 60);
    EXPECT_GT(third.blue(), 200);
    EXPECT_LT(third.green(), 60);
}

} // namespace
