/*
 * Tests how ffprobe's answer becomes a MediaInfo, and how the probe behaves with real tools. The
 * ProbeParsing tests feed hand-written JSON to probe::parseProbeOutput, or call its helpers for
 * rates and packet times, and need no media. The Probe tests go through FFmpegService with real
 * clips, a missing file and a tool that hangs. The common rule is that a missing or mistyped
 * member becomes an absent value, while an answer that is no JSON object is an error.
 */
#include "Engine/Probe.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using enginetest::ScopedFakeTool;
using testsupport::await;
using testsupport::ClipSpec;
using testsupport::makeClip;

namespace {

// Reports a failed parse but returns an empty MediaInfo instead of calling value() on an error, so
// the remaining cases of a table still run.
MediaInfo parsed(const QString& json) {
    const auto result = probe::parseProbeOutput(json);
    EXPECT_TRUE(result.ok()) << json.toStdString();
    return result.ok() ? result.value() : MediaInfo{};
}

// Wraps the members in one video stream inside a container of 1.0 second. The members follow a
// comma, so they must not be empty.
QString videoStream(const QString& members) {
    return R"({"streams":[{"codec_type":"video",)" + members + R"(}],"format":{"duration":"1.0"}})";
}

// A rate counts only as a whole number text or as one complete fraction. 0/0 is unusable and
// passes the choice on to the average, and with neither usable the rate is absent rather than 0.
TEST(ProbeParsing, FrameRatesFallBackFromRealToAverageToAbsent) {
    struct Case {
        QString members;
        std::optional<double> fps;
    };
    const Case cases[] = {
        {R"("r_frame_rate":"30000/1001")", 30000.0 / 1001.0},
        {R"("r_frame_rate":"25/1")", 25},
        {R"("r_frame_rate":"25")", 25},
        {R"("r_frame_rate":"0/0","avg_frame_rate":"50/2")", 25},
        {R"("r_frame_rate":"0/0","avg_frame_rate":"0/0")", std::nullopt},
        {R"("r_frame_rate":"/25","avg_frame_rate":"30/")", std::nullopt},
        {R"("r_frame_rate":"1/2/3")", std::nullopt},
        {R"("r_frame_rate":30)", std::nullopt}, // only text counts
        {"\"codec_name\":\"h264\"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(videoStream(c.members)).fps, c.fps) << c.members.toStdString();
    }
}

// Durations and widths are accepted as JSON numbers or as text, but follow different rules for
// text. A duration allows an exponent, so 1e1 is 10, but no blanks around it. A width must be a
// whole number in text, so "1920.0" is absent, while the JSON number 1920.9 is cut to 1920. Text
// too large for an int is absent, not wrapped.
TEST(ProbeParsing, NumbersAreReadFromNumbersAndWholeTextsOnly) {
    struct Case {
        QString json;
        std::optional<double> duration;
        std::optional<int> width;
    };
    const Case cases[] = {
        {R"({"format":{"duration":"12.5"},"streams":[{"codec_type":"video","width":1920}]})", 12.5, 1920},
        {R"({"format":{"duration":12.5},"streams":[{"codec_type":"video","width":"1920"}]})", 12.5, 1920},
        {R"({"format":{"duration":"N/A"},"streams":[{"codec_type":"video","width":1920.0}]})", std::nullopt,
         1920},
        {R"({"format":{"duration":"3.0 "},"streams":[{"codec_type":"video","width":1920.9}]})", std::nullopt,
         1920},
        {R"({"format":{"duration":" 3.0"},"streams":[{"codec_type":"video","width":"+640"}]})", std::nullopt,
         640},
        {R"({"format":{"duration":"+2"},"streams":[{"codec_type":"video","width":"1920.0"}]})", 2,
         std::nullopt},
        {R"({"format":{"duration":true},"streams":[{"codec_type":"video","width":"-8"}]})", std::nullopt, -8},
        {R"({"format":"x","streams":[{"codec_type":"video","width":"99999999999999999999"}]})", std::nullopt,
         std::nullopt},
        {R"({"format":{"duration":"1e1"},"streams":[{"codec_type":"video","width":"1 920"}]})", 10,
         std::nullopt},
        // A length of nothing is no length: the streams or the packets are asked instead.
        {R"({"format":{"duration":"0"},"streams":[{"codec_type":"video","width":0}]})", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const MediaInfo info = parsed(c.json);
        EXPECT_EQ(info.duration, c.duration) << c.json.toStdString();
        EXPECT_EQ(info.width, c.width) << c.json.toStdString();
    }
}

TEST(ProbeParsing, StreamsDecideVideoAndAudioAndMissingMembersAreAbsent) {
    const MediaInfo audioOnly = parsed(R"({"streams":[{"codec_type":"audio","codec_name":"aac"}]})");
    MediaInfo onlyAudio;
    onlyAudio.hasAudio = true;
    // Members missing from an audio stream become 0 channels and empty texts, and the track is
    // still listed.
    onlyAudio.audioTracks = {AudioTrack{"aac", 0, "", "", ""}};
    EXPECT_EQ(audioOnly, onlyAudio);

    EXPECT_EQ(parsed("{}"), MediaInfo{});
    // Streams given as an object instead of an array count as no streams, not as a failure.
    EXPECT_EQ(parsed(R"({"streams":{"codec_type":"video"}})"), MediaInfo{});
    EXPECT_EQ(parsed(R"({"streams":[]})"), MediaInfo{});

    // The first video stream supplies codec, size and frame count, even though a data stream comes
    // before it and a second video stream after it.
    const MediaInfo two = parsed(R"({"streams":[
        {"codec_type":"data"},
        {"codec_type":"video","codec_name":"hevc","pix_fmt":"yuv420p10le","width":3840,"height":2160,
         "nb_frames":"150"},
        {"codec_type":"video","codec_name":"mjpeg","width":320,"height":240},
        {"codec_type":"Audio"}]})");
    EXPECT_TRUE(two.hasVideo);
    EXPECT_EQ(two.codecName, "hevc");
    EXPECT_EQ(two.pixFmt, "yuv420p10le");
    EXPECT_EQ(two.width, 3840);
    EXPECT_EQ(two.height, 2160);
    EXPECT_EQ(two.frameCount, 150);
    EXPECT_FALSE(two.hasAudio); // "Audio" is not "audio"

    // A codec name that is a number, a null pixel format and a frame count of N/A are each
    // dropped, but the stream still counts as video.
    const MediaInfo mistyped =
        parsed(R"({"streams":[{"codec_type":"video","codec_name":7,"pix_fmt":null,"nb_frames":"N/A"}]})");
    MediaInfo videoOnly;
    videoOnly.hasVideo = true;
    EXPECT_EQ(mistyped, videoOnly);
}

// Width and height are reported as shown, not as stored, so they swap at 90 and 270 but not at
// 180. Angles are brought into 0..359: -90 becomes 270 and -270 becomes 90. The angle may come
// from side data, in any entry of the list, or from the rotate tag, and unreadable text means 0.
TEST(ProbeParsing, RotationSwapsTheDisplayedSize) {
    struct Case {
        QString rotationMembers;
        int rotation;
        int width, height;
    };
    const Case cases[] = {
        {R"("side_data_list":[{"rotation":90}])", 90, 1080, 1920},
        {R"("side_data_list":[{"rotation":-90}])", 270, 1080, 1920},
        {R"("side_data_list":[{"side_data_type":"x"},{"rotation":180}])", 180, 1920, 1080},
        {R"("side_data_list":[{"rotation":-270}])", 90, 1080, 1920},
        {R"("tags":{"rotate":"270"})", 270, 1080, 1920},
        {R"("tags":{"rotate":"0"},"side_data_list":[])", 0, 1920, 1080},
        {R"("side_data_list":[{"rotation":"junk"}])", 0, 1920, 1080},
    };
    for (const auto& c : cases) {
        const MediaInfo info = parsed(videoStream(R"("width":1920,"height":1080,)" + c.rotationMembers));
        EXPECT_EQ(info.rotation, c.rotation) << c.rotationMembers.toStdString();
        EXPECT_EQ(info.width, c.width) << c.rotationMembers.toStdString();
        EXPECT_EQ(info.height, c.height) << c.rotationMembers.toStdString();
    }
}

TEST(ProbeParsing, UnusableAnswersFail) {
    // The array and the bare text are valid JSON or close to it but no object, so they fail with
    // the same message as broken or empty input.
    for (const QString json : {"[1,2]", "", "not json", R"({"streams":[)", "\"text\""}) {
        const auto result = probe::parseProbeOutput(json);
        ASSERT_FALSE(result.ok()) << json.toStdString();
        EXPECT_EQ(result.error().kind(), FFmpegError::Kind::probeFailed);
        EXPECT_EQ(result.error().message(), "Could not read clip: invalid ffprobe output");
    }
}

TEST(Probe, ReadsRealClipsIncludingRotatedOnes) {
    QTemporaryDir dir;
    ClipSpec spec;
    // The NTSC rate, 29.97, shows that a fraction survives the trip through a real file.
    spec.fps = 30000.0 / 1001.0;
    const QString clip = makeClip(dir.filePath("clip.mp4"), spec);
    ASSERT_FALSE(clip.isEmpty());
    const QString rotated = dir.filePath("rotated.mp4");
    // Stream copy leaves the stored 320x180 pixels alone and only records the turn, so the probe
    // must do the swap to 180x320 itself.
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", clip, "-c", "copy",
                                                "-metadata:s:v:0", "rotate=90", rotated}));
    ClipSpec silent;
    silent.audio = false;
    const QString mute = makeClip(dir.filePath("mute.mp4"), silent);

    FFmpegService service;
    const auto info = await(service.probe(clip));
    ASSERT_TRUE(info.ok()) << info.error().message().toStdString();
    EXPECT_NEAR(info.value().duration.value_or(0), 1.0, 0.05);
    EXPECT_EQ(info.value().width, 320);
    EXPECT_EQ(info.value().height, 180);
    EXPECT_EQ(info.value().codecName, "h264");
    EXPECT_EQ(info.value().pixFmt, "yuv420p");
    EXPECT_NEAR(info.value().fps.value_or(0), 29.97, 0.01);
    EXPECT_TRUE(info.value().hasAudio);
    EXPECT_EQ(info.value().rotation, 0);

    const auto turned = await(service.probe(rotated));
    ASSERT_TRUE(turned.ok());
    EXPECT_EQ(turned.value().rotation, 90);
    EXPECT_EQ(turned.value().width, 180);
    EXPECT_EQ(turned.value().height, 320);

    const auto quiet = await(service.probe(mute));
    ASSERT_TRUE(quiet.ok());
    EXPECT_FALSE(quiet.value().hasAudio);
}

