/*
 * Follows a clip's colour from its source to the exported file, using real ffmpeg and ffprobe.
 * Tests make a source or take one from the test data, probe it, build a request from that
 * MediaInfo, export it and then inspect tags, frames and pixels of the result. The probe has to
 * come first, as bit depth, matrix, field order and HDR transfer reach the conversion only through
 * the request. Pictures are compared as stills made with the filters that the clip's own probe
 * calls for, so wrong tags show up as a colour shift.
 */
#include "Engine/FilterGraph.h"
#include "EngineTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;
using testsupport::runTool;

namespace {

// Returns the path on success and an empty string on failure, so callers can check one value with
// isEmpty(). The output path goes last, after the caller's inputs and encoder options.
QString ffmpegMade(const QString& path, const QStringList& arguments) {
    QStringList args{"-nostdin", "-loglevel", "error", "-y"};
    args << arguments << path;
    return runTool("ffmpeg", args) ? path : QString();
}

// What ffprobe says of a file's first video stream, member by member.
QJsonObject videoStream(const QString& path) {
    // Counting frames makes ffprobe decode the stream, so nb_read_frames is a real count and not a
    // header's claim. If the tool fails, the parse yields an empty object and the members read as
    // empty texts.
    const auto json = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "stream=pix_fmt,profile,color_space,color_primaries,color_transfer,"
                                          "color_range,field_order,nb_read_frames",
                                          "-count_frames", "-of", "json", path});
    return QJsonDocument::fromJson(json.value_or("").toUtf8())["streams"][0].toObject();
}

// Distinct luma levels of a file's first frame, read at 16 bits.
int lumaLevels(const QString& path, const QString& raw) {
    if (!runTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "gray16le", raw})) {
        // No levels at all, which cannot be mistaken for a decoded frame, since that has at least
        // one.
        return 0;
    }
    QFile file(raw);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    QSet<quint16> levels;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // Little-endian, low byte first: bytes 0x34 and 0x12 make 0x1234. The casts to quint8
        // matter because a plain char may be signed, and a byte of 0xFF would then set all the
        // upper bits.
        levels.insert(quint16(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
    }
    return int(levels.size());
}

// Frames idet calls interlaced (either order) over a whole file.
int interlacedFrames(const QString& path) {
    // idet judges the pixels, not the flags, and writes its verdict for each frame to standard
    // output, where the tff and bff answers are counted. The multiple-frame verdict also looks at
    // neighbouring frames and so is steadier than the single one.
    const auto out = runTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-vf",
                                        "idet,metadata=mode=print:key=lavfi.idet.multiple.current_frame:"
                                        "file=/dev/stdout",
                                        "-an", "-f", "null", "-"});
    return int(out.value_or("").count("=tff") + out.value_or("").count("=bff"));
}

// Holds the steps shared by these tests: probe a clip, turn the answer into a request, export it
// and take a still. GoogleTest builds a new fixture for each test, so no files or service state
// pass from one test to the next.
class SourceColour : public ::testing::Test {
protected:
    ConversionRequest requestFor(const QString& input, const MediaInfo& info, VideoCodec codec) {
        ConversionRequest request;
        request.input = input;
        // The codec is part of the name, so exporting one source with both codecs does not
        // overwrite the first result.
        request.output = dir.filePath(QFileInfo(input).completeBaseName() +
                                      (codec == VideoCodec::hevc ? "-hevc.mp4" : "-h264.mp4"));
        request.settings.codec = codec;
        request.duration = info.duration.value_or(0);
        request.width = info.width.value_or(0);
        request.height = info.height.value_or(0);
        // Colour space and the other colour facts are separate members, and both must be copied.
        // Without them the conversion would not know the source's matrix, depth, fields or
        // transfer.
        request.colorSpace = info.colorSpace;
        request.colour = info.colour;
        return request;
    }

    // A failed probe is reported here and yields an empty MediaInfo, so the test goes on to its
    // own checks instead of reading a value that is not there.
    MediaInfo probed(const QString& path) {
        const auto info = await(service.probe(path));
        EXPECT_TRUE(info.ok()) << path.toStdString();
        return info.ok() ? info.value() : MediaInfo{};
    }

