/*
 * Runs conversions through FFmpegService and judges them by the files they leave, reading back
 * streams, frame times and still pictures rather than trusting the returned result alone. The
 * fixture generates a small set of source clips once and shares them, while each test gets its own
 * output folder and service. A test builds a request, adjusts the fields it is about, waits for
 * the result and then inspects the output or the folder. Some tests put a script in place of
 * ffmpeg, steered through environment variables, to provoke failures the real tool would not give
 * on demand. The last test needs no clip and checks the naming of working files alone.
 */
#include "EngineTestSupport.h"

#include "Engine/ToolRunner.h"
#include "Engine/WorkingFile.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;
using testsupport::ClipSpec;
using testsupport::makeClip;

namespace {

// Clips shared by the conversion tests: made once, a second each, 320x180.
class Conversion : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the fixture. A clip that could not be
    // made is left as an empty name instead of stopping here, and SetUp then fails each test that
    // depends on the set.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        withAudio = makeClip(dir->filePath("av.mp4"));
        ClipSpec silent;
        silent.audio = false;
        withoutAudio = makeClip(dir->filePath("mute.mp4"), silent);
        // Copied from the silent spec, so this clip has no audio either. Plain black makes a white
        // watermark easy to measure.
        ClipSpec black = silent;
        black.videoSource = "color";
        blackClip = makeClip(dir->filePath("black.mp4"), black);
        // Twenty seconds leave a conversion long enough to be cancelled while it is still running.
        ClipSpec longer = silent;
        longer.seconds = 20;
        longClip = makeClip(dir->filePath("long.mp4"), longer);
        // PCM audio cannot be copied into MP4.
        pcmClip = dir->filePath("pcm.mkv");
        if (!testsupport::runTool("ffmpeg", {"-nostdin",
                                             "-loglevel",
                                             "error",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc2=size=320x180:rate=25:duration=1",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=sample_rate=44100:duration=1",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-pix_fmt",
                                             "yuv420p",
                                             "-c:a",
                                             "pcm_s16le",
                                             pcmClip})) {
            // The name was set before the tool ran, so it has to be emptied on failure for the
            // check in SetUp to notice.
            pcmClip.clear();
        }
    }
    // Deleting the QTemporaryDir also removes the folder from disk, with the shared clips in it.
    static void TearDownTestSuite() { delete dir; }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // missing clip.
    void SetUp() override {
        for (const QString& clip : {withAudio, withoutAudio, blackClip, longClip, pcmClip}) {
            ASSERT_FALSE(clip.isEmpty()) << "test clips could not be generated";
        }
        ASSERT_TRUE(out.isValid());
    }

    // Describes a source of one second at 320x180, which fits the short clips. The caller must set
    // duration, width and height again for a source that differs, as the 20 second and the rotated
    // clips do, and hasAudio must agree with the input.
    static ConversionRequest request(const QString& input, const QString& output, bool hasAudio) {
        ConversionRequest r;
        r.input = input;
        r.output = output;
        r.settings.codec = VideoCodec::h264;
        r.duration = 1;
        r.width = 320;
        r.height = 180;
        r.hasAudio = hasAudio;
        return r;
    }

    // Waits until the task has finished, so a test can look at the output file as soon as this
    // returns.
    Result<QString> convert(const ConversionRequest& r, ToolRunner::ProgressHandler progress = {}) {
        return await(service.convertClip(r, std::move(progress)));
    }

    // A raw pointer rather than a static object, so that the folder goes at suite teardown and not
    // at program exit.
    static inline QTemporaryDir* dir = nullptr;
    static inline QString withAudio, withoutAudio, blackClip, longClip, pcmClip;
    // GoogleTest builds a new fixture object for each test, so this folder starts empty. The tests
    // that list its contents rely on that.
    QTemporaryDir out;
    FFmpegService service;
};