// Some files give a time base as their nominal rate. The nominal value is kept while it is close
// to the average and dropped when it lies far above: 240 against 200 stays, 120 against 30 gives
// way. Without an average the nominal rate stands, and without a nominal one the average does.
TEST(ProbeParsing, ATimeBaseForARateGivesWayToTheRealAverage) {
    struct Case {
        std::optional<double> nominal, average, rate;
    };
    const Case cases[] = {
        {90000, 10.5, 10.5},                     // a phone's time base
        {90000.0 / 2999, 27.02, 90000.0 / 2999}, // variable rate near its nominal one stays nominal
        {120, 30, 30},                           // far above the average
        {300, std::nullopt, 300},                // nothing better to go by
        {std::nullopt, 24, 24},
        {25, 25, 25},
        {240, 200, 240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe::clipRate(c.nominal, c.average), c.rate)
            << c.nominal.value_or(-1) << " " << c.average.value_or(-1);
    }
    const MediaInfo phone =
        parsed(videoStream(R"("r_frame_rate":"90000/1","avg_frame_rate":"750000/71393")"));
    // Both raw rates stay readable beside the chosen one. Here 750000 / 71393 is about 10.505, far
    // below 90000, so fps takes the average.
    EXPECT_EQ(phone.nominalFps, 90000);
    EXPECT_NEAR(phone.averageFps.value_or(0), 10.505, 0.001);
    EXPECT_EQ(phone.fps, phone.averageFps);
}

