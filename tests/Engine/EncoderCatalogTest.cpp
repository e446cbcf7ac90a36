#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;

namespace {

TEST(EncoderCatalog, ReadsEncoderNamesBelowTheLegend) {
    const QString listing = "Encoders:\n"
                            " V..... = Video\n"
                            " A..... = Audio\n"
                            " .F.... = Frame-level multithreading\n"
                            " ------\n"
                            " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)\n"
                            " V....D h264_nvenc           NVIDIA NVENC H.264 encoder (codec h264)\n"
                            " A....D aac                  AAC (Advanced Audio Coding)\n"
                            " S..... ass                  ASS (Advanced SubStation Alpha) subtitle\n";
    EXPECT_EQ(EncoderCatalog::listedEncoders(listing), (QStringList{"libx264", "h264_nvenc", "aac", "ass"}));
    EXPECT_EQ(EncoderCatalog::listedEncoders("garbage\n"), QStringList());
}

TEST(EncoderCatalog, SelectsTheFirstListedCandidateThatPassesItsTrial) {
    struct Case {
        VideoCodec codec;
        QStringList listed, passing;
        QString chosen;
    };
    const Case cases[] = {
        {VideoCodec::h264,
         {"libx264", "h264_nvenc", "h264_vaapi"},
         {"libx264", "h264_nvenc", "h264_vaapi"},
         "h264_nvenc"},
        {VideoCodec::h264, {"libx264", "h264_nvenc", "h264_vaapi"}, {"libx264", "h264_vaapi"}, "h264_vaapi"},
        {VideoCodec::h264,
         {"h264_videotoolbox", "h264_nvenc"},
         {"h264_videotoolbox", "h264_nvenc"},
         "h264_videotoolbox"},
        {VideoCodec::h264, {"libx264", "h264_nvenc"}, {"libx264"}, "libx264"},
        {VideoCodec::h264, {}, {}, "libx264"},
        {VideoCodec::hevc,
         {"h264_nvenc", "hevc_vaapi", "libx265"},
         {"h264_nvenc", "hevc_vaapi", "libx265"},
         "hevc_vaapi"},
        {VideoCodec::hevc, {"hevc_nvenc"}, {}, "libx265"},
    };
    for (const auto& c : cases) {
        QStringList tried;
        const EncoderChoice choice = EncoderCatalog::select(c.codec, c.listed, [&](const EncoderChoice& e) {
            tried << e.encoderName;
            return c.passing.contains(e.encoderName);
        });
        EXPECT_EQ(choice.encoderName, c.chosen) << c.listed.join(' ').toStdString();
        for (const QString& name : tried) {
            EXPECT_TRUE(c.listed.contains(name)) << "tried an unlisted " << name.toStdString();
        }
    }
}

TEST(EncoderCatalog, EachEncoderHasItsOptionsAndHint) {
    const auto h264 = EncoderCatalog::candidates(VideoCodec::h264);
    ASSERT_EQ(h264.size(), 4);
    EXPECT_EQ(h264[0].options, (QStringList{"-allow_sw", "1"}));
    EXPECT_EQ(EncoderCatalog::hint(h264[0]), "Hardware encoding via VideoToolbox.");
    EXPECT_EQ(EncoderCatalog::hint(h264[1]), "Hardware encoding via NVENC.");
    EXPECT_EQ(EncoderCatalog::hint(h264[2]), "Hardware encoding via VA-API.");
    EXPECT_TRUE(h264[2].vaapi);
    EXPECT_EQ(EncoderCatalog::hint(h264[3]), "Software encoding via x264.");
    EXPECT_EQ(EncoderCatalog::hint(EncoderCatalog::softwareEncoder(VideoCodec::hevc)),
              "Software encoding via x265.");

    const QStringList vaapiTrial = EncoderCatalog::trialArguments(h264[2]);
    EXPECT_EQ(vaapiTrial.mid(vaapiTrial.indexOf("-vaapi_device"), 2),
              (QStringList{"-vaapi_device", "/dev/dri/renderD128"}));
    EXPECT_LT(vaapiTrial.indexOf("-vaapi_device"), vaapiTrial.indexOf("-i"));
    EXPECT_TRUE(vaapiTrial.contains("format=nv12,hwupload"));
    EXPECT_FALSE(vaapiTrial.contains("-pix_fmt"));
    const QStringList softwareTrial = EncoderCatalog::trialArguments(h264[3]);
    EXPECT_EQ(softwareTrial.mid(softwareTrial.size() - 3), (QStringList{"-f", "null", "-"}));
}

TEST(EncoderCatalog, PicksTheSoftwareEncodersOnThisMachine) {
    EncoderCatalog::clearCache();
    FFmpegService service;
    const EncoderChoice h264 = await(service.encoderFor(VideoCodec::h264));
    const EncoderChoice hevc = await(service.encoderFor(VideoCodec::hevc));
    EXPECT_EQ(h264, EncoderCatalog::softwareEncoder(VideoCodec::h264));
    EXPECT_EQ(hevc, EncoderCatalog::softwareEncoder(VideoCodec::hevc));
}

class FakeEncoders : public ::testing::Test {
protected:
    // The fake machine has every device node the hardware rows need.
    void SetUp() override {
        EncoderCatalog::clearCache();
        EncoderCatalog::setDeviceCheck([](const QString&) { return true; });
    }
    void TearDown() override {
        EncoderCatalog::clearCache();
        EncoderCatalog::setDeviceCheck({});
    }

