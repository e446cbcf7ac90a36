/*
 * Runs the whole export path on awkward file names with real ffmpeg. For each name a folder is
 * made and the clip, LUT, watermark and outputs inside it carry the same name, then the clip is
 * converted, joined to itself and read back as a still. Success of the commands is not enough, so
 * the pixels prove that the LUT and the watermark were really loaded.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;

namespace {

// Every character that means something to a filter graph, an option list, a concat list or a shell, in
// the clip's, the LUT's, the watermark's and the outputs' names.
TEST(Paths, AwkwardNamesWorkThroughRealFfmpegForConversionJoinAndStill) {
    QTemporaryDir root;
    testsupport::ClipSpec spec;
    spec.audio = false;
    spec.videoSource = "color"; // black
    const QString base = testsupport::makeClip(root.filePath("base.mp4"), spec);
    ASSERT_FALSE(base.isEmpty());

    // One troublesome character per name, so a failure points to its cause through the trace, then
    // a last name that mixes them.
    const QStringList names{"with space",
                            "it's",
                            "co:lon",
                            "com,ma",
                            "br[ack]ets",
                            "semi;colon",
                            "back\\slash",
                            QString::fromUtf8("Ünïcödé ñame"),
                            "all: ' , [ ] ; \\ = % $HOME \"q\""};
    FFmpegService service;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QDir folder(root.path());
        ASSERT_TRUE(folder.mkdir(name));
        ASSERT_TRUE(folder.cd(name));
        const QString clip = folder.filePath(name + ".mp4");
        ASSERT_TRUE(QFile::copy(base, clip));
        const QString lut = folder.filePath(name + ".cube");
        ASSERT_TRUE(writeInvertingLut(lut));
        const QString png = folder.filePath(name + ".png");
        QImage mark(64, 64, QImage::Format_RGBA8888);
        mark.fill(Qt::black);
        ASSERT_TRUE(mark.save(png, "PNG"));

        ConversionRequest r;
        r.input = clip;
        r.output = folder.filePath(name + " graded.mp4");
        r.lutPath = lut;
        r.settings.codec = VideoCodec::h264;
        r.duration = 1;
        r.width = 320;
        r.height = 180;
        // At 320x180 this puts an 80x80 square at (160, 90), which ends at (240, 170) and so fits
        // without being moved.
        r.watermark = WatermarkOverlay{png, 0.5, 0.5, 0.25, 1.0, 1.0};
        const auto converted = await(service.convertClip(r, {}));
        ASSERT_TRUE(converted.ok()) << converted.error().message().toStdString();

        const QString joined = folder.filePath(name + " joined.mp4");
        const auto join =
            await(service.concatenate({r.output, r.output}, joined, 2, r.settings, 320, 180, {}));
        ASSERT_TRUE(join.ok()) << join.error().message().toStdString();
        EXPECT_NEAR(streamsOf(joined).duration, 2.0, 0.1);
        EXPECT_TRUE(QDir(folder.path()).entryList({".concat-*"}, QDir::Files | QDir::Hidden).isEmpty());

        // The LUT turned black to white and the black watermark sits where it was put.
        const QImage still = stillOf(service, joined, 1.5, 320, folder.filePath(name + " still.png"));
        ASSERT_EQ(still.size(), QSize(320, 180));
        // This area ends left of the watermark at x = 160. The second one lies 4 pixels inside the
        // square, away from edges softened by scaling and compression. The mark stays black
        // because it is laid on after the LUT.
        EXPECT_GT(meanOf(still, QRect(0, 0, 150, 180)).g, 230);
        EXPECT_LT(meanOf(still, QRect(164, 94, 72, 72)).g, 25);
    }
}

} // namespace