TEST(ProbeParsing, DurationComesFromTheContainerThenTheLongestStream) {
    // The container says 1.0 and the stream 9.0: the container wins even when a stream claims to
    // be longer.
    const MediaInfo fromContainer = parsed(videoStream(R"("duration":"9.0")"));
    EXPECT_EQ(fromContainer.duration, 1.0);
    EXPECT_EQ(fromContainer.durationSource, MediaInfo::DurationSource::container);

    const MediaInfo fromStreams = parsed(R"({"format":{"duration":"N/A"},"streams":[
        {"codec_type":"video","duration":"4.5"},{"codec_type":"audio","duration":"4.75"},
        {"codec_type":"data","duration":"99"}]})");
    // The longest of the video and audio streams is taken, 4.75. The data stream's 99 is left out,
    // as it says nothing about picture or sound.
    EXPECT_EQ(fromStreams.duration, 4.75);
    EXPECT_EQ(fromStreams.durationSource, MediaInfo::DurationSource::stream);

    const MediaInfo none = parsed(R"({"format":{"duration":"0"},"streams":[{"codec_type":"video"}]})");
    EXPECT_FALSE(none.duration);
    EXPECT_EQ(none.durationSource, MediaInfo::DurationSource::none);

    // The packets' pass: the end of the latest packet, whatever order they come in and whatever is N/A.
    EXPECT_EQ(probe::endOfLastPacket("0.000000,0.033000\n4.872000,0.066000\n4.814000,0.060000\n"
                                     "N/A,N/A\n4.9,N/A\n"),
              4.938);
    // No usable time gives an absent value, not 0, which would look like a measured length.
    EXPECT_EQ(probe::endOfLastPacket("N/A,N/A\n\n"), std::nullopt);
    EXPECT_EQ(probe::endOfLastPacket(""), std::nullopt);
}