TEST_F(Conversion, EachAudioRowGivesTheStreamsItPromises) {
    struct Case {
        const char* name;
        bool sourceHasAudio;
        VideoCodec codec;
        bool removeAudio, copyAudio;
        std::optional<VideoNormalization> normalization;
        // An empty string stands for no audio stream expected in the output.
        QString audioCodec;
        int channels; // 0: not checked
    };
    // The last value is true here, and the row that uses it expects a stereo track of silence from
    // a source without audio. The same kind of source without normalization stays without audio.
    const VideoNormalization join{320, 180, 25, true};
    // In the first row removeAudio and copyAudio are both true, and removal must win. The copied
    // and the re-encoded rows both end as AAC, so the channel count tells them apart: copying
    // keeps the one channel of the source, encoding gives two.
    const Case cases[] = {
        {"removed", true, VideoCodec::h264, true, true, std::nullopt, "", 0},
        {"silence added", false, VideoCodec::hevc, false, true, join, "aac", 2},
        {"no audio", false, VideoCodec::h264, false, true, std::nullopt, "", 0},
        {"copied (the source is mono)", true, VideoCodec::h264, false, true, std::nullopt, "aac", 1},
        {"re-encoded", true, VideoCodec::hevc, false, false, std::nullopt, "aac", 2},
    };
    for (const auto& c : cases) {
        const QString output = out.filePath(QString("%1.mp4").arg(c.name));
        // The clip and the hasAudio flag are chosen by the same field, so the request describes
        // its source truthfully.
        auto r = request(c.sourceHasAudio ? withAudio : withoutAudio, output, c.sourceHasAudio);
        r.settings.codec = c.codec;
        r.settings.removeAudio = c.removeAudio;
        r.settings.copyAudio = c.copyAudio;
        r.normalization = c.normalization;
        const auto result = convert(r);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message().toStdString();
        const Streams streams = streamsOf(output);
        EXPECT_EQ(streams.videoCodec, c.codec == VideoCodec::h264 ? "h264" : "hevc") << c.name;
        EXPECT_EQ(streams.audioCodec, c.audioCodec) << c.name;
        if (c.channels != 0) {
            EXPECT_EQ(streams.channels, c.channels) << c.name;
            EXPECT_EQ(streams.sampleRate, 48000) << c.name;
        }
        EXPECT_NEAR(streams.duration, 1.0, 0.1) << c.name; // the silence is cut to the picture
    }
}

TEST_F(Conversion, TrimmingGivesTheTrimmedLengthAndNormalizationItsSizeAndRate) {
    auto trimmed = request(withAudio, out.filePath("trimmed.mp4"), true);
    // With trim set, duration counts from startTime: 0.3 plus 0.5 keeps the stretch from 0.3 to
    // 0.8 seconds.
    trimmed.trim = true;
    trimmed.startTime = 0.3;
    trimmed.duration = 0.5;
    ASSERT_TRUE(convert(trimmed).ok());
    const Streams cut = streamsOf(trimmed.output);
    // One frame at 25 fps lasts 0.04 seconds, and the extra 1e-6 absorbs floating-point rounding
    // at that limit.
    EXPECT_NEAR(cut.videoDuration, 0.5, 0.04 + 1e-6); // within one frame at 25 fps
    EXPECT_EQ(cut.audioCodec, "aac");

    auto normalized = request(withAudio, out.filePath("normalized.mp4"), true);
    // The 16:9 source goes into a square, at a different rate, so size and rate both have to
    // change. The mono sound must come out with two channels as well.
    normalized.normalization = VideoNormalization{256, 256, 30, true};
    ASSERT_TRUE(convert(normalized).ok());
    const Streams fitted = streamsOf(normalized.output);
    EXPECT_EQ(fitted.width, 256);
    EXPECT_EQ(fitted.height, 256);
    EXPECT_DOUBLE_EQ(fitted.fps, 30);
    EXPECT_EQ(fitted.channels, 2);
}