    QTemporaryDir dir;
    QString log = dir.filePath("runs.log");
    ScopedEnv logTo{"LOOMCUT_FAKE_LOG", QFile::encodeName(log)};
    QString fake = testsupport::supportTool("fake-encoders-ffmpeg.sh");
    FFmpegService service;
};

TEST_F(FakeEncoders, HardwareRowsAreChosenWhenListedAndWorking) {
    struct Case {
        QByteArray listed, passing;
        VideoCodec codec;
        QString encoder, hint;
    };
    const Case cases[] = {
        {"libx264 h264_nvenc libx265 hevc_nvenc", "libx264 h264_nvenc libx265 hevc_nvenc", VideoCodec::h264,
         "h264_nvenc", "Hardware encoding via NVENC."},
        {"libx264 h264_nvenc libx265 hevc_nvenc", "libx264 h264_nvenc libx265 hevc_nvenc", VideoCodec::hevc,
         "hevc_nvenc", "Hardware encoding via NVENC."},
        {"libx264 h264_nvenc h264_vaapi", "libx264 h264_vaapi", VideoCodec::h264, "h264_vaapi",
         "Hardware encoding via VA-API."},
        {"h264_videotoolbox libx264", "h264_videotoolbox libx264", VideoCodec::h264, "h264_videotoolbox",
         "Hardware encoding via VideoToolbox."},
        {"libx264 h264_nvenc h264_vaapi", "libx264", VideoCodec::h264, "libx264",
         "Software encoding via x264."},
        {"libx265 hevc_vaapi", "", VideoCodec::hevc, "libx265", "Software encoding via x265."},
    };
    for (const auto& c : cases) {
        EncoderCatalog::clearCache();
        ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", c.listed);
        ScopedEnv passing("LOOMCUT_FAKE_PASSING", c.passing);
        const EncoderChoice choice = await(EncoderCatalog::choose(service, fake, c.codec));
        EXPECT_EQ(choice.encoderName, c.encoder) << c.listed.constData();
        EXPECT_EQ(EncoderCatalog::hint(choice), c.hint) << c.listed.constData();
    }
    // The VA-API trial ran with the render node and the upload.
    const QStringList runs = linesOf(log);
    const auto vaapiTrial =
        std::find_if(runs.begin(), runs.end(), [](const QString& r) { return r.contains("h264_vaapi"); });
    ASSERT_NE(vaapiTrial, runs.end());
    EXPECT_TRUE(vaapiTrial->contains("-vaapi_device /dev/dri/renderD128"));
    EXPECT_TRUE(vaapiTrial->contains("-vf format=nv12,hwupload"));
}

TEST_F(FakeEncoders, IsWorkedOutOnceEvenWhenAskedTwiceAtTheSameTime) {
    ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", "libx264 h264_nvenc libx265");
    ScopedEnv passing("LOOMCUT_FAKE_PASSING", "h264_nvenc libx265");
    auto first = EncoderCatalog::choose(service, fake, VideoCodec::h264);
    auto second = EncoderCatalog::choose(service, fake, VideoCodec::hevc);
    EXPECT_EQ(await(std::move(first)).encoderName, "h264_nvenc");
    EXPECT_EQ(await(std::move(second)).encoderName, "libx265");
    EXPECT_EQ(await(EncoderCatalog::choose(service, fake, VideoCodec::h264)).encoderName, "h264_nvenc");
    const QStringList runs = linesOf(log);
    EXPECT_EQ(runs.filter("-encoders").size(), 1);
    // One trial: h264_nvenc passed; the software encoder is the answer for hevc without one.
    EXPECT_EQ(runs.filter("-f null -").size(), 1);
}

TEST_F(FakeEncoders, HardwareWhoseDeviceIsMissingGetsNoTrial) {
    ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", "libx264 h264_nvenc h264_vaapi");
    ScopedEnv passing("LOOMCUT_FAKE_PASSING", "libx264 h264_nvenc h264_vaapi");
    QStringList asked;
    EncoderCatalog::setDeviceCheck([&](const QString& path) {
        asked << path;
        return path == QLatin1String(EncoderCatalog::vaapiDevice);
    });
    EXPECT_EQ(await(EncoderCatalog::choose(service, fake, VideoCodec::h264)).encoderName, "h264_vaapi");
    EXPECT_EQ(asked, (QStringList{"/dev/nvidiactl", EncoderCatalog::vaapiDevice}));
    EXPECT_TRUE(linesOf(log).filter("h264_nvenc").isEmpty()) << "no trial of an encoder without its device";

    EncoderCatalog::clearCache();
    EncoderCatalog::setDeviceCheck([](const QString&) { return false; });
    EXPECT_EQ(await(EncoderCatalog::choose(service, fake, VideoCodec::h264)).encoderName, "libx264");
}

} // namespace
