/*
 * Checks the ffmpeg command built for one conversion, argument by argument and without running it.
 * The tests start from one HD request, change the fields they are about, and compare either the
 * whole list or a slice cut out by the helpers. Order is part of what is tested, because ffmpeg
 * applies options to the input or output that follows them and numbers inputs as they come. The
 * last test covers the way back, from a progress line to a fraction.
 */
#include "Engine/Conversion.h"
#include "Engine/FilterGraph.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using enginetest::ScopedGermanLocale;

namespace {

const EncoderChoice x264 = EncoderCatalog::softwareEncoder(VideoCodec::h264);

// The base request has no trim, no watermark, no normalization and no colour tags, so what a test
// adds is the cause of what differs. It is returned by value, and changes stay within the test.
ConversionRequest hdClip() {
    ConversionRequest request;
    request.input = "/in/clip.mov";
    request.output = "/out/clip.mp4";
    request.settings.codec = VideoCodec::h264;
    request.settings.quality = QualityPreset::high;
    request.duration = 10;
    request.width = 1920;
    request.height = 1080;
    request.hasAudio = true;
    return request;
}

// Gives what follows the first occurrence of the option, or an empty list if it is missing.
// Calling first() on the result therefore needs the option to be there.
QStringList after(const QStringList& args, const QString& option) {
    const qsizetype i = args.indexOf(option);
    return i < 0 ? QStringList() : args.mid(i + 1);
}

// The audio arguments: everything between -sn (and -t) and the closing -movflags.
QStringList audioPart(const QStringList& args) {
    QStringList tail = after(args, "-sn");
    // A trimmed request has -t and its value between -sn and the audio, and those two are dropped.
    if (tail.startsWith("-t")) {
        tail = tail.mid(2);
    }
    // If -movflags were missing, indexOf() would give −1 and mid() the whole tail, so a comparison
    // would fail instead of passing on a short list.
    return tail.mid(0, tail.indexOf("-movflags"));
}

TEST(ConversionArguments, PlainConversionIsExactlyTheExpectedList) {
    // The clip carries no colour tags, so the chain starts by declaring BT.709 and the output is
    // tagged to match. trunc(iw/2)*2 rounds each side down to an even number, 1081 to 1080, as
    // yuv420p needs. The "?" in 0:a:0? keeps a missing audio track from being an error.
    const QStringList expected{
        "-nostdin",
        "-hide_banner",
        "-loglevel",
        "error",
        "-y",
        "-i",
        "/in/clip.mov",
        "-map_metadata",
        "0",
        "-vf",
        "setparams=colorspace=bt709,scale,format=gbrp16le,scale=trunc(iw/2)*2:trunc(ih/2)*2:"
        "in_color_matrix=bt709:out_color_matrix=bt709,format=yuv420p",
        "-map",
        "0:v:0",
        "-fps_mode",
        "vfr",
        "-c:v",
        "libx264",
        "-b:v",
        "18662k",
        "-preset",
        "fast",
        "-pix_fmt",
        "yuv420p",
        "-colorspace",
        "bt709",
        "-color_primaries",
        "bt709",
        "-color_trc",
        "bt709",
        "-sn",
        "-map",
        "0:a:0?",
        "-c:a",
        "copy",
        "-movflags",
        "+faststart",
        "-progress",
        "pipe:1",
        "-nostats",
        "/out/clip.mp4"};
    EXPECT_EQ(conversion::conversionArguments(hdClip(), x264), expected);
}

// An ordinary 8-bit BT.709 progressive clip, tagged in full, gets only the matrix tag it always had.
TEST(ConversionArguments, ATaggedBt709ClipGetsTheChainAndTagsItAlwaysHad) {
    auto request = hdClip();
    request.colorSpace = "bt709";
    request.colour.primaries = "bt709";
    request.colour.transfer = "bt709";
    request.colour.range = "tv";
    request.colour.fieldOrder = "progressive";
    const QStringList args = conversion::conversionArguments(request, x264);
    EXPECT_EQ(after(args, "-vf").first(), "format=gbrp16le,scale=trunc(iw/2)*2:trunc(ih/2)*2:"
                                          "in_color_matrix=bt709:out_color_matrix=bt709,format=yuv420p");
    const QStringList tail = after(args, "-pix_fmt");
    // Ending the slice with -sn shows that the matrix is the only tag: no primaries or transfer
    // arguments stand between.
    EXPECT_EQ(tail.mid(0, 4), (QStringList{"yuv420p", "-colorspace", "bt709", "-sn"}));
}

TEST(ConversionArguments, TrimmingSeeksCutsAndReencodesAudioInEveryLocale) {
    ScopedGermanLocale locale;
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.3f", 2.0);
    ASSERT_STREQ(printed, "2,000"); // the locale really is in force

    auto request = hdClip();
    request.trim = true;
    request.startTime = 2;
    request.duration = 5.5;
    const QStringList args = conversion::conversionArguments(request, x264);
    // Before -i the seek applies to the input. The value is written with a point although printf
    // gives a comma in this locale.
    EXPECT_EQ(args.mid(5, 4), (QStringList{"-ss", "2.000", "-i", "/in/clip.mov"}));
    // -t is a length and not an end time: from 2 s on, 5.5 s reach to 7.5 s in the source.
    EXPECT_EQ(after(args, "-sn").mid(0, 2), (QStringList{"-t", "5.500"}));
    // The untrimmed request copies this track. A copy can only be cut between whole packets, so a
    // trim encodes it.
    EXPECT_EQ(audioPart(args),
              (QStringList{"-map", "0:a:0?", "-c:a", "aac", "-ar", "48000", "-ac", "2", "-b:a", "192k"}));

    // An in point under a second is an in point; one under a millisecond is the start.
    request.startTime = 0.5;
    EXPECT_EQ(conversion::conversionArguments(request, x264).mid(5, 2), (QStringList{"-ss", "0.500"}));
    // Half a millisecond would not survive three decimals, so the seek is left out, but the length
    // still has to limit the output.
    request.startTime = 0.0005;
    const QStringList nearStart = conversion::conversionArguments(request, x264);
    EXPECT_FALSE(nearStart.contains("-ss"));
    EXPECT_EQ(after(nearStart, "-sn").mid(0, 2), (QStringList{"-t", "5.500"}));
}

TEST(ConversionArguments, AudioRowsFollowTheirOrder) {
    const QStringList aac{"-map", "0:a:0?", "-c:a", "aac", "-ar", "48000", "-ac", "2", "-b:a", "192k"};
    // The silence comes from a second input, hence 1:a:0. That source never ends by itself, so
    // -shortest has to stop the output with the video.
    const QStringList silence{"-map", "1:a:0", "-c:a", "aac",  "-ar",      "48000",
                              "-ac",  "2",     "-b:a", "192k", "-shortest"};
    const VideoNormalization withAudio{1280, 720, 25, true};
    const VideoNormalization silent{1280, 720, 25, false};
    struct Case {
        const char* name;
        // The rows are in order of precedence: removal first, then a clip without audio, then
        // copying, which a join's normalization overrules.
        bool removeAudio, copyAudio, hasAudio;
        // Its last value says whether the join has audio. A silent clip gets a silent track if it
        // does and -an if it doesn't.
        std::optional<VideoNormalization> normalization;
        QStringList expected;
    };
    const Case cases[] = {
        {"removed wins over everything", true, true, false, withAudio, {"-an"}},
        {"silence for a clip without audio in a join", false, true, false, withAudio, silence},
        {"no audio, no silence asked for", false, true, false, silent, {"-an"}},
        {"no audio", false, true, false, std::nullopt, {"-an"}},
        {"copied", false, true, true, std::nullopt, {"-map", "0:a:0?", "-c:a", "copy"}},
        {"normalized audio is encoded", false, true, true, withAudio, aac},
        {"copy not asked for", false, false, true, std::nullopt, aac},
    };
    for (const auto& c : cases) {
        auto request = hdClip();
        request.settings.removeAudio = c.removeAudio;
        request.settings.copyAudio = c.copyAudio;
        request.hasAudio = c.hasAudio;
        request.normalization = c.normalization;
        const QStringList args = conversion::conversionArguments(request, x264);
        EXPECT_EQ(audioPart(args), c.expected) << c.name;
        // The silence generator may be an input only where its track is used, as it would
        // otherwise shift or waste an input.
        EXPECT_EQ(args.contains("anullsrc=channel_layout=stereo:sample_rate=48000"), c.expected == silence)
            << c.name;
    }
}

// What the probe now tells of an ordinary clip's one stereo AAC track changes nothing of its commands.
TEST(ConversionArguments, AnOrdinaryProbedTrackGivesTheCommandsItAlwaysGot) {
    // Two flags give four requests: plain, trimmed, a join part, and a trimmed join part.
    for (const bool trim : {false, true}) {
        for (const bool part : {false, true}) {
            auto before = hdClip();
            before.trim = trim;
            before.startTime = trim ? 2 : 0;
            if (part) {
                before.normalization = VideoNormalization{1280, 720, 25, true};
            }
            // A copy that differs in the track list alone, so a difference in the commands can
            // come only from that.
            auto probed = before;
            probed.audioTracks = {AudioTrack{"aac", 2, "stereo", "", ""}};
            if (part) {
                // A join carries a track list of its own, which has to be filled in too.
                probed.normalization->audioTracks = probed.audioTracks;
            }
            EXPECT_EQ(conversion::conversionArguments(probed, x264),
                      conversion::conversionArguments(before, x264))
                << "trim " << trim << " part " << part;
        }
    }
}

TEST(ConversionArguments, EachTrackIsCopiedOrEncodedWithItsOwnChannels) {
    // The channel count sets the bitrate in the rows below: 96k for one, 192k for two, 384k for
    // six. With a single track the options carry no stream index; with two, each gets its own, as
    // in -c:a:1.
    const AudioTrack aacStereo{"aac", 2, "stereo", "eng", ""};
    const AudioTrack vorbis{"vorbis", 2, "stereo", "", ""};
    const AudioTrack pcm51{"pcm_s24le", 6, "5.1(side)", "deu", "Room"};
    const AudioTrack mono{"aac", 1, "mono", "", ""};
    struct Case {
        // Codec and trim decide for each track: AAC is copied when untrimmed, while Vorbis and PCM
        // are encoded even then. So one command can copy its first track and encode its second.
        const char* name;
        QList<AudioTrack> tracks;
        bool trim;
        QStringList expected;
    };
    const Case cases[] = {
        {"an ordinary track is copied as it always was",
         {aacStereo},
         false,
         {"-map", "0:a:0?", "-c:a", "copy"}},
        {"vorbis has no place in an MP4",
         {vorbis},
         false,
         {"-map", "0:a:0?", "-c:a", "aac", "-ar", "48000", "-ac", "2", "-b:a", "192k"}},
        {"a trim keeps mono mono",
         {mono},
         true,
         {"-map", "0:a:0?", "-c:a", "aac", "-ar", "48000", "-ac", "1", "-b:a", "96k"}},
        {"two tracks, each its own way",
         {aacStereo, pcm51},
         false,
         {"-map", "0:a:0?", "-c:a:0", "copy", "-map", "0:a:1?", "-c:a:1", "aac", "-ar:a:1", "48000",
          "-ac:a:1", "6", "-b:a:1", "384k", "-metadata:s:a:1", "handler_name=Room"}},
        {"a trim keeps 5.1 5.1",
         {aacStereo, pcm51},
         true,
         {"-map",
          "0:a:0?",
          "-c:a:0",
          "aac",
          "-ar:a:0",
          "48000",
          "-ac:a:0",
          "2",
          "-b:a:0",
          "192k",
          "-map",
          "0:a:1?",
          "-c:a:1",
          "aac",
          "-ar:a:1",
          "48000",
          "-ac:a:1",
          "6",
          "-b:a:1",
          "384k",
          "-metadata:s:a:1",
          "handler_name=Room"}},
    };
    for (const Case& c : cases) {
        auto request = hdClip();
        request.audioTracks = c.tracks;
        request.trim = c.trim;
        EXPECT_EQ(audioPart(conversion::conversionArguments(request, x264)), c.expected) << c.name;
    }

    // A join part: the join's layouts rule, and a track the clip lacks is silence in that layout and tags.
    auto part = hdClip();
    // The clip has one mono track and the join wants stereo and 5.1. The first output track is the
    // mono one encoded with two channels, and the second has no source and is taken from the
    // silence input.
    part.audioTracks = {mono};
    part.normalization = VideoNormalization{1280, 720, 25, true, {aacStereo, pcm51}};
    const QStringList args = conversion::conversionArguments(part, x264);
    EXPECT_TRUE(args.contains("anullsrc=channel_layout=5.1(side):sample_rate=48000"));
    // Unlike a track encoded from the clip, the silent one is given its language as well as its
    // name, since the generator has no tags to pass on. With no watermark the silence is input 1.
    EXPECT_EQ(audioPart(args), (QStringList{"-map",
                                            "0:a:0?",
                                            "-c:a:0",
                                            "aac",
                                            "-ar:a:0",
                                            "48000",
                                            "-ac:a:0",
                                            "2",
                                            "-b:a:0",
                                            "192k",
                                            "-map",
                                            "1:a:0",
                                            "-c:a:1",
                                            "aac",
                                            "-ar:a:1",
                                            "48000",
                                            "-ac:a:1",
                                            "6",
                                            "-b:a:1",
                                            "384k",
                                            "-metadata:s:a:1",
                                            "language=deu",
                                            "-metadata:s:a:1",
                                            "handler_name=Room",
                                            "-shortest"}));
}

TEST(ConversionArguments, WatermarkMakesTheImageInputOneAndTheSilenceInputTwo) {
    // Inputs count in the order given: the clip is 0, the image 1 and the silence 2. Mapping 1:a:0
    // here would look for audio in the image.
    auto request = hdClip();
    request.hasAudio = false;
    request.normalization = VideoNormalization{1280, 720, 30, true};
    request.watermark = WatermarkOverlay{"/w/mark.png", 0.78, 0.82, 0.18, 1.0, 1.0};
    const QStringList args = conversion::conversionArguments(request, x264);
    EXPECT_EQ(args.mid(5, 8), (QStringList{"-i", "/in/clip.mov", "-i", "/w/mark.png", "-f", "lavfi", "-i",
                                           "anullsrc=channel_layout=stereo:sample_rate=48000"}));
    const QStringList graph = after(args, "-filter_complex");
    // Checked first, because graph[0] must exist.
    ASSERT_GE(graph.size(), 3);
    // The untagged HD clip is read and written as BT.709, as a player reads it.
    const QString grade =
        filters::filterGraph(std::nullopt, {}, request.normalization, "gbrp16le",
                             {std::nullopt,
                              QStringLiteral("bt709"),
                              {QStringLiteral("setparams=colorspace=bt709"), QStringLiteral("scale")}});
    // This checks the expected value itself: the chain has to stop at the 16-bit format, since the
    // watermark graph does the rest of the conversion.
    EXPECT_TRUE(grade.endsWith("format=gbrp16le"));
    EXPECT_EQ(graph[0],
              filters::watermarkFilterComplex(grade, *request.watermark, 1280, 720, "yuv420p", "bt709"));
    EXPECT_EQ(graph.mid(1, 3), (QStringList{"-map", "[vout]", "-c:v"})); // a join's one rate: no -fps_mode
    EXPECT_FALSE(args.contains("-vf"));
    // 1280 × 720 × 30 × 0.3 bits is 8294k. The same factor gives 18662k for 1920 × 1080, so the
    // rate follows the join's frame and not the source's.
    EXPECT_EQ(after(args, "-b:v").first(), "8294k"); // the bitrate of the normalized frame
    EXPECT_EQ(audioPart(args).mid(0, 2), (QStringList{"-map", "2:a:0"}));
}

TEST(ConversionArguments, EachEncoderBringsItsOwnOptions) {
    auto request = hdClip();
    request.settings.codec = VideoCodec::hevc;
    // Cuts from -c:v up to the first colour tag, which leaves the options that depend on the
    // encoder.
    const auto videoPart = [](const QStringList& args) {
        return args.mid(args.indexOf("-c:v"), args.indexOf("-colorspace") - args.indexOf("-c:v"));
    };

    EXPECT_EQ(videoPart(conversion::conversionArguments(request,
                                                        EncoderCatalog::softwareEncoder(VideoCodec::hevc))),
              (QStringList{"-c:v", "libx265", "-b:v", "13478k", "-preset", "fast", "-x265-params",
                           "log-level=error", "-pix_fmt", "yuv420p", "-tag:v", "hvc1"}));

    // Candidates are taken by position: NVENC first, then VA-API. A new order in the catalog would
    // break these checks.
    const EncoderChoice nvenc = EncoderCatalog::candidates(VideoCodec::hevc).at(0);
    EXPECT_EQ(videoPart(conversion::conversionArguments(request, nvenc)),
              (QStringList{"-c:v", "hevc_nvenc", "-b:v", "13478k", "-pix_fmt", "yuv420p", "-tag:v", "hvc1"}));

    // VA-API: the render node before the inputs, an upload closing the chain, no -pix_fmt.
    const EncoderChoice vaapi = EncoderCatalog::candidates(VideoCodec::hevc).at(1);
    // Makes sure the second candidate is the expected one before its options are compared.
    ASSERT_TRUE(vaapi.vaapi);
    const QStringList args = conversion::conversionArguments(request, vaapi);
    EXPECT_EQ(args.mid(5, 3), (QStringList{"-vaapi_device", "/dev/dri/renderD128", "-i"}));
    EXPECT_EQ(after(args, "-vf").first(),
              "setparams=colorspace=bt709,scale,format=gbrp16le,scale=trunc(iw/2)*2:trunc(ih/2)*2:"
              "in_color_matrix=bt709:out_color_matrix=bt709,format=nv12,hwupload");
    EXPECT_EQ(videoPart(args), (QStringList{"-c:v", "hevc_vaapi", "-b:v", "13478k", "-tag:v", "hvc1"}));

    request.watermark = WatermarkOverlay{"/w/mark.png", 0.5, 0.5, 0.2, 1.0, 1.0};
    // The overlay works on frames in ordinary memory, so the upload has to come after it, as the
    // last step before [vout].
    EXPECT_TRUE(after(conversion::conversionArguments(request, vaapi), "-filter_complex")
                    .first()
                    .endsWith("format=auto,scale=out_color_matrix=bt709,format=nv12,hwupload[vout]"));
}

TEST(ConversionArguments, RelativePathsBecomeAbsoluteSoNoNameReadsAsAnOption) {
    auto request = hdClip();
    // As they stand, the first name would read as an option and the second as a URL with the
    // protocol http. An absolute path starts with a slash and can be neither.
    request.input = "-report.mov";
    request.output = "http:out.mp4";
    const QStringList args = conversion::conversionArguments(request, x264);
    EXPECT_EQ(after(args, "-i").first(), QDir::current().absoluteFilePath("-report.mov"));
    EXPECT_EQ(args.last(), QDir::current().absoluteFilePath("http:out.mp4"));
}

TEST(ConversionArguments, ProgressLinesGiveClampedFractions) {
    ScopedGermanLocale locale;
    // Despite its name the value is in microseconds: 2,500,000 is 2.5 s, a quarter of 10 s.
    EXPECT_EQ(conversion::progressFraction("out_time_ms=2500000", 10), 0.25);
    // 12 s of a 10 s clip would be 1.2 and is held at 1; a negative time is held at 0.
    EXPECT_EQ(conversion::progressFraction("out_time_ms=12000000", 10), 1.0);
    EXPECT_EQ(conversion::progressFraction("out_time_ms=-5000", 10), 0.0);
    // No number means no fraction, which differs from 0: a caller can leave its progress where it
    // was.
    EXPECT_EQ(conversion::progressFraction("out_time_ms=N/A", 10), std::nullopt);
    // A duration of 0 gives no fraction either, as there is nothing to divide by.
    EXPECT_EQ(conversion::progressFraction("out_time_ms=2500000", 0), std::nullopt);
    // The same time under another key is passed over; only out_time_ms is read.
    EXPECT_EQ(conversion::progressFraction("out_time=00:00:02.500000", 10), std::nullopt);
}

} // namespace