TEST_F(Conversion, WatermarkIsVisibleWhereItWasPlacedAndNowhereElse) {
    const QString png = out.filePath("mark.png");
    ASSERT_TRUE(writeWhitePng(png));
    auto r = request(blackClip, out.filePath("marked.mp4"), false);
    // The first two numbers place the top left corner, not the centre: half of 320 and half of 180
    // give 160,90. The third is the width as a share of the picture, 0.25 x 320 = 80, and the
    // square image makes the height 80 too.
    r.watermark = WatermarkOverlay{png, 0.5, 0.5, 0.25, 1.0, 1.0}; // 80x80 at 160,90
    ASSERT_TRUE(convert(r).ok());

    const QImage still = stillOf(service, r.output, 0.5, 320, out.filePath("still.png"));
    ASSERT_EQ(still.size(), QSize(320, 180));
    // The mark covers x 160 to 239 and y 90 to 169, and the sample lies 4 pixels inside it on each
    // side. The dark samples below keep about 10 pixels away from it. The edges, which scaling and
    // encoding blur, thus stay out of the means, and the limits 230 and 25 leave room for lossy
    // colour.
    EXPECT_GT(meanOf(still, QRect(164, 94, 72, 72)).g, 230);
    EXPECT_LT(meanOf(still, QRect(0, 0, 150, 180)).g, 25);   // left of it
    EXPECT_LT(meanOf(still, QRect(150, 0, 170, 80)).g, 25);  // above it
    EXPECT_LT(meanOf(still, QRect(250, 80, 70, 100)).g, 25); // right of it
}

TEST_F(Conversion, InvertingLutInvertsThePicture) {
    const QString lut = out.filePath("invert.cube");
    ASSERT_TRUE(writeInvertingLut(lut, 17));
    auto r = request(withoutAudio, out.filePath("inverted.mp4"), false);
    r.lutPath = lut;
    ASSERT_TRUE(convert(r).ok());

    const QImage source = stillOf(service, withoutAudio, 0.5, 320, out.filePath("source.png"));
    const QImage graded = stillOf(service, r.output, 0.5, 320, out.filePath("graded.png"));
    ASSERT_EQ(source.size(), graded.size());
    // For an exact inversion the two values of a channel add up to 255, so the deviation from that
    // sum is the error. For example 200 and 55 give 0, while 200 and 60 give 5.
    double error = 0, spread = 0;
    int samples = 0;
    // Samples one pixel in each 8x8 block, starting at 4,4: 40 columns by 22 rows, 880 samples for
    // a 320x180 still.
    for (int y = 4; y < source.height(); y += 8) {
        for (int x = 4; x < source.width(); x += 8) {
            const QRgb a = source.pixel(x, y), b = graded.pixel(x, y);
            error += std::abs(qRed(a) + qRed(b) - 255) + std::abs(qGreen(a) + qGreen(b) - 255) +
                     std::abs(qBlue(a) + qBlue(b) - 255);
            spread += std::abs(qGreen(a) - 128);
            ++samples;
        }
    }
    // A grey of 128 inverts to 127, so a flat grey source would pass the error check even if the
    // LUT had not been applied.
    EXPECT_GT(spread / samples, 30); // the source is not a flat mid-grey that inverts onto itself
    // The error adds up three channels per sample, hence the 3. The limit is a mean of 12 levels
    // out of 255 per channel.
    EXPECT_LT(error / (3 * samples), 12);
}