TEST(ProbeParsing, TracksTimecodeAndPicturesThatAreNoVideo) {
    // The raw string needs its own delimiter, because the text 5.1(side) is followed by a quote
    // and would end a plain one.
    const MediaInfo camera = parsed(R"j({"format":{"duration":"2","format_name":"mov,mp4,m4a,3gp,3g2,mj2"},
        "streams":[
        {"codec_type":"video","codec_name":"h264","tags":{"timecode":"19:26:48:04"}},
        {"codec_type":"audio","codec_name":"aac","channels":2,"channel_layout":"stereo",
         "tags":{"language":"eng","title":"Camera"}},
        {"codec_type":"data","codec_tag_string":"tmcd"},
        {"codec_type":"data","codec_name":"bin_data","codec_tag_string":"gpmd"},
        {"codec_type":"audio","codec_name":"pcm_s24le","channels":6,"channel_layout":"5.1(side)"}]})j");
    EXPECT_EQ(camera.timecode, "19:26:48:04");
    // Audio tracks keep the order of the streams even with data streams between them.
    EXPECT_EQ(camera.audioTracks, (QList<AudioTrack>{{"aac", 2, "stereo", "eng", "Camera"},
                                                     {"pcm_s24le", 6, "5.1(side)", "", ""}}));
    EXPECT_FALSE(camera.isStillImage);
    // Counts from 0 among the data tracks alone. The timecode track is number 0 and is not
    // carried, so the list holds just 1.
    EXPECT_EQ(camera.carriedDataTracks, QList<int>{1}); // the GPS track, the second data track

    // A timecode track of its own, and a tag that is no timecode.
    EXPECT_EQ(parsed(R"({"streams":[{"codec_type":"video"},
        {"codec_type":"data","tags":{"timecode":"01:00:00;00"}}]})")
                  .timecode,
              "01:00:00;00");
    // The tag is taken only when it has the form of a timecode; other text leaves the member
    // empty.
    EXPECT_EQ(parsed(videoStream(R"("tags":{"timecode":"-i /etc/passwd"})")).timecode, "");

    // A song's cover is no picture; a PNG is one but does not move.
    const MediaInfo song = parsed(R"({"streams":[{"codec_type":"audio","codec_name":"mp3"},
        {"codec_type":"video","codec_name":"mjpeg","disposition":{"attached_pic":1}}]})");
    // The attached_pic flag decides this, not the codec: an mjpeg stream without it counts as
    // video.
    EXPECT_FALSE(song.hasVideo);
    EXPECT_TRUE(song.hasAudio);
    EXPECT_TRUE(
        parsed(R"({"format":{"format_name":"png_pipe"},"streams":[{"codec_type":"video"}]})").isStillImage);
}

TEST(Probe, AProbeThatDoesNotAnswerFailsWithinItsLimitAndLeavesNothingRunning) {
    // Declared before the service, so the service is destroyed first and the replaced tool stays
    // in force for as long as the service lives.
    ScopedFakeTool fake("ffprobe", testsupport::supportTool("fake-hang.sh"));
    FFmpegService service;
    service.setProbeTimeout(300);
    const auto result = await(service.probe("/any/clip.mp4"));
    ASSERT_FALSE(result.ok());
    // Running out of time must not look like a cancel, since nobody asked for a stop and the user
    // should see a message.
    EXPECT_FALSE(result.error().isCancelled());
    EXPECT_TRUE(result.error().message().contains("did not answer"))
        << result.error().message().toStdString();
    // Polled, because the child may take a moment to disappear after the result has arrived.
    EXPECT_TRUE(testsupport::waitUntil([] { return testsupport::runningChildTools("ffprobe") == 0; }));
}

TEST(Probe, AMissingFileFailsWithFfprobesOwnWords) {
    QTemporaryDir dir;
    FFmpegService service;
    const QString path = dir.filePath("missing.mp4");
    const auto result = await(service.probe(path));
    ASSERT_FALSE(result.ok());
    // ffprobe ran and reported the problem itself, so the kind differs from probeFailed, which
    // stands for output that cannot be parsed.
    EXPECT_EQ(result.error().kind(), FFmpegError::Kind::conversionFailed);
    EXPECT_TRUE(result.error().message().contains(path)) << result.error().message().toStdString();
}

} // namespace
