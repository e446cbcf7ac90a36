// Grey stays grey: whatever stages a grade switches on, an exported neutral grey has no colour cast.
#include "EngineTestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using testsupport::await;

namespace {

// Mean red, green and blue of the first frame, decoded as a player shows an untagged SD clip.
std::array<double, 3> meanRGB(const QString& video) {
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, "-frames:v", "1", "-vf",
                                            "format=rgb24", "-f", "rawvideo", "-"});
    ffmpeg.waitForFinished(60000);
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    std::array<double, 3> sums{};
    for (qsizetype i = 0; i + 2 < pixels.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            sums[c] += quint8(pixels[i + c]);
        }
    }
    const double count = std::max<qsizetype>(pixels.size() / 3, 1);
    return {sums[0] / count, sums[1] / count, sums[2] / count};
}

TEST(NeutralGrey, EveryCombinationOfTheNeutralStagesKeepsGreyNeutral) {
    QTemporaryDir dir;
    // Five frames: only the colour is measured, and the loop below converts it 32 times.
    testsupport::ClipSpec spec;
    spec.seconds = 0.2;
    spec.audio = false;
    spec.videoSource = QStringLiteral("color=c=0x7f7f7f");
    const QString grey = testsupport::makeClip(dir.filePath("grey.mp4"), spec);
    ASSERT_FALSE(grey.isEmpty());
    // An identity cube: the LUT stage is on but cannot add a cast of its own.
    const QString lut = dir.filePath("identity.cube");
    {
        QFile file(lut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "LUT_3D_SIZE 2\n";
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    text += QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' +
                            QByteArray::number(b) + '\n';
        file.write(text);
    }

    FFmpegService service;
    // Exposure, LUT, contrast and saturation, each on or off (white balance tints on purpose).
    for (int stages = 0; stages < 16; ++stages) {
        for (const double saturation : {0.0, 0.5, 1.8}) {
            if (!(stages & 8) && saturation != 0.0) {
                continue;
            }
            ConversionRequest r;
            r.input = grey;
            r.output = dir.filePath(QStringLiteral("out-%1-%2.mp4").arg(stages).arg(saturation));
            r.settings.codec = VideoCodec::h264;
            r.duration = spec.seconds;
            r.width = 320;
            r.height = 180;
            r.grade.exposure = (stages & 1) ? 0.4 : 0;
            if (stages & 2) {
                r.lutPath = lut;
            }
            r.grade.contrast = (stages & 4) ? 1.3 : 1;
            r.grade.saturation = (stages & 8) ? saturation : 1;
            const auto result = await(service.convertClip(r, {}));
            ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
            const auto rgb = meanRGB(r.output);
            const double spread =
                *std::max_element(rgb.begin(), rgb.end()) - *std::min_element(rgb.begin(), rgb.end());
            EXPECT_LE(spread, 0.5) << "stages " << stages << " saturation " << r.grade.saturation << ": "
                                   << rgb[0] << " " << rgb[1] << " " << rgb[2];
        }
    }
}

} // namespace