// Frames at varying times (35 a second on average, on a 60 a second grid) are kept with their times: the
// export does not fill the nominal 60 with repeats. A join's part is still made at the join's one rate.
TEST_F(Conversion, VariableFrameRateKeepsItsFramesUnlessJoined) {
    const QString vfr = out.filePath("vfr.mp4");
    // The select filter keeps frames 0 to 22 of each 60, then each third frame from 24 to 57. That
    // is 23 + 12 = 35 a second and 70 in two seconds, dense at first and sparse after. The vfr
    // mode stops ffmpeg from filling the gaps with repeats when it writes the source.
    ASSERT_TRUE(testsupport::runTool(
        "ffmpeg",
        {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
         "testsrc2=size=320x180:rate=60:duration=2,select='lt(mod(n\\,60)\\,23)+eq(mod(n\\,3)\\,0)'",
         "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", vfr}));
    const auto probed = await(service.probe(vfr));
    ASSERT_TRUE(probed.ok());
    const Frames source = framesOf(vfr);
    ASSERT_EQ(source.times.size(), 70);

    auto kept = request(vfr, out.filePath("kept.mp4"), false);
    kept.duration = 2;
    ASSERT_TRUE(convert(kept).ok());
    const Frames exported = framesOf(kept.output);
    // Filling up to the nominal rate would give about 120 frames here instead of 70. The sizes
    // must agree before the loop indexes both lists.
    ASSERT_EQ(exported.times.size(), source.times.size());
    for (qsizetype i = 0; i < source.times.size(); ++i) {
        EXPECT_NEAR(exported.times[i], source.times[i], 0.001) << "frame " << i;
    }

    auto part = kept;
    part.output = out.filePath("part.mp4");
    // At 30 fps, two seconds give 60 frames, with one more or less allowed at the ends. The loop
    // then checks that neighbours lie 1/30 second apart, which a bare frame count would not prove.
    part.normalization = VideoNormalization{320, 180, 30, false};
    ASSERT_TRUE(convert(part).ok());
    const Frames resampled = framesOf(part.output);
    ASSERT_NEAR(resampled.times.size(), 60, 1);
    for (qsizetype i = 1; i < resampled.times.size(); ++i) {
        EXPECT_NEAR(resampled.times[i] - resampled.times[i - 1], 1.0 / 30, 0.001) << "frame " << i;
    }
}

TEST_F(Conversion, ProgressEndsNearOne) {
    std::vector<double> fractions;
    ASSERT_TRUE(convert(request(withAudio, out.filePath("progress.mp4"), true), [&](double f) {
                    fractions.push_back(f);
                }).ok());
    ASSERT_FALSE(fractions.empty());
    // Repeated values are allowed, but progress must not step back.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.back(), 0.95);
    EXPECT_LE(fractions.back(), 1.0);
}

TEST_F(Conversion, StopMidRunEndsCancelledPromptlyAndLeavesNothing) {
    {
        const QString output = out.filePath(QString("stopped.mp4"));
        auto r = request(longClip, output, false);
        r.duration = 20;
        // 1280x720 has sixteen times the pixels of the source, which slows the encoding and leaves
        // work to interrupt when the stop arrives.
        r.normalization = VideoNormalization{1280, 720, 25, false};
        auto token = makeCancelToken();
        std::vector<double> fractions;
        QElapsedTimer sinceStop;
        auto task = service.convertClip(
            r,
            [&](double f) {
                fractions.push_back(f);
                // The value is stored before the comparison, so the first report can never exceed
                // front() and cannot trigger the stop. With reports 0.02 and 0.05 the second one
                // cancels. The timer becomes valid at that moment, which keeps later reports from
                // cancelling again or restarting the measurement.
                if (!sinceStop.isValid() && f > fractions.front()) { // seen it move: stop now
                    sinceStop.start();
                    token->cancel();
                }
            },
            token);
        // The callback holds references to the local list, timer and token, so the task has to
        // finish before this scope ends.
        const auto result = await(std::move(task));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), FFmpegError::Kind::cancelled);
        // Generous: it ends well within a second on a quiet machine.
        const qint64 stopTook = sinceStop.elapsed();
        EXPECT_LT(stopTook, testsupport::scaledMs(3000));
        // The stop needs a second, larger report, so fewer than two would mean that it did not
        // come from the callback.
        ASSERT_GE(fractions.size(), 2u);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_LT(fractions.back(), 0.5);
        EXPECT_FALSE(QFileInfo::exists(output));
        // Hidden files are listed too, because a working file starts with a dot and carries the
        // base name of its output.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).filter("stopped"), QStringList());
        // The result alone would not show whether the ffmpeg process itself has ended.
        EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 0);
    }
}