    // Returns the path the conversion reports, or an empty string after recording the failure.
    // Callers assert that it is not empty before they open the file.
    QString exported(const ConversionRequest& request) {
        const auto result = await(service.convertClip(request, {}));
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message().toStdString());
        return result.ok() ? result.value() : QString();
    }

    // A still as the preview's stills are made: brought to progressive SDR by the clip's own probe.
    QImage still(const QString& clip, const QString& name) {
        const MediaInfo info = probed(clip);
        const QString png = dir.filePath(name);
        // The position of 0.1 seconds lies inside even the 0.4 second fixtures. At 160 wide, the
        // areas measured by the tests are in still pixels, not in source pixels.
        const auto result = await(
            service.extractFrame(clip, 0.1, png, 160, {},
                                 filters::sourceFilters(info.colorSpace, info.colour, info.width.value_or(0),
                                                        info.height.value_or(0))));
        EXPECT_TRUE(result.ok());
        return QImage(png).convertToFormat(QImage::Format_RGB888);
    }

    // Declared before the service, so it is destroyed after it and the folder outlives whatever
    // the service still has to finish.
    QTemporaryDir dir;
    FFmpegService service;
};

TEST_F(SourceColour, ADeepSourceKeepsTenBitsWithHevcAndEightWithH264) {
    // A narrow, smooth luma ramp: 120 ten-bit levels, which 8 bits hold as 30.
    const QString source =
        ffmpegMade(dir.filePath("ramp10.mkv"),
                   {"-f", "lavfi", "-i", "color=gray:s=320x180:r=25:d=0.4", "-vf",
                    "format=yuv420p10le,geq=lum='400+X*120/320':cb=512:cr=512", "-c:v", "ffv1"});
    ASSERT_FALSE(source.isEmpty());
    const MediaInfo info = probed(source);
    EXPECT_EQ(info.colour.bitDepth, 10);

    auto hevc = requestFor(source, info, VideoCodec::hevc);
    hevc.grade.exposure = 0.05; // the RGB stages run, in 16 bits
    auto h264 = requestFor(source, info, VideoCodec::h264);
    // The same grade for both exports, so that the codec and its bit depth are the only
    // difference.
    h264.grade = hevc.grade;
    const QString deep = exported(hevc);
    const QString shallow = exported(h264);
    ASSERT_FALSE(deep.isEmpty());
    ASSERT_FALSE(shallow.isEmpty());

    EXPECT_EQ(videoStream(deep)["pix_fmt"].toString(), "yuv420p10le");
    EXPECT_EQ(videoStream(deep)["profile"].toString(), "Main 10");
    EXPECT_EQ(videoStream(shallow)["pix_fmt"].toString(), "yuv420p");
    const int deepLevels = lumaLevels(deep, dir.filePath("deep.raw"));
    const int shallowLevels = lumaLevels(shallow, dir.filePath("shallow.raw"));
    // The ideal ratio is 120 / 30 = 4. Asking for 3 leaves room for the levels that grading and
    // lossy encoding merge or add.
    EXPECT_GE(deepLevels, 3 * shallowLevels) << deepLevels << " against " << shallowLevels;
}

