/*
 * Converts generated and stored clips with real export runs and checks the files that come out
 * through ffprobe. Two generated clips are shared by the whole suite, while the output and work
 * folders are new for each test. A test probes its source into a ClipItem, sets trim points on it
 * if needed, and gives it to convert, which builds the plan, starts the run and waits for its end.
 * The resulting paths then go to madeOf for streams, tags and lengths, or to medianFrameInterval
 * for the pace of the frames.
 */
#include "Engine/FFmpegService.h"
#include "Engine/Probe.h"
#include "Export/ClipEditing.h"
#include "Export/ExportRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// Real footage and the streams real cameras write, probed as the window probes them and converted whole,
// trimmed and joined by a real run: what comes out carries every audio track, its layout and tags, the
// timecode, and the clip's real rate and length.

using testsupport::await;
using testsupport::runTool;
using testsupport::testdataPath;
using testsupport::waitUntil;

namespace {

// The defaulted comparison covers all four fields, so one assertion on a list of tracks checks
// their number, order, codecs, channels and tags together.
struct Track {
    QString codec;
    int channels = 0;
    QString language;
    QString title;
    bool operator==(const Track&) const = default;
};

// GoogleTest finds this function by its name and argument type and uses it to print tracks when a
// comparison fails; without it the message would show raw bytes.
void PrintTo(const Track& t, std::ostream* os) {
    *os << t.codec.toStdString() << "/" << t.channels << "/" << t.language.toStdString() << "/"
        << t.title.toStdString();
}

// What could not be read keeps its default: a file without a timecode has an empty string here,
// and one without video has 0 frames.
struct Made {
    QList<Track> audio;
    QString timecode;
    QStringList dataTags;
    double duration = 0;
    double videoDuration = 0;
    double averageFps = 0;
    int frames = 0;
};

Made madeOf(const QString& path) {
    // With -count_packets ffprobe reads through the file and fills nb_read_packets, which serves
    // as the frame count without decoding anything.
    const auto json =
        runTool("ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                            "format=duration:stream=codec_type,codec_name,codec_tag_string,channels,duration,"
                            "avg_frame_rate,nb_read_packets:stream_tags=language,title,handler_name,timecode",
                            "-of", "json", path});
    Made made;
    // If ffprobe gives nothing, the empty text parses to an empty object and every field stays at
    // its default, so the caller's comparisons fail in the usual way.
    const QJsonObject root = QJsonDocument::fromJson(json.value_or("").toUtf8()).object();
    made.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& value : root["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream["tags"].toObject();
        // The first timecode found is kept, as more than one stream of a file can carry the tag.
        if (made.timecode.isEmpty()) {
            made.timecode = tags["timecode"].toString();
        }
        if (stream["codec_type"] == "data") {
            made.dataTags << stream["codec_tag_string"].toString();
        }
        if (stream["codec_type"] == "audio") {
            // An MP4 holds a track's title as its handler name; "und" is its word for no language.
            const QString handler = tags["handler_name"].toString();
            const QString language = tags["language"].toString();
            // A title tag wins if there is one. Otherwise the handler name is the title, unless it
            // is ffmpeg's default "SoundHandler", which gives an empty title. So a handler of
            // "Room" without a title tag reads as "Room".
            made.audio << Track{stream["codec_name"].toString(), stream["channels"].toInt(),
                                language == "und" ? QString() : language,
                                tags.contains("title") || handler == "SoundHandler" ? tags["title"].toString()
                                                                                    : handler};
        } else if (stream["codec_type"] == "video" && made.frames == 0) {
            // The frame count also marks the video as taken: once it is above 0, a further video
            // stream, such as a cover picture, no longer overwrites these values.
            made.videoDuration = stream["duration"].toString().toDouble();
            made.averageFps = probe::frameRate(stream["avg_frame_rate"]).value_or(0);
            made.frames = stream["nb_read_packets"].toString().toInt();
        }
    }
    return made;
}

