/*
 * Runs the command line tool as a separate process on real media and judges it by exit code,
 * printed lines and a probe of the files it writes. Each test first puts its inputs in place, by
 * copying a stored clip or having ffmpeg generate one, then runs a conversion into an `out` folder
 * and reads the result back. The last test goes one step further: it saves the printed dry-run
 * script, executes it with the shell and probes what the script made. Setup steps use ASSERT,
 * since the checks after them make no sense without their files.
 */
#include "CliRunner.h"
#include "ConvertFixture.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// loomcut-cli on the files cameras, phones, discs and browsers write: every container, files without a
// length in their header, and joins of clips with several audio tracks.

namespace {

using ConvertCommand = ConvertFixture;

// A browser recording says nothing of its length; it is measured, so its trim is made, never dropped.
TEST_F(ConvertCommand, AClipWithoutADurationInItsHeaderIsTrimmedAsAsked) {
    const QString webm = path("no_duration.webm");
    ASSERT_TRUE(QFile::copy(testsupport::testdataPath("clips/vp9_no_duration.webm"), webm));
    const CliRun probed = runCli({"probe", webm});
    ASSERT_EQ(probed.exitCode, 0) << probed.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(probed.outLines().first().toUtf8()).object();
    // `packets` shows that the length came from measuring the stream, so the 4.94 below cannot be
    // a header value passed through.
    EXPECT_EQ(info.value("durationSource").toString(), "packets");
    EXPECT_NEAR(info.value("duration").toDouble(), 4.94, 0.01);

    const QString out = path("out");
    // `--output` names the folder, while `--in` and `--out` are the trim points in seconds. From 1
    // to 3 leaves 2 seconds; a dropped trim would give about 4.94 and miss the 0.1 tolerance
    // below.
    const CliRun run =
        runCli(QStringList{"convert", "--output", out, "--in", "1", "--out", "3"} + fast + QStringList{webm});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_NEAR(probe(QDir(out).filePath("no_duration_graded.mp4")).value("duration").toDouble(), 2.0, 0.1);
}

// Every container ffmpeg reads and cameras, phones and discs write converts, whatever its name says; the
// sound goes into the MP4 as it is where it can, else as AAC.
TEST_F(ConvertCommand, EveryContainerFfmpegReadsConverts) {
    struct Container {
        const char* name;
        QStringList args;  // after the lavfi inputs: codecs and format
        const char* audio; // the output's audio codec; empty: the source has none
    };
    // Each row names its muxer with `-f`, because ffmpeg would otherwise choose one from the file
    // name and has nothing to go by for `capture.bin`. In the expected audio, AC-3, MP3 and AAC
    // keep their codec, while Vorbis, MP2 and PCM become AAC. The DV row also fixes picture size,
    // sample rate and channel count, since that format accepts only set combinations.
    const QList<Container> containers = {
        {"tape.ogv", {"-c:v", "libvpx", "-b:v", "300k", "-c:a", "libvorbis", "-f", "ogg"}, "aac"},
        {"broadcast.ts", {"-c:v", "libx264", "-c:a", "mp2", "-f", "mpegts"}, "aac"},
        {"camcorder.m2ts",
         {"-c:v", "libx264", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         "ac3"},
        {"camcorder.MTS",
         {"-c:v", "libx264", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         "ac3"},
        {"phone.3gp", {"-c:v", "libx264", "-c:a", "aac", "-f", "3gp"}, "aac"},
        {"web.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100", "-f", "flv"}, "mp3"},
        {"tape.dv",
         {"-vf", "scale=720:576", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2",
          "-ar", "48000", "-f", "dv"},
         "aac"},
        {"disc.vob", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, "aac"},
        {"raw.264", {"-an", "-c:v", "libx264", "-f", "h264"}, ""},
        {"raw.hevc", {"-an", "-c:v", "libx265", "-x265-params", "log-level=error", "-f", "hevc"}, ""},
        {"capture.bin", {"-c:v", "libx264", "-c:a", "aac", "-f", "matroska"}, "aac"}, // a name of no type
    };
    QStringList inputs;
    for (const Container& c : containers) {
        const QString file = path(c.name);
        // Order matters to ffmpeg: options apply to the next file named, so the two inputs come
        // first, then the shared pixel format and the row's own options, and the output file last.
        // The sine input is there for every row; the raw video rows discard it with `-an`.
        const QStringList arguments =
            QStringList{
                "-nostdin", "-v",    "error", "-f",       "lavfi",    "-i",     "testsrc2=s=320x180:r=25:d=1",
                "-f",       "lavfi", "-i",    "sine=d=1", "-pix_fmt", "yuv420p"} +
            c.args + QStringList{file};
        // Stops at the first file that cannot be made, as all of them go into one conversion run
        // afterwards.
        ASSERT_TRUE(testsupport::runTool("ffmpeg", arguments)) << c.name;
        inputs << file;
    }
    const QString out = path("out");
    const CliRun run = runCli(QStringList{"convert", "--output", out} + fast + inputs, 240000);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The count follows the table, so a new row needs no change here; the present 11 rows give
    // "Done: converted 11 clips."
    EXPECT_EQ(run.outLines().last(), QString("Done: converted %1 clips.").arg(containers.size()));
    for (const Container& c : containers) {
        // Only the last suffix is removed: `web.flv` is looked up as `web_graded.mp4`.
        const QString made = QDir(out).filePath(QFileInfo(c.name).completeBaseName() + "_graded.mp4");
        const QJsonObject info = probe(made);
        EXPECT_EQ(info.value("codecName").toString(), "h264") << c.name;
        // At 25 frames a second a frame lasts 0.04 seconds, so 0.15 allows a drift of at most
        // three whole frames.
        EXPECT_NEAR(info.value("duration").toDouble(), 1.0, 0.15) << c.name;
        const QJsonArray tracks = info.value("audioTracks").toArray();
        // A source without sound must give an MP4 without an audio track, not one with a silent
        // track.
        EXPECT_EQ(tracks.size(), QString(c.audio).isEmpty() ? 0 : 1) << c.name;
        // The size check above does not end the test when it fails, so the empty case is handled
        // here before `first()` is called.
        EXPECT_EQ(tracks.isEmpty() ? "" : tracks.first().toObject().value("codecName").toString(), c.audio)
            << c.name;
    }
}

// What a join does with its clips' sound is said in the script, and the script's join keeps every track.
TEST_F(ConvertCommand, ADryRunJoinSaysHowItsAudioTracksAreLaidOut) {
    const QString tracks = path("tracks.mkv");
    // Makes one clip with a picture and two audio tracks. The third input is turned into 5.1 by
    // the filter and mapped last, which makes it the second audio track. `-ac:a:0` sets two
    // channels on the first audio track alone; a plain `-ac 2` would mix the 5.1 track down as
    // well.
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin",
                                                "-v",
                                                "error",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=s=320x180:r=25:d=1",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=d=1",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=f=220:d=1",
                                                "-filter_complex",
                                                "[2]aformat=channel_layouts=5.1[room]",
                                                "-map",
                                                "0",
                                                "-map",
                                                "1",
                                                "-map",
                                                "[room]",
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "ultrafast",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-ac:a:0",
                                                "2",
                                                "-c:a",
                                                "aac",
                                                tracks}));
    const QString out = path("out");
    // The clip with both tracks is given first, so it is the one that sets the layout of each:
    // stereo, then 5.1.
    const CliRun dry = runCli(QStringList{"convert", "--dry-run", "--combine", "--output", out} + fast +
                              QStringList{tracks, clip("plain.mp4")});
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // The list is searched for a whole line, so the pieces of this literal together must match the
    // printed sentence exactly, spaces included.
    EXPECT_TRUE(dry.outLines().contains(
        "# The joined video has 2 audio tracks (stereo, 5.1), each laid out as in the first clip that has "
        "it; "
        "clips laid out otherwise are converted to it, and a clip lacking a track gets silence in it."))
        << dry.out.toStdString();

    QFile script(path("commands.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(dry.out.toUtf8());
    // Closing writes out what is still buffered, so the shell reads a complete script.
    script.close();
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("/bin/sh"), {script.fileName()}).has_value());
    // The joined file is found by pattern because its full name is not fixed here, and there must
    // be exactly one before `first()` is used.
    const QStringList joined = QDir(out).entryList({"Loomcut_*.mp4"}, QDir::Files);
    ASSERT_EQ(joined.size(), 1);
    const QJsonArray made = probe(QDir(out).filePath(joined.first())).value("audioTracks").toArray();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made.at(0).toObject().value("channels").toInt(), 2);
    // 5.1 is five channels plus a low-frequency one, hence 6. A join that mixed the tracks to a
    // common layout would fail here or on the stereo check above.
    EXPECT_EQ(made.at(1).toObject().value("channels").toInt(), 6);
}

} // namespace
