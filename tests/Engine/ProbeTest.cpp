#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::await;
using testsupport::ClipSpec;
using testsupport::makeClip;

namespace {

MediaInfo parsed(const QString& json) {
    const auto result = FFmpegService::parseProbeOutput(json);
    EXPECT_TRUE(result.ok()) << json.toStdString();
    return result.ok() ? result.value() : MediaInfo{};
}

QString videoStream(const QString& members) {
    return R"({"streams":[{"codec_type":"video",)" + members + R"(}],"format":{"duration":"1.0"}})";
}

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
        {R"({"format":{"duration":"0"},"streams":[{"codec_type":"video","width":0}]})", 0, 0},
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
    onlyAudio.audioTracks = {AudioTrack{"aac", 0, "", "", ""}};
    EXPECT_EQ(audioOnly, onlyAudio);

    EXPECT_EQ(parsed("{}"), MediaInfo{});
    EXPECT_EQ(parsed(R"({"streams":{"codec_type":"video"}})"), MediaInfo{});
    EXPECT_EQ(parsed(R"({"streams":[]})"), MediaInfo{});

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

    const MediaInfo mistyped =
        parsed(R"({"streams":[{"codec_type":"video","codec_name":7,"pix_fmt":null,"nb_frames":"N/A"}]})");
    MediaInfo videoOnly;
    videoOnly.hasVideo = true;
    EXPECT_EQ(mistyped, videoOnly);
}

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
    for (const QString json : {"[1,2]", "", "not json", R"({"streams":[)", "\"text\""}) {
        const auto result = FFmpegService::parseProbeOutput(json);
        ASSERT_FALSE(result.ok()) << json.toStdString();
        EXPECT_EQ(result.error().kind(), FFmpegError::Kind::probeFailed);
        EXPECT_EQ(result.error().message(), "Could not read clip: invalid ffprobe output");
    }
}

TEST(Probe, ReadsRealClipsIncludingRotatedOnes) {
    QTemporaryDir dir;
    ClipSpec spec;
    spec.fps = 30000.0 / 1001.0;
    const QString clip = makeClip(dir.filePath("clip.mp4"), spec);
    ASSERT_FALSE(clip.isEmpty());
    const QString rotated = dir.filePath("rotated.mp4");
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

TEST(Probe, AMissingFileFailsWithFfprobesOwnWords) {
    QTemporaryDir dir;
    FFmpegService service;
    const QString path = dir.filePath("missing.mp4");
    const auto result = await(service.probe(path));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), FFmpegError::Kind::conversionFailed);
    EXPECT_TRUE(result.error().message().contains(path)) << result.error().message().toStdString();
}

} // namespace
