#include "ConvertFixture.h"
#include "ResultLog.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using ConvertResults = ConvertFixture;

QProcessEnvironment failingOn(const QString& tools, const QString& name) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    EXPECT_TRUE(QDir().mkpath(tools));
    EXPECT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-ffmpeg-failing-on.sh")),
                            QDir(tools).filePath("ffmpeg")));
    environment.insert(QStringLiteral("LOOMCUT_REAL_FFMPEG"), QStandardPaths::findExecutable("ffmpeg"));
    environment.insert(QStringLiteral("LOOMCUT_FAKE_FAIL_ON"), name);
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
    return environment;
}

// One object per clip as it ends and a summary last, the same on standard output and in the manifest;
// a second run appends to the manifest.
TEST_F(ConvertResults, JsonLinesAndTheManifestDescribeEveryClipAndTheRun) {
    const QStringList clips = {clip("a.mp4"), clip("bad.mp4"), clip("c.mp4")};
    const QString out = path("out");
    const QString manifest = path("farm.jsonl");
    const CliRun run =
        runCli(QStringList{"convert", "--json", "--manifest", manifest, "--jobs", "1", "--output", out} +
                   fast + clips,
               120000, failingOn(path("tools"), QStringLiteral("bad.mp4")));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(line.value("schema").toInt(), 1);
    }
    const QJsonObject done = lines.at(0);
    EXPECT_EQ(done.value("type").toString(), QStringLiteral("clip"));
    EXPECT_EQ(done.value("input").toString(), clips.at(0));
    EXPECT_EQ(done.value("output").toString(), QDir(out).filePath("a_graded.mp4"));
    EXPECT_EQ(done.value("status").toString(), QStringLiteral("done"));
    EXPECT_TRUE(done.value("reason").isNull());
    EXPECT_GT(done.value("seconds").toDouble(), 0);
    EXPECT_EQ(done.value("frames").toInt(), 25);
    EXPECT_EQ(done.value("encoder").toString(), QStringLiteral("libx264"));

    const QJsonObject failed = lines.at(1);
    EXPECT_EQ(failed.value("status").toString(), QStringLiteral("failed"));
    EXPECT_TRUE(failed.value("output").isNull());
    EXPECT_TRUE(failed.value("reason").toString().contains(QStringLiteral("cannot be read")))
        << failed.value("reason").toString().toStdString();
    // A failure starts no new clip: the third is reported as never converted.
    EXPECT_EQ(lines.at(2).value("status").toString(), QStringLiteral("not-converted"));
    EXPECT_EQ(lines.at(2).value("input").toString(), clips.at(2));

    const QJsonObject summary = lines.at(3);
    EXPECT_EQ(summary.value("type").toString(), QStringLiteral("summary"));
    EXPECT_EQ(summary.value("done").toInt(), 1);
    EXPECT_EQ(summary.value("failed").toInt(), 1);
    EXPECT_EQ(summary.value("notConverted").toInt(), 1);
    EXPECT_EQ(summary.value("exitStatus").toInt(), 1);
    // The human status line went to standard error, out of the way of the JSON.
    EXPECT_TRUE(run.err.contains(QStringLiteral("1 failed"))) << run.err.toStdString();

    QFile file(manifest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), run.out);
    file.close();
    const CliRun rest = runCli(
        QStringList{"convert", "--manifest", manifest, "--skip-existing", "--output", out} + fast + clips);
    EXPECT_EQ(rest.exitCode, 0) << rest.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QJsonObject> all = jsonLines(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all.at(4).value("status").toString(), QStringLiteral("skipped"));
    EXPECT_EQ(all.at(7).value("exitStatus").toInt(), 0);
    // Without --json the status line stays the last line on standard output.
    EXPECT_FALSE(rest.out.contains(u'{'));
}