// Takes the median gap between frames, so a single long pause does not shift the result as it
// would shift an average.
double medianFrameInterval(const QString& path) {
    const auto csv = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "packet=pts_time", "-of", "csv=p=0", path});
    QList<double> times;
    for (const QString& line : csv.value_or("").split('\n', Qt::SkipEmptyParts)) {
        times << line.toDouble();
    }
    // Packets come in decoding order, which differs from display order when there are B-frames.
    // Times of 0, 0.12, 0.04 and 0.08 must be sorted before their differences become three gaps of
    // 0.04.
    std::sort(times.begin(), times.end());
    QList<double> intervals;
    for (qsizetype i = 1; i < times.size(); ++i) {
        intervals << times.at(i) - times.at(i - 1);
    }
    std::sort(intervals.begin(), intervals.end());
    // With fewer than two packets there is no gap and the result is 0; with an even number of gaps
    // the upper of the two middle ones is taken.
    return intervals.isEmpty() ? 0 : intervals.at(intervals.size() / 2);
}

class RealStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips_ = new QTemporaryDir;
        // A camera clip with two tracks: the camera's stereo AAC and a 5.1 PCM room track, tagged.
        tracks_ = clips_->filePath("tracks.mkv");
        // The maps fix the order of the streams: video, then the stereo track as audio 0, then the
        // 5.1 track as audio 1. The codec and metadata options address the tracks by these
        // numbers. Matroska is used because it can hold the PCM track.
        const bool made = runTool("ffmpeg", {"-nostdin",
                                             "-v",
                                             "error",
                                             "-y",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc2=s=320x180:r=25:d=1.5",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=f=440:d=1.5",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=f=220:d=1.5",
                                             "-filter_complex",
                                             "[1]aformat=channel_layouts=stereo[a0];"
                                             "[2]aformat=channel_layouts=5.1[a1]",
                                             "-map",
                                             "0",
                                             "-map",
                                             "[a0]",
                                             "-map",
                                             "[a1]",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-pix_fmt",
                                             "yuv420p",
                                             "-c:a:0",
                                             "aac",
                                             "-c:a:1",
                                             "pcm_s16le",
                                             "-metadata:s:a:0",
                                             "language=eng",
                                             "-metadata:s:a:0",
                                             "title=Camera",
                                             "-metadata:s:a:1",
                                             "language=deu",
                                             "-metadata:s:a:1",
                                             "title=Room",
                                             tracks_})
                              .has_value();
        // An assertion could not stop the tests from here, so an empty path records the failure
        // and SetUp refuses to run each test on it.
        if (!made) {
            tracks_.clear();
        }
        // A plain clip with one mono track and none of those tags.
        mono_ = clips_->filePath("mono.mp4");
        if (!runTool("ffmpeg", {"-nostdin", "-v",        "error",    "-y",
                                "-f",       "lavfi",     "-i",       "testsrc2=s=320x180:r=25:d=1",
                                "-f",       "lavfi",     "-i",       "sine=f=330:d=1",
                                "-ac",      "1",         "-c:v",     "libx264",
                                "-preset",  "ultrafast", "-pix_fmt", "yuv420p",
                                "-c:a",     "aac",       mono_})) {
            mono_.clear();
        }
    }
    static void TearDownTestSuite() {
        // Deleting the object removes the folder with both clips. The pointer is cleared because
        // the suite can be set up again in the same process, for instance with --gtest_repeat.
        delete clips_;
        clips_ = nullptr;
    }
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test starts without its
        // source clips.
        ASSERT_FALSE(tracks_.isEmpty());
        ASSERT_FALSE(mono_.isEmpty());
        QDir(root_.path()).mkpath("out");
        QDir(root_.path()).mkpath("work");
    }
    // Runs after each test, so an ffmpeg process left behind is reported by the test that started
    // it.
    void TearDown() override { EXPECT_EQ(testsupport::runningChildTools("ffmpeg"), 0); }

    ClipItem probed(const QString& path) {
        ClipItem clip(QUrl::fromLocalFile(path));
        // The probe's result is handed over whole, failure included. An error message fails the
        // test on the next line, but the clip is still returned and the test goes on.
        ClipEditing::applyProbe(clip, await(service_.probe(path)));
        EXPECT_FALSE(clip.errorMessage) << clip.errorMessage.value_or("").toStdString();
        return clip;
    }

    // Runs the clips as the window would and returns the files made: one a clip, or the joined one.
    QStringList convert(QList<ClipItem> clips, bool combine = false) {
        ExportPlan plan;
        plan.clips = std::move(clips);
        plan.settings.codec = VideoCodec::h264;
        plan.settings.quality = QualityPreset::small;
        plan.settings.concatenateClips = combine;
        plan.folder = QDir(root_.path()).filePath("out");
        plan.workspace = QDir(root_.path()).filePath("work");
        // The run is built from the finished plan, so settings have to be complete before this
        // line, and the handlers are connected before start so that no signal is missed.
        ExportRun run(plan, service_);
        QStringList outputs;
        std::optional<QString> joined;
        bool finished = false;
        QObject::connect(&run, &ExportRun::clipFinished, [&](int, const ExportRun::ClipResult& result) {
            EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
            // Only converted clips add a path, so the size checks in the tests also prove that no
            // clip was skipped or failed.
            if (result.outcome == ExportRun::ClipOutcome::converted) {
                outputs << result.output;
            }
        });
        QObject::connect(&run, &ExportRun::joinFinished, [&](const ExportRun::JoinResult& result) {
            EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
            joined = result.output;
        });
        QObject::connect(&run, &ExportRun::finished, [&] { finished = true; });
        run.start();
        EXPECT_TRUE(waitUntil([&] { return finished; }, 180000));
        // A join always gives a list of one. If none was reported, that entry is an empty path,
        // which passes the size check and fails in the comparisons that follow.
        return combine ? QStringList{joined.value_or(QString())} : outputs;
    }

    // These belong to the suite and are filled once before its first test, whereas root_ and
    // service_ are created anew for each test.
    static inline QTemporaryDir* clips_ = nullptr;
    static inline QString tracks_;
    static inline QString mono_;
    QTemporaryDir root_;
    FFmpegService service_;
};