TEST_F(Conversion, AudioThatCannotBeCopiedIsEncodedOnASecondRun) {
    // The source sound is PCM, mono at 44100 Hz, so AAC with two channels at 48000 Hz shows that
    // it was encoded and not copied. This test sees the outcome alone; the number of runs is
    // counted with a fake tool in the next one.
    auto r = request(pcmClip, out.filePath("from-pcm.mp4"), true);
    const auto result = convert(r);
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    const Streams streams = streamsOf(r.output);
    EXPECT_EQ(streams.audioCodec, "aac");
    EXPECT_EQ(streams.sampleRate, 48000);
    EXPECT_EQ(streams.channels, 2);
}

TEST_F(Conversion, OnlyAudioTroubleOfAnUntrimmedCopyIsRetried) {
    const QString log = out.filePath("runs.log");
    ScopedFakeTool fake("ffmpeg", testsupport::supportTool("fake-failing-ffmpeg.sh"));
    ScopedEnv logTo("LOOMCUT_FAKE_LOG", QFile::encodeName(log));
    struct Case {
        const char* error;
        bool trim, copyAudio;
        int runs;
    };
    // The first two rows are audio trouble during an untrimmed copy and get a second run. Each of
    // the others breaks one condition: the third is trimmed, the fourth was not copying audio to
    // begin with, and the fifth has an error that does not point to audio.
    const Case cases[] = {
        {"Could not find tag for Codec pcm_s16le in stream #1", false, true, 2},
        {"Incompatible sample format", false, true, 2},
        {"audio stream unsupported", true, true, 1},
        {"Codec not supported", false, false, 1},
        {"Error initializing output stream 0:0", false, true, 1},
    };
    for (const auto& c : cases) {
        // The log is expected to gain a line per run, so it must start empty for each case or the
        // counts would add up.
        QFile::remove(log);
        ScopedEnv error("LOOMCUT_FAKE_ERROR", c.error);
        auto r = request(withAudio, out.filePath("never.mp4"), true);
        r.trim = c.trim;
        r.settings.copyAudio = c.copyAudio;
        const auto result = convert(r);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), c.error);
        const QStringList runs = linesOf(log);
        // Fatal on a mismatch, because the lines below index runs[0] and runs[1].
        ASSERT_EQ(runs.size(), c.runs) << c.error;
        if (c.runs == 2) {
            // The order matters: copying is tried first, and encoding follows only after it has
            // failed.
            EXPECT_TRUE(runs[0].contains("-c:a copy"));
            EXPECT_TRUE(runs[1].contains("-c:a aac -ar 48000 -ac 2 -b:a 192k"));
        }
        EXPECT_FALSE(QFileInfo::exists(r.output));
    }
}

TEST_F(Conversion, AnExistingFileIsNeverOverwritten) {
    const QString output = out.filePath("taken.mp4");
    QFile taken(output);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("precious");
    // Closing writes the buffered bytes to disk before the conversion starts, and lets the same
    // object be opened for reading later.
    taken.close();

    const auto result = convert(request(withoutAudio, output, false));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message().contains("already exists"));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "precious");
    // The listing includes hidden files, so it also shows that the refused conversion left no
    // working file.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.mp4"});

    // With a next name to go to, the file takes the first free one it is offered.
    auto r = request(withoutAudio, output, false);
    QStringList offered;
    // The first answer is the taken name again and the second is free. The handler must therefore
    // be asked twice, both times with taken.mp4, which shows that its answer is checked for being
    // taken as well.
    r.nameIfTaken = [&](const QString& name) {
        offered << QFileInfo(name).fileName();
        return out.filePath(offered.size() == 1 ? "taken.mp4" : "taken-2.mp4");
    };
    const auto moved = convert(r);
    ASSERT_TRUE(moved.ok()) << moved.error().message().toStdString();
    // The result carries the name the file really got, which here differs from the output in the
    // request.
    EXPECT_EQ(moved.value(), out.filePath("taken-2.mp4"));
    EXPECT_EQ(offered, (QStringList{"taken.mp4", "taken.mp4"}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"taken-2.mp4", "taken.mp4"}));
}