// --keep-going converts the clips after a failed one; the run still fails, and the command that finishes
// the batch names only the failed clip.
TEST_F(ConvertResults, KeepGoingConvertsTheOthersAndTheRetryNamesTheFailedClip) {
    const QStringList clips = {clip("a.mp4"), clip("bad.mp4"), clip("c.mp4")};
    const QString out = path("out");
    const CliRun run = runCli(
        QStringList{"convert", "--json", "--keep-going", "--jobs", "1", "--output", out} + fast + clips,
        120000, failingOn(path("tools"), QStringLiteral("bad.mp4")));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_EQ(lines.at(0).value("status").toString(), QStringLiteral("done"));
    EXPECT_EQ(lines.at(1).value("status").toString(), QStringLiteral("failed"));
    EXPECT_EQ(lines.at(2).value("status").toString(), QStringLiteral("done"));
    EXPECT_EQ(lines.at(3).value("notConverted").toInt(), 0);
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("c_graded.mp4")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Failed: bad.mp4."))) << run.err.toStdString();
    const qsizetype retryAt = run.err.indexOf(QStringLiteral("To convert that clip again:"));
    ASSERT_GE(retryAt, 0) << run.err.toStdString();
    const QString retry = run.err.mid(retryAt);
    EXPECT_TRUE(retry.contains(clips.at(1))) << run.err.toStdString();
    EXPECT_FALSE(retry.contains(clips.at(2))) << run.err.toStdString();
}

TEST(ResultLog, LinesEscapeNamesAndWriteAbsentValuesAsNull) {
    ResultLog::Clip clip;
    clip.input = QStringLiteral("a \"b\"\n.mov");
    clip.status = QStringLiteral("failed");
    clip.reason = QStringLiteral("no\tway");
    const QJsonObject line = QJsonDocument::fromJson(ResultLog::clipLine(clip).toUtf8()).object();
    EXPECT_EQ(line.value("input").toString(), clip.input);
    EXPECT_EQ(line.value("reason").toString(), *clip.reason);
    for (const char* absent : {"output", "seconds", "frames", "encoder"}) {
        EXPECT_TRUE(line.value(QLatin1String(absent)).isNull()) << absent;
    }
}

TEST_F(ConvertResults, QuietKeepsErrorsAndTheSummaryVerboseAddsTheCommands) {
    const QStringList clips = {clip("a.mp4")};
    const CliRun quiet = runCli(QStringList{"convert", "-q", "--output", path("q")} + fast + clips +
                                QStringList{path("missing.mp4")});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.errLines(), QStringList{"loomcut-cli: " + path("missing.mp4") + ": No such file."});
    EXPECT_EQ(quiet.outLines(), QStringList{"Done: converted 1 clip."});

    const CliRun verbose = runCli(QStringList{"convert", "-v", "--output", path("v")} + fast + clips);
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
    const QStringList commands = verbose.errLines().filter(QRegularExpression(QStringLiteral("^\\+ ")));
    EXPECT_FALSE(commands.filter(QStringLiteral("ffprobe")).isEmpty()) << verbose.err.toStdString();
    EXPECT_FALSE(commands.filter(QStringLiteral("-c:v libx264")).filter(clips.at(0)).isEmpty())
        << verbose.err.toStdString();
}

