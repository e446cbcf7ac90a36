#include "ConvertFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace {

using ResumedRun = ConvertFixture;

QHash<QString, QJsonObject> clipLinesByName(const QString& out) {
    QHash<QString, QJsonObject> byName;
    for (const QJsonObject& line : jsonLines(out)) {
        if (line.value("type") == QStringLiteral("clip")) {
            byName.insert(QFileInfo(line.value("input").toString()).fileName(), line);
        }
    }
    return byName;
}

// A stopped batch run again with --skip-existing converts only what the stop left: the finished clip is
// skipped and said to be, the stopped one is made whole, and nothing is numbered.
TEST_F(ResumedRun, SkipExistingAfterAStopFinishesTheBatch) {
    testsupport::ClipSpec longSpec;
    longSpec.seconds = 20;
    const QStringList clips = {clip("a.mp4"), clip("long.mp4", longSpec)};
    const QString out = path("out");
    const QStringList command =
        QStringList{"convert", "--jobs", "1", "--output", out, "--codec", "hevc"} + clips;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(cliPath(), command);
    ASSERT_TRUE(process.waitForStarted());
    QString err;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            err += QString::fromUtf8(process.readAllStandardError());
            return err.contains(QStringLiteral("Converting 2/2"));
        },
        60000))
        << err.toStdString();
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_EQ(process.exitCode(), 130);
    ASSERT_EQ(filesIn(out), QStringList{"a_graded.mp4"});

    const CliRun again = runCli(command + QStringList{"--skip-existing", "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("Skipped 1/2: ") + clips.at(0))) << again.err.toStdString();
    const auto lines = clipLinesByName(again.out);
    EXPECT_EQ(lines.value("a.mp4").value("status").toString(), QStringLiteral("skipped"));
    EXPECT_EQ(lines.value("long.mp4").value("status").toString(), QStringLiteral("done"));
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "long_graded.mp4"}));
    EXPECT_NEAR(probe(QDir(out).filePath("long_graded.mp4")).value("duration").toDouble(), 20, 0.5);
}

// A file at the first name that is not the clip's whole length (a file of another run, a damaged copy) is
// not taken as done.
TEST_F(ResumedRun, SkipExistingConvertsAgainWhatIsNotWhole) {
    testsupport::ClipSpec twoSeconds;
    twoSeconds.seconds = 2;
    const QStringList clips = {clip("a.mp4"), clip("b.mp4", twoSeconds), clip("c.mp4")};
    const QString out = path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::copy(clips.at(0), QDir(out).filePath("a_graded.mp4")));
    // One second of a two-second clip, and a file that is no video at all.
    ASSERT_TRUE(QFile::copy(clips.at(0), QDir(out).filePath("b_graded.mp4")));
    QFile garbage(QDir(out).filePath("c_graded.mp4"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a video");
    garbage.close();

    const CliRun run =
        runCli(QStringList{"convert", "--skip-existing", "--json", "--output", out} + fast + clips);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto lines = clipLinesByName(run.out);
    EXPECT_EQ(lines.value("a.mp4").value("status").toString(), QStringLiteral("skipped"));
    EXPECT_EQ(lines.value("b.mp4").value("output").toString(), QDir(out).filePath("b_graded-2.mp4"));
    EXPECT_EQ(lines.value("c.mp4").value("output").toString(), QDir(out).filePath("c_graded-2.mp4"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("b_graded.mp4 is there but not whole")))
        << run.err.toStdString();
    EXPECT_EQ(garbage.size(), 11); // left as it was
}

// --overwrite puts the new file in the old one's place in one step, and only once it is whole: a clip that
// fails leaves the old file as it was.
TEST_F(ResumedRun, OverwriteReplacesTheFirstNameOnlyWithAWholeFile) {
    const QStringList clips = {clip("a.mp4"), clip("bad.mp4")};
    const QString out = path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    for (const char* name : {"a_graded.mp4", "bad_graded.mp4"}) {
        QFile old(QDir(out).filePath(QLatin1String(name)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const QString tools = path("tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-ffmpeg-failing-on.sh")),
                            QDir(tools).filePath("ffmpeg")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOOMCUT_REAL_FFMPEG"), QStandardPaths::findExecutable("ffmpeg"));
    environment.insert(QStringLiteral("LOOMCUT_FAKE_FAIL_ON"), QStringLiteral("bad.mp4"));
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));

    const CliRun run =
        runCli(QStringList{"convert", "--overwrite", "--jobs", "1", "--output", out} + fast + clips, 120000,
               environment);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(filesIn(out), (QStringList{"a_graded.mp4", "bad_graded.mp4"}));
    EXPECT_NEAR(probe(QDir(out).filePath("a_graded.mp4")).value("duration").toDouble(), 1, 0.1);
    QFile kept(QDir(out).filePath("bad_graded.mp4"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // The command that finishes the batch names the failed clip alone and keeps --overwrite.
    EXPECT_TRUE(run.err.contains(QStringLiteral("--overwrite")));
    EXPECT_TRUE(
        run.errLines().filter(QStringLiteral(" -- ")).value(0).endsWith(QStringLiteral(" -- ") + clips.at(1)))
        << run.err.toStdString();
}

} // namespace