// ffmpeg names the working file it could not write; the user reads the name the file was to get.
TEST_F(Conversion, AnErrorNamesTheOutputNotTheWorkingFile) {
    // The folder is never created, so ffmpeg cannot open its file there and has to report a path.
    const QString output = out.filePath("missing folder/clip.mp4");
    const auto result = convert(request(withoutAudio, output, false));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message().contains(QFileInfo(output).path()))
        << result.error().message().toStdString();
    EXPECT_FALSE(result.error().message().contains(".partial")) << result.error().message().toStdString();
}

TEST_F(Conversion, RotatedClipIsConvertedUprightWithTheWatermarkInItsCorner) {
    const QString rotated = out.filePath("portrait.mp4");
    // The streams are copied, so the stored picture stays 320x180 and only the rotation tag turns
    // it. Probing must report the upright size, 180x320.
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", blackClip, "-c",
                                                "copy", "-metadata:s:v:0", "rotate=90", rotated}));
    const auto probed = await(service.probe(rotated));
    ASSERT_TRUE(probed.ok());
    const MediaInfo info = probed.value();
    // An absent size becomes 0 and fails here, before the values are dereferenced below.
    ASSERT_EQ(QSize(info.width.value_or(0), info.height.value_or(0)), QSize(180, 320));

    const QString png = out.filePath("mark.png");
    ASSERT_TRUE(writeWhitePng(png));
    auto r = request(rotated, out.filePath("upright.mp4"), info.hasAudio);
    r.width = *info.width;
    r.height = *info.height;
    // The mark is 0.3 x 180 = 54 pixels wide. Placed at 1.0, 1.0 its corner would lie at 180,320,
    // outside the picture, so it is moved back by its own size to 126,266. Using the unrotated
    // size would give another width and another corner.
    r.watermark = WatermarkOverlay{png, 1.0, 1.0, 0.3, 1.0, 1.0}; // clamped into the bottom-right corner
    ASSERT_TRUE(convert(r).ok());
    const Streams streams = streamsOf(r.output);
    EXPECT_EQ(QSize(streams.width, streams.height), QSize(180, 320));

    const QImage still = stillOf(service, r.output, 0.5, 180, out.filePath("upright.png"));
    ASSERT_EQ(still.size(), QSize(180, 320));
    // 54x54 in the corner: x 126..179, y 266..319
    EXPECT_GT(meanOf(still, QRect(130, 270, 46, 46)).g, 230);
    EXPECT_LT(meanOf(still, QRect(0, 0, 180, 250)).g, 25);
    EXPECT_LT(meanOf(still, QRect(0, 250, 110, 70)).g, 25);
}

