/*
 * Runs the probe command on clips made on the spot and checks the JSON it prints, one object on a
 * line for each file in the order given. A file that cannot be probed gets a line with an error in
 * its place and makes the exit status 1, while the files after it are still reported. Values are
 * read through parsed objects, but the order of the members is checked in the raw text.
 */
#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Failures are reported with EXPECT, so the caller carries on. Text that is not an object gives an
// empty one, and the caller's own checks on its members then fail too.
QJsonObject parseLine(const QString& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_TRUE(document.isObject()) << line.toStdString();
    return document.object();
}

TEST(ProbeCommand, OneJsonLinePerFileInOrderWithTheEngineErrorForBadOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The spaces and quotation marks in the name test the escaping: the path must come back
    // unchanged once the line is parsed.
    const QString withAudio = testsupport::makeClip(dir.filePath(QStringLiteral("with audio \"1\".mp4")));
    // Size and frame rate differ from the first clip's 320x180 at 25, so a line that described the
    // wrong file would be noticed.
    testsupport::ClipSpec silentSpec;
    silentSpec.audio = false;
    silentSpec.width = 160;
    silentSpec.height = 90;
    silentSpec.fps = 15;
    const QString silent = testsupport::makeClip(dir.filePath(QStringLiteral("silent.mp4")), silentSpec);
    ASSERT_FALSE(withAudio.isEmpty());
    ASSERT_FALSE(silent.isEmpty());
    const QString missing = dir.filePath(QStringLiteral("missing.mp4"));

    // The missing file stands in the middle to show that a failure neither stops the run nor moves
    // the lines after it.
    const CliRun run = runCli({"probe", withAudio, missing, silent});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.outLines();
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();

    const QJsonObject first = parseLine(lines[0]);
    // The exact number of members is part of the check, so adding one to the output means changing
    // this count.
    EXPECT_EQ(first.keys().size(), 17);
    EXPECT_EQ(first.value("file").toString(), withAudio);
    EXPECT_NEAR(first.value("duration").toDouble(), 1.0, 0.1);
    EXPECT_EQ(first.value("width").toInt(), 320);
    EXPECT_EQ(first.value("height").toInt(), 180);
    EXPECT_EQ(first.value("codecName").toString(), QStringLiteral("h264"));
    EXPECT_EQ(first.value("pixFmt").toString(), QStringLiteral("yuv420p"));
    EXPECT_DOUBLE_EQ(first.value("fps").toDouble(), 25.0);
    EXPECT_TRUE(first.value("hasAudio").isBool());
    EXPECT_TRUE(first.value("hasAudio").toBool());
    EXPECT_EQ(first.value("bitDepth").toInt(), 8);
    EXPECT_FALSE(first.value("interlaced").toBool());
    // A member that is left out would be undefined, for which isNull() is false. The member must
    // therefore be there and hold null.
    EXPECT_TRUE(first.value("colour").isNull()); // ordinary video: nothing to say
    // The members come in the documented order, the schema's version first.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("{\"schema\":1,\"file\":")));
    // QJsonObject sorts its keys and loses the order in which they were written, so positions in
    // the text are compared.
    EXPECT_LT(lines[0].indexOf(QStringLiteral("\"duration\"")),
              lines[0].indexOf(QStringLiteral("\"width\"")));
    EXPECT_LT(lines[0].indexOf(QStringLiteral("\"fps\"")), lines[0].indexOf(QStringLiteral("\"hasAudio\"")));

    const QJsonObject second = parseLine(lines[1]);
    // keys() is sorted by name; this is not the order of the members in the line. The comparison
    // also shows that an error line carries no half-filled video values.
    EXPECT_EQ(second.keys(), (QStringList{"error", "file", "schema"}));
    EXPECT_EQ(second.value("file").toString(), missing);
    EXPECT_TRUE(second.value("error").toString().contains(QStringLiteral("No such file")))
        << second.value("error").toString().toStdString();

    const QJsonObject third = parseLine(lines[2]);
    EXPECT_EQ(third.value("width").toInt(), 160);
    EXPECT_EQ(third.value("height").toInt(), 90);
    EXPECT_DOUBLE_EQ(third.value("fps").toDouble(), 15.0);
    EXPECT_FALSE(third.value("hasAudio").toBool());

    // All good: exit 0.
    EXPECT_EQ(runCli({"probe", silent}).exitCode, 0);
}

// What a file does not say is null, not a made-up value; a file without video is refused in words.
TEST(ProbeCommand, AbsentValuesAreNullAndAFileWithoutVideoIsAnError) {
    QTemporaryDir dir;
    const QString raw = dir.filePath("raw.264"); // an elementary stream: no container, no timecode
    const QString song = dir.filePath("song.m4a");
    // At 25 frames a second for one second the stream holds 25 frames of 0.04 s, which is the
    // length of 1.0 expected below.
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264",
                                                "-preset", "ultrafast", "-f", "h264", raw}));
    // A tone with no picture gives a valid media file that opens, so the refusal comes from the
    // lack of video and not from a damaged file.
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                "sine=duration=1", "-c:a", "aac", song}));
    const CliRun run = runCli({"probe", raw, song});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.outLines();
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    const QJsonObject stream = parseLine(lines[0]);
    EXPECT_TRUE(stream.value("timecode").isNull()) << lines[0].toStdString();
    // Nothing gives its length but its packets, which add up to it.
    EXPECT_NEAR(stream.value("duration").toDouble(), 1.0, 0.05) << lines[0].toStdString();
    EXPECT_EQ(stream.value("durationSource").toString(), "packets");
    EXPECT_EQ(stream.value("width").toInt(), 160);
    EXPECT_EQ(stream.value("codecName").toString(), QStringLiteral("h264"));
    // The message names the file without its folder.
    EXPECT_EQ(parseLine(lines[1]).value("error").toString(), QStringLiteral("song.m4a has no video stream."));
}

} // namespace