TEST_F(RealStreams, EveryAudioTrackKeepsItsLayoutAndTagsWholeTrimmedAndJoined) {
    const QList<Track> source{{"aac", 2, "eng", "Camera"}, {"pcm_s16le", 6, "deu", "Room"}};
    // Confirms the source before anything is converted, so a wrongly generated clip is not
    // mistaken for a fault of the export.
    ASSERT_EQ(madeOf(tracks_).audio, source);
    const ClipItem clip = probed(tracks_);
    ASSERT_EQ(clip.audioTracks.size(), 2);

    // Whole: the AAC track is copied, the PCM one (no place in an MP4) becomes AAC with its six channels.
    const QStringList whole = convert({clip});
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(madeOf(whole.first()).audio,
              (QList<Track>{{"aac", 2, "eng", "Camera"}, {"aac", 6, "deu", "Room"}}));

    ClipItem cut = clip;
    ASSERT_TRUE(ClipEditing::setInPoint(cut, 0.4, false));
    ASSERT_TRUE(ClipEditing::setOutPoint(cut, 1.2, false));
    const QStringList trimmed = convert({cut});
    ASSERT_EQ(trimmed.size(), 1);
    const Made trimmedMade = madeOf(trimmed.first());
    EXPECT_EQ(trimmedMade.audio, (QList<Track>{{"aac", 2, "eng", "Camera"}, {"aac", 6, "deu", "Room"}}));
    // 1.2 - 0.4 = 0.8 s, give or take one frame at 25 fps (0.04 s); the 1e-6 absorbs rounding at
    // that limit.
    EXPECT_NEAR(trimmedMade.videoDuration, 0.8, 0.04 + 1e-6);

    // Joined after a clip with one mono track: the first clip's layouts and tags rule; the mono clip is
    // made stereo and gets silence in the second track, so the join plays on through both.
    const QStringList joined = convert({probed(tracks_), probed(mono_)}, true);
    ASSERT_EQ(joined.size(), 1);
    const Made join = madeOf(joined.first());
    EXPECT_EQ(join.audio, (QList<Track>{{"aac", 2, "eng", "Camera"}, {"aac", 6, "deu", "Room"}}));
    // 1.5 s and 1 s joined; the margin of 0.15 s is under four frames at 25 fps, so losing either
    // clip would show.
    EXPECT_NEAR(join.duration, 2.5, 0.15);

    // The other way round the join carries the mono clip's one track first, then the room track.
    const QStringList reversed = convert({probed(mono_), probed(tracks_)}, true);
    ASSERT_EQ(reversed.size(), 1);
    const QList<Track> reversedAudio = madeOf(reversed.first()).audio;
    ASSERT_EQ(reversedAudio.size(), 2);
    EXPECT_EQ(reversedAudio.at(0).channels, 1);
    EXPECT_EQ(reversedAudio.at(1), (Track{"aac", 6, "deu", "Room"}));
}

