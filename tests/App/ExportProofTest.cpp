#include "PreviewTestSupport.h"

#include "App/ExportCheck.h"
#include "App/ExportController.h"
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Engine/Stills.h"
#include "Engine/ToolRunner.h"

#include <array>
#include <functional>

using testsupport::testdataPath;
using testsupport::waitUntil;

namespace {

// Mean of each channel over the whole picture.
std::array<double, 3> meanRgb(const QImage& image) {
    std::array<double, 3> sum{};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
        }
    }
    for (double& channel : sum) {
        channel /= std::max(1, image.width() * image.height());
    }
    return sum;
}

double meanRed(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qRed(image.pixel(x, y));
        }
    }
    return sum / std::max(1, image.width() * image.height());
}

// The proof is the export's own frame of the frame on screen; a grade change or another frame drops it.
using ExportProof = PreviewModelTest;

TEST_F(ExportProof, TheFrameThroughTheExportsFiltersUntilTheGradeChanges) {
    testsupport::ClipSpec grey;
    grey.videoSource = QStringLiteral("color=c=0x808080");
    grey.width = 320;
    grey.height = 180;
    addAndProbe({clip(QStringLiteral("grey.mp4"), grey)});
    ASSERT_TRUE(waitUntilPlayable());
    model->exportCheck().check();
    EXPECT_TRUE(model->exportCheck().isChecking());
    ASSERT_TRUE(waitUntil([&] { return model->exportCheck().proof().has_value(); }, 20000));
    EXPECT_FALSE(model->exportCheck().isChecking());
    EXPECT_EQ(model->exportCheck().proof()->size(), QSize(320, 180));
    EXPECT_NEAR(meanRed(*model->exportCheck().proof()), 128, 3) << "no grade: the frame as it is";

    model->preview().liveGrade().setTemperature(120);
    model->preview().showLiveGrade();
    EXPECT_FALSE(model->exportCheck().proof()) << "a grade change drops the proof";
    model->exportCheck().check();
    ASSERT_TRUE(waitUntil([&] { return model->exportCheck().proof().has_value(); }, 20000));
    // The export warms through its own filters, which need not give the preview's gain of 1.48.
    const double red = meanRed(*model->exportCheck().proof());
    EXPECT_GT(red, 135);
    std::printf("temperature 120 on grey 128: the export's red %.1f, the preview's %.1f\n", red,
                std::min(255.0, 128 * (1 + 120.0 / 250)));

    model->preview().setPosition(0.5);
    EXPECT_FALSE(model->exportCheck().proof()) << "another frame drops the proof";
}

// Beyond the grade and the frame: whatever changes what the export makes of the frame, what the preview
// shows beside it, or which clip it is, drops the proof; a proof asked for again comes back each time.
TEST_F(ExportProof, EveryChangeOfWhatItShowsDropsIt) {
    addAndProbe({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))});
    ASSERT_TRUE(waitUntilPlayable());
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const QList<Case> cases{
        {"the encode settings",
         [&] {
             EncodeSettings settings = model->exporter().settings();
             settings.quality = QualityPreset::high;
             model->exporter().setSettings(settings);
         }},
        {"the LUT",
         [&] { ASSERT_TRUE(chooseLUT(testdataPath("luts/colour_foundry_colour_correct_4.cube"))); }},
        {"the watermark", [&] { ASSERT_TRUE(chooseWatermark(png(QStringLiteral("mark.png"), 64, 32))); }},
        {"the export's colours on the preview", [&] { model->preview().setShowsExportColours(true); }},
        {"another clip", [&] { model->selectClip(model->clips().at(1).id); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(waitUntilPlayable()) << c.what;
        model->exportCheck().check();
        ASSERT_TRUE(waitUntil([&] { return model->exportCheck().proof().has_value(); }, 20000)) << c.what;
        c.change();
        EXPECT_FALSE(model->exportCheck().proof()) << c.what;
        EXPECT_FALSE(model->exportCheck().isChecking()) << c.what;
    }
}

// A BT.709 clip of a saturated flat colour (where BT.601 and BT.709 disagree by several code values and
// the encoder loses nothing), with contrast, whose eq works on YUV and so needs the matrix once more.
TEST_F(ExportProof, OfABt709ClipIsTheFrameTheExportHolds) {
    testsupport::ClipSpec spec;
    spec.videoSource = QStringLiteral("color=c=0x3060c0");
    spec.audio = false;
    spec.codecArgs << QStringLiteral("-colorspace") << QStringLiteral("bt709")
                   << QStringLiteral("-color_primaries") << QStringLiteral("bt709")
                   << QStringLiteral("-color_trc") << QStringLiteral("bt709");
    addAndProbe({clip(QStringLiteral("blue.mp4"), spec)});
    ASSERT_EQ(model->clips().at(0).colorSpace, QStringLiteral("bt709"));
    ASSERT_TRUE(waitUntilPlayable());
    model->preview().liveGrade().setContrast(1.4);
    model->preview().showLiveGrade();
    model->preview().commitLiveGrade();
    model->exportCheck().check();
    ASSERT_TRUE(waitUntil([&] { return model->exportCheck().proof().has_value(); }, 20000));
    const auto proof = meanRgb(*model->exportCheck().proof());

    ASSERT_TRUE(convert());
    const QString exported = QDir(outputDir()).filePath(QStringLiteral("blue_graded.mp4"));
    const QString still = QDir(workspaceDir()).filePath(QStringLiteral("exported.png"));
    ASSERT_TRUE(testsupport::runTool(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                                     stills::extractFrameArguments(exported, 0, still, 320)));
    const auto frame = meanRgb(QImage(still));
    std::printf("proof %.2f %.2f %.2f, export %.2f %.2f %.2f\n", proof[0], proof[1], proof[2], frame[0],
                frame[1], frame[2]);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(proof[c], frame[c], 0.5) << "channel " << c;
    }
}

} // namespace