// The encoder choice is kept in the user's cache folder: a second run starts no ffmpeg to list encoders,
// and its commands are the first run's.
TEST_F(ConvertResults, TheEncoderChoiceIsKeptForTheNextRun) {
    const QStringList clips = {clip("a.mp4")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    QStringList scripts;
    QList<int> listings;
    for (int run = 0; run < 2; ++run) {
        const CliRun dry =
            runCli(QStringList{"convert", "-v", "--dry-run", "--output", path("out")} + fast + clips, 120000,
                   environment);
        ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
        listings << int(
            dry.errLines().filter(QRegularExpression(QStringLiteral("^\\+ .*ffmpeg.* -encoders$"))).size());
        scripts << dry.outLines().filter(QStringLiteral("-c:v libx264")).join(u'\n');
    }
    EXPECT_EQ(listings, (QList<int>{1, 0}));
    EXPECT_TRUE(QFileInfo::exists(path("cache/loomcut/encoders.json")));
    EXPECT_FALSE(scripts.at(0).isEmpty());
    EXPECT_EQ(scripts.at(0), scripts.at(1));
}

// The grade is baked while the clips are probed. The clips that would have asked for a cube take that one
// (baked once), and a clip too short to pay for a bake keeps the stage-by-stage chain, as its dry run says.
TEST_F(ConvertResults, AGradeBakedAheadGoesOnlyToTheClipsThatWouldBakeIt) {
    const QStringList clips = {clip("a.mp4"), clip("b.mp4")};
    const QStringList look = {"--exposure", "0.3", "--saturation", "1.2"};
    struct Case {
        const char* graph;
        bool baked;
    };
    for (const Case& c : {Case{"", false}, Case{"baked", true}}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOOMCUT_GRADE_GRAPH"), QLatin1String(c.graph));
        const QString out = path(QStringLiteral("out-") + QLatin1String(c.graph));
        const CliRun run =
            runCli(QStringList{"convert", "-v", "--output", out} + fast + look + clips, 120000, environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList commands = run.errLines().filter(QRegularExpression(QStringLiteral("^\\+ ")));
        // Baked once either way: ahead, before the clips' lengths are known.
        EXPECT_EQ(commands.filter(QStringLiteral("nullsrc=")).size(), 1) << c.graph << run.err.toStdString();
        const QStringList conversions = commands.filter(QStringLiteral("-c:v libx264"));
        ASSERT_EQ(conversions.size(), 2) << run.err.toStdString();
        for (const QString& line : conversions) {
            EXPECT_EQ(line.contains(QStringLiteral("baked-")), c.baked) << c.graph << line.toStdString();
            EXPECT_EQ(line.contains(QStringLiteral("exposure=")), !c.baked) << c.graph << line.toStdString();
        }
    }
}

// The real ffmpeg here has only the software encoders: a hardware one asked for is refused before anything
// converts, with the reason, and the software one is used as asked.
TEST_F(ConvertResults, APinnedEncoderIsUsedOrRefusedWithTheReason) {
    const QStringList clips = {clip("a.mp4")};
    for (const char* pin : {"nvenc", "vaapi"}) {
        const CliRun run = runCli(
            QStringList{"convert", "--encoder", QLatin1String(pin), "--output", path("hw")} + fast + clips);
        EXPECT_EQ(run.exitCode, 2) << pin;
        EXPECT_TRUE(run.err.contains(QStringLiteral("--encoder %1: ").arg(QLatin1String(pin))))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("h264_") + QLatin1String(pin))) << run.err.toStdString();
        EXPECT_TRUE(filesIn(path("hw")).isEmpty());
    }
    const CliRun software = runCli(
        QStringList{"convert", "--encoder", "software", "--json", "--output", path("sw")} + fast + clips);
    ASSERT_EQ(software.exitCode, 0) << software.err.toStdString();
    EXPECT_EQ(jsonLines(software.out).value(0).value("encoder").toString(), QStringLiteral("libx264"));
}

// In a pipe, even on a terminal that says it is dumb, a clip that takes longer than ten seconds gets a
// plain progress line between its start and its end, and nothing is drawn in place. The stand-in ffmpeg
// makes the real file and then reports its progress over eleven seconds, however fast the machine is.
TEST_F(ConvertResults, AClipInAPipeGetsAProgressLineEveryTenSeconds) {
    const QStringList clips = {clip("a.mp4")};
    const QString tools = path("tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("paced-ffmpeg.sh")),
                            QDir(tools).filePath("ffmpeg")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOOMCUT_REAL_FFMPEG"), QStandardPaths::findExecutable("ffmpeg"));
    environment.insert(QStringLiteral("LOOMCUT_PACE_STEPS"), QStringLiteral("11"));
    environment.insert(QStringLiteral("LOOMCUT_PACE_SECONDS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));

    const CliRun run =
        runCli(QStringList{"convert", "--output", path("out")} + fast + clips, 120000, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.errLines();
    const QStringList progress =
        lines.filter(QRegularExpression(QStringLiteral("^Converting 1/1: a\\.mp4: \\d+%")));
    ASSERT_FALSE(progress.isEmpty()) << run.err.toStdString();
    EXPECT_LT(lines.indexOf(QStringLiteral("Converting 1/1: a.mp4")), lines.indexOf(progress.first()));
    EXPECT_LT(lines.indexOf(progress.first()),
              lines.indexOf(lines.filter(QStringLiteral("Converted 1/1")).value(0)));
    EXPECT_FALSE(run.err.contains(u'\r') || run.err.contains(QStringLiteral("\x1b[")))
        << run.err.toStdString();
}

} // namespace