TEST_F(RealStreams, VorbisFromAWebMBecomesAacAndGoProTimecodeFollowsTheInPoint) {
    const ClipItem flower = probed(testdataPath("clips/vp8_vorbis_flower_1s.webm"));
    const QStringList converted = convert({flower});
    ASSERT_EQ(converted.size(), 1);
    // Both tags are expected empty: madeOf reads "und" as no language and the default handler name
    // as no title.
    EXPECT_EQ(madeOf(converted.first()).audio, (QList<Track>{{"aac", 2, "", ""}}));

    const ClipItem gopro = probed(testdataPath("clips/gopro_karma_1s.mp4"));
    EXPECT_EQ(gopro.timecode, "19:26:48:04");
    const QStringList whole = convert({gopro});
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(madeOf(whole.first()).timecode, "19:26:48:04");
    EXPECT_EQ(madeOf(whole.first()).dataTags, (QStringList{"gpmd", "tmcd"})); // the GPS track comes along

    ClipItem cut = gopro;
    ASSERT_TRUE(ClipEditing::setInPoint(cut, 0.5, false));
    const QStringList trimmed = convert({cut});
    ASSERT_EQ(trimmed.size(), 1);
    // 0.5 x 29.97 = 14.985, rounded to 15 frames, and 04 + 15 = 19 stays below 30, so the seconds
    // do not change.
    EXPECT_EQ(madeOf(trimmed.first()).timecode, "19:26:48:19"); // 0.5 s at 29.97 fps is 15 frames on

    // A join starts at its first clip's in point.
    const QStringList joined = convert({cut, probed(mono_)}, true);
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(madeOf(joined.first()).timecode, "19:26:48:19");
}

TEST_F(RealStreams, AClipWithoutADurationIsMeasuredAndTrimsToTheAskedLength) {
    const QString webm = testdataPath("clips/vp9_no_duration.webm");
    const auto info = await(service_.probe(webm));
    ASSERT_TRUE(info.ok()) << info.error().message().toStdString();
    // The length comes from the file's packets here, and the trim points set below depend on it
    // being known.
    EXPECT_EQ(info.value().durationSource, MediaInfo::DurationSource::packets);
    ASSERT_TRUE(info.value().duration);
    EXPECT_NEAR(*info.value().duration, 4.94, 0.01);

    ClipItem clip = probed(webm);
    // Both points lie inside the measured 4.94 s, so the expected length is simply 3 - 1 = 2 s.
    ASSERT_TRUE(ClipEditing::setInPoint(clip, 1, false));
    ASSERT_TRUE(ClipEditing::setOutPoint(clip, 3, false));
    ASSERT_TRUE(clip.isTrimmed());
    const QStringList trimmed = convert({clip});
    ASSERT_EQ(trimmed.size(), 1);
    EXPECT_NEAR(madeOf(trimmed.first()).videoDuration, 2.0, 1.0 / 15 + 1e-6); // within a frame at 15 fps
}

TEST_F(RealStreams, AJoinRunsAtThePhonesRealRateNotItsTimeBase) {
    const ClipItem phone = probed(testdataPath("clips/phone_fire2_180p.mp4"));
    ASSERT_TRUE(phone.fps);
    EXPECT_NEAR(*phone.fps, 10.5, 0.1); // nominally 90000 fps
    // The phone clip goes first and the 25 fps clip second, so the checks below also show that the
    // second clip's rate does not take over.
    const QStringList joined = convert({phone, probed(mono_)}, true);
    ASSERT_EQ(joined.size(), 1);
    const Made join = madeOf(joined.first());
    // The rate the frames follow each other at; the average also counts the pause where the phone's sound
    // outlasts its picture.
    const double rate = 1.0 / medianFrameInterval(joined.first());
    // One percent of 10.5 is about 0.1 fps, far too narrow for 25 fps or the nominal rate to pass.
    EXPECT_NEAR(rate, *phone.fps, *phone.fps * 0.01);
    // 3.4 s at 10.5 fps is about 36 frames, just under the limit; at 25 fps it would be 85 and at
    // 120 about 408.
    EXPECT_LT(join.frames, 40); // 2.4 s + 1 s at 10.5 fps, not at 120
}

} // namespace