// ffmpeg can end with status 0 and leave a file that is no video: nothing at all, or a stub of a header.
// Such a file never gets the output's name, neither a clip's nor a join's, and the user reads why.
TEST_F(Conversion, AFileWithoutAVideoIsNeverPublishedWhenFfmpegEndsWell) {
    // Looked up before the fake takes the place of ffmpeg, since the same search afterwards could
    // find the fake.
    const QString real = QStandardPaths::findExecutable("ffmpeg");
    ScopedFakeTool fake("ffmpeg", testsupport::supportTool("fake-hollow-ffmpeg.sh"));
    ScopedEnv realTool("LOOMCUT_REAL_FFMPEG", QFile::encodeName(real));
    // Lists folders and hidden files as well, so a leftover working file shows up whatever its
    // name.
    const auto outputFolder = [&] {
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const char* bytes : {"0", "44"}) {
        ScopedEnv size("LOOMCUT_FAKE_BYTES", bytes);
        const auto result = convert(request(withoutAudio, out.filePath("hollow.mp4"), false));
        ASSERT_FALSE(result.ok()) << bytes;
        // The message names the source clip, not the output that was never made.
        EXPECT_EQ(result.error().message(),
                  "mute.mp4 was not converted: ffmpeg ended without an error, but the "
                  "file it wrote holds no video. Convert it again.");
        EXPECT_TRUE(outputFolder().isEmpty()) << bytes;
    }

    // The join alone is hollow: its parts are real.
    ScopedEnv joinOnly("LOOMCUT_FAKE_HOLLOW_ON", "concat");
    // The parts live in a folder of their own, so the output folder must still be empty after a
    // failed join.
    QTemporaryDir parts;
    const QStringList inputs{parts.filePath("a.mp4"), parts.filePath("b.mp4")};
    for (const QString& part : inputs) {
        ASSERT_TRUE(QFile::copy(withoutAudio, part));
    }
    FFmpegService service;
    for (const char* bytes : {"0", "44"}) {
        ScopedEnv size("LOOMCUT_FAKE_BYTES", bytes);
        EncodeSettings settings;
        settings.codec = VideoCodec::h264;
        const auto joined =
            await(service.concatenate(inputs, out.filePath("joined.mp4"), 2, settings, 320, 180, {}));
        ASSERT_FALSE(joined.ok()) << bytes;
        EXPECT_TRUE(joined.error().message().contains("ffmpeg ended without an error, but the file it wrote "
                                                      "holds no video"))
            << joined.error().message().toStdString();
        EXPECT_TRUE(outputFolder().isEmpty()) << bytes << outputFolder().join(' ').toStdString();
    }
}

// Working names are the program's own: hidden beside the output, marked, unique to each call. Files of the
// user's that merely look alike are never taken for one.
TEST(WorkingFileName, IsUniqueMarkedAndNotMistakenForAUsersFile) {
    const QString first = WorkingFile::nameFor("/videos/clip_graded.mp4");
    const QString second = WorkingFile::nameFor("/videos/clip_graded.mp4");
    EXPECT_NE(first, second);
    for (const QString& made : {first, second}) {
        // The leading dot hides the file, the marker tells it from a user's file, and the real
        // extension stays last, where ffmpeg looks for the container format.
        EXPECT_TRUE(made.startsWith("/videos/.clip_graded.loomcut-")) << made.toStdString();
        EXPECT_TRUE(made.endsWith(".partial.mp4")) << made.toStdString();
        EXPECT_TRUE(WorkingFile::isWorkingName(QFileInfo(made).fileName())) << made.toStdString();
    }
    // A name long enough to pass the file system's limit once marked is cut, not refused.
    const QString longName = WorkingFile::nameFor("/videos/" + QString(250, 'x') + ".mp4");
    // The limit counts encoded bytes, not characters. The plain name has 250 + 4 = 254 bytes and
    // would just fit, but the marking pushes it over 255. The cut must spare the marker, or the
    // file would no longer be recognised as a working file.
    EXPECT_LE(QFile::encodeName(QFileInfo(longName).fileName()).size(), 255);
    EXPECT_TRUE(WorkingFile::isWorkingName(QFileInfo(longName).fileName()));

    // Near misses that must be rejected: the first two have no marker, the third has no leading
    // dot, the fourth has an identifier that is too short, and the last is complete but followed
    // by a further ending, as a backup copy might be.
    for (const char* users : {".notes.partial.txt", ".clip_graded.partial.mp4", "clip.loomcut-x.partial.mp4",
                              ".clip.loomcut-0a1b2c3d.partial.mp4",
                              ".clip.loomcut-0a1b2c3d-1111-2222-3333-444455556666.partial.mp4.txt~"}) {
        EXPECT_FALSE(WorkingFile::isWorkingName(users)) << users;
    }
}

} // namespace