TEST_F(SourceColour, EveryOutputIsTaggedWithWhatItsPixelsAre) {
    struct Case {
        QString name;
        QString source;
        QString space, primaries, transfer;
    };
    const QString data = testsupport::testdataPath("clips") + "/";
    // A saturated colour shows a wrong matrix; an untagged HD clip is read as BT.709, an SD one as BT.601.
    const QStringList patch{"-f",   "lavfi",   "-i",       "color=c=0xC02040:s=1280x720:r=25:d=0.4",
                            "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    QStringList sdPatch = patch;
    // Index 3 is the lavfi source after -f, lavfi and -i. Only the size changes, so the size alone
    // must lead to the other matrix.
    sdPatch[3] = "color=c=0xC02040:s=640x480:r=25:d=0.4";
    // The expected tags describe the exported pixels, not the source. The PQ clip therefore ends
    // as bt709, because keepHdr is not set and it is brought down to SDR, while the PAL clip keeps
    // its own bt470bg.
    const QList<Case> cases{
        {"untagged HD", ffmpegMade(dir.filePath("untagged-hd.mp4"), patch), "bt709", "bt709", "bt709"},
        {"untagged SD", ffmpegMade(dir.filePath("untagged-sd.mp4"), sdPatch), "smpte170m", "smpte170m",
         "smpte170m"},
        {"full-range GoPro", data + "gopro_karma_fullrange_stand_in.mp4", "bt709", "bt709", "bt709"},
        {"PAL SVCD", data + "svcd_interlaced_head.mpg", "bt470bg", "bt470bg", "bt470bg"},
        {"HEVC PQ", data + "hevc10_pq_regular.mkv", "bt709", "bt709", "bt709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.source.isEmpty());
        const QString output = exported(requestFor(c.source, probed(c.source), VideoCodec::h264));
        ASSERT_FALSE(output.isEmpty());
        const QJsonObject stream = videoStream(output);
        EXPECT_EQ(stream["color_space"].toString(), c.space);
        EXPECT_EQ(stream["color_primaries"].toString(), c.primaries);
        EXPECT_EQ(stream["color_transfer"].toString(), c.transfer);
        // Limited range, also for the full-range source, whose levels must be converted and not
        // just relabelled.
        EXPECT_EQ(stream["color_range"].toString(), "tv");
        EXPECT_EQ(stream["pix_fmt"].toString(), "yuv420p");
        // Read back by its tags, the export shows what a player shows of the source.
        const Mean before = meanOf(still(c.source, "before.png"), QRect(20, 20, 60, 40));
        const Mean after = meanOf(still(output, "after.png"), QRect(20, 20, 60, 40));
        // Both stills are decoded by their own file's tags. An export with converted pixels but
        // the wrong tag, or the reverse, would differ here although the tag checks above look at
        // one side only.
        EXPECT_NEAR(after.r, before.r, 2.5);
        EXPECT_NEAR(after.g, before.g, 2.5);
        EXPECT_NEAR(after.b, before.b, 2.5);
    }
}

TEST_F(SourceColour, InterlacedSourcesComeOutProgressiveFrameForFrame) {
    struct Case {
        const char* name;
        QStringList encode;
        QString extension;
    };
    // Blurred: idet takes testsrc2's fine lines for combing even in progressive frames.
    const QString fields = "testsrc2=size=320x180:rate=50:duration=1,gblur=sigma=2";
    const QList<Case> cases{
        {"top first, flagged",
         {"-vf", "tinterlace=mode=interleave_top,setfield=tff", "-c:v", "libx264", "-flags", "+ildct+ilme",
          "-x264-params", "tff=1", "-pix_fmt", "yuv420p"},
         ".mp4"},
        {"bottom first, flagged",
         {"-vf", "tinterlace=mode=interleave_bottom,setfield=bff", "-c:v", "libx264", "-flags", "+ildct+ilme",
          "-x264-params", "bff=1", "-pix_fmt", "yuv420p"},
         ".mp4"},
        // MPEG-4 in AVI says nothing of its fields: idet tells.
        {"top first, unflagged",
         {"-vf", "tinterlace=mode=interleave_top", "-c:v", "mpeg4", "-q:v", "3"},
         ".avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = ffmpegMade(dir.filePath(QString(c.name).replace(' ', '_') + c.extension),
                                          QStringList{"-f", "lavfi", "-i", fields} + c.encode);
        ASSERT_FALSE(source.isEmpty());
        const MediaInfo info = probed(source);
        // Must also hold for the AVI, whose field order cannot be read from a flag.
        EXPECT_TRUE(info.colour.isInterlaced()) << info.colour.fieldOrder.toStdString();
        ASSERT_GT(interlacedFrames(source), 10); // the fixture holds what it should
        const QString output = exported(requestFor(source, info, VideoCodec::h264));
        ASSERT_FALSE(output.isEmpty());
        // Not one combed frame may be left, whichever field came first.
        EXPECT_EQ(interlacedFrames(output), 0);
        const QJsonObject stream = videoStream(output);
        EXPECT_EQ(stream["field_order"].toString(), "progressive");
        // One frame out for each frame in. A deinterlacer that makes a frame from each field would
        // double the count from 25 to 50.
        EXPECT_EQ(stream["nb_read_frames"].toString(), videoStream(source)["nb_read_frames"].toString());
        EXPECT_NEAR(streamsOf(output).duration, streamsOf(source).duration, 0.05);
    }
}

TEST_F(SourceColour, PqAndHlgClipsAreExportedAsTheirSdrTwinAndTheStillsAgree) {
    // A real frame with a mid-grey card in it, as SDR BT.709 and as PQ and HLG BT.2020 10-bit made from it.
    const QString frame = testsupport::testdataPath("clips/gopro_karma_fullrange_stand_in.mp4");
    const QString card = "drawbox=x=100:y=50:w=120:h=80:color=0x767676:t=fill";
    // Serves as source for both HDR versions, so the right SDR answer is known. The low crf keeps
    // coding errors well below the tolerances used later.
    const QString sdr =
        ffmpegMade(dir.filePath("sdr.mp4"),
                   {"-i", frame, "-vf", card + ",format=yuv420p", "-c:v", "libx264", "-crf", "12",
                    "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
    ASSERT_FALSE(sdr.isEmpty());
    const QRect cardArea(60, 30, 50, 30); // inside the card at 160 wide
    const QImage twin = still(sdr, "twin.png");

    for (const auto& [transfer, name] : {std::pair{"smpte2084", "PQ"}, std::pair{"arib-std-b67", "HLG"}}) {
        SCOPED_TRACE(name);
        // The picture is made linear in floating point first, as the new primaries and transfer
        // have to be applied to light and not to coded values. npl=100 is given on both steps, so
        // SDR white keeps the same brightness through the conversion.
        const QString hdr = ffmpegMade(
            dir.filePath(QString(name) + ".mkv"),
            {"-i", sdr, "-vf",
             QString("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=%1:m=bt2020nc:npl=100,"
                     "format=yuv420p10le")
                 .arg(transfer),
             "-c:v", "libx265", "-crf", "12", "-x265-params", "log-level=error", "-colorspace", "bt2020nc",
             "-color_primaries", "bt2020", "-color_trc", transfer});
        ASSERT_FALSE(hdr.isEmpty());
        const MediaInfo info = probed(hdr);
        // Without this the clip would be exported as plain SDR, and the comparisons below would
        // test nothing about tone mapping.
        ASSERT_TRUE(info.colour.isHdr());
        EXPECT_TRUE(filters::colourLabel(info.colour)
                        .startsWith(QString("HDR (%1) — graded and exported as SDR").arg(name)));

        const QString output = exported(requestFor(hdr, info, VideoCodec::h264));
        ASSERT_FALSE(output.isEmpty());
        EXPECT_EQ(videoStream(output)["color_transfer"].toString(), "bt709");

        const QImage exportedFrame = still(output, QString(name) + "-exported.png");
        const QImage preview = still(hdr, QString(name) + "-preview.png");
        // The card is grey, so green alone stands for its brightness. This ties the tone mapping
        // to the SDR original within 5 levels of 255.
        EXPECT_NEAR(meanOf(exportedFrame, cardArea).g, meanOf(twin, cardArea).g, 5);
        // The export passes through 4:2:0 once more than the still, which costs saturated colours a little.
        const Mean whole = meanOf(exportedFrame, exportedFrame.rect());
        const Mean shown = meanOf(preview, preview.rect());
        // Averages the red, green and blue differences over the whole frame. It compares the
        // export with the preview still of the HDR clip, so both ways of reaching SDR have to
        // agree.
        const double difference =
            (std::abs(whole.r - shown.r) + std::abs(whole.g - shown.g) + std::abs(whole.b - shown.b)) / 3;
        EXPECT_LE(difference, 2.0);
    }
}

// What ffprobe reads from a file's first frame: its HDR10 side data, a line per member.
QString firstFrameSideData(const QString& path) {
    // The interval stops ffprobe after the first packet, which is enough because the static
    // metadata comes with the first frame. An empty text means that the tool failed or found none.
    return runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                               "-show_entries", "frame_side_data", "-of", "flat", path})
        .value_or("");
}

TEST_F(SourceColour, KeepHdrWritesTenBitsWithTheSourcesTagsAndHdr10Metadata) {
    // Colour points are in units of 1/50000 and luminance in units of 1/10000: red x is 34000 /
    // 50000 = 0.68, and the peak is 10000000 / 10000 = 1000 cd/m2. The same text must come back
    // from the probe, so the order of the parts matters.
    const QString masterDisplay = "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)";
    // PQ carries mastering display and content light values. The HLG source has none, so only its
    // tags are checked.
    for (const auto& [transfer, x265] :
         {std::pair{
              "smpte2084",
              QString("hdr10=1:repeat-headers=1:master-display=%1:max-cll=1000,400").arg(masterDisplay)},
          std::pair{"arib-std-b67", QString("repeat-headers=1")}}) {
        SCOPED_TRACE(transfer);
        const QString source = ffmpegMade(
            dir.filePath(QString(transfer) + "-source.mp4"),
            {"-f", "lavfi", "-i", "smptehdbars=size=320x180:rate=25:duration=0.4", "-vf",
             "gblur=sigma=2,format=yuv420p10le", "-c:v", "libx265", "-x265-params", "log-level=error:" + x265,
             "-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc", transfer});
        ASSERT_FALSE(source.isEmpty());
        const MediaInfo info = probed(source);
        ASSERT_TRUE(info.colour.isHdr());
        auto request = requestFor(source, info, VideoCodec::hevc);
        // Set together with HEVC, which gives the ten bits. With the flag off, the export would be
        // brought to SDR as in the test above.
        request.settings.keepHdr = true;
        const QString output = exported(request);
        ASSERT_FALSE(output.isEmpty());

        const QJsonObject stream = videoStream(output);
        EXPECT_EQ(stream["pix_fmt"].toString(), "yuv420p10le");
        EXPECT_EQ(stream["profile"].toString(), "Main 10");
        EXPECT_EQ(stream["color_transfer"].toString(), transfer);
        EXPECT_EQ(stream["color_primaries"].toString(), "bt2020");
        EXPECT_EQ(stream["color_space"].toString(), "bt2020nc");
        if (QString(transfer) == "smpte2084") {
            EXPECT_EQ(info.colour.masteringDisplay, masterDisplay);
            EXPECT_EQ(info.colour.contentLight, "1000,400");
            const QString side = firstFrameSideData(output);
            // Read from the exported file, so this shows that the values were written again and
            // not merely understood by the probe.
            EXPECT_TRUE(side.contains("max_luminance=\"10000000/10000\"")) << side.toStdString();
            EXPECT_TRUE(side.contains("red_x=\"34000/50000\"")) << side.toStdString();
            EXPECT_TRUE(side.contains("max_content=1000")) << side.toStdString();
            EXPECT_TRUE(side.contains("max_average=400")) << side.toStdString();
        }
        // A neutral grade leaves the HDR picture as it was (still bars, blurred: sharp colour edges lose to
        // 4:2:0 twice).
        const Mean before = meanOf(still(source, "kept-before.png"), QRect(0, 0, 160, 90));
        // Both stills go through the same HDR to SDR filters, each chosen by its own file's tags,
        // so a lost or changed tag would show as a different picture.
        const Mean after = meanOf(still(output, "kept-after.png"), QRect(0, 0, 160, 90));
        EXPECT_NEAR(after.r, before.r, 2);
        EXPECT_NEAR(after.g, before.g, 2);
        EXPECT_NEAR(after.b, before.b, 2);
    }
}

} // namespace
