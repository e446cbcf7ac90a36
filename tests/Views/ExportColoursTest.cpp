#include "App/AppModel.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Engine/FilterGraph.h"
#include "Engine/Stills.h"
#include "Grading/FloatImage.h"
#include "Grading/GradeDefinition.h"
#include "Grading/GradePipeline.h"
#include "Views/GradedPreviewView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/PreviewRenderer.h"

#include "../App/AppModelTestSupport.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>

namespace {

using testsupport::waitUntil;

// A flat colour as the preview reads its frames (the still's conversion, which the live view's player
// shares), graded with the export's maths, against the frame the export holds. eq's contrast works on the
// clip's own luma code, which the reading has to give back within half a step: swscale's fast conversion
// read the warm colour 1.6 luma steps dark, so contrast 1.3 came out two code values off on every pixel,
// and a gain multiplied the darkness.
TEST(ExportColoursOfAFlatColour, TheGradedStillIsTheFrameTheExportHolds) {
    const struct {
        const char* colour;
        int width, height;
        Grade grade;
    } cases[] = {
        {"0xd0a070", 320, 180, {0, 1.3, 1, 0}},
        {"0xd0a070", 320, 180, {0, 0.7, 1, 0}},
        {"0x203050", 320, 180, {0, 1.3, 1, 0}},
        {"0x906850", 320, 180, {0.6, 1, 1, 0}},
        // HD: read and written by BT.709.
        {"0xd0a070", 1280, 720, {0, 1.3, 1, 0}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::setprecision(3) << c.colour << " at " << c.width << " × " << c.height
                     << ", contrast " << c.grade.contrast << ", exposure " << c.grade.exposure);
        testsupport::ClipSpec spec;
        spec.videoSource = QStringLiteral("color=c=") + QLatin1String(c.colour);
        spec.width = c.width;
        spec.height = c.height;
        spec.seconds = 0.2;
        spec.audio = false;
        const QString clip = testsupport::makeClip(dir.filePath(QStringLiteral("flat.mp4")), spec);
        ASSERT_FALSE(clip.isEmpty());
        const QString still = dir.filePath(QStringLiteral("still.png"));
        ASSERT_TRUE(testsupport::runTool(
            QStringLiteral("ffmpeg"),
            stills::extractFrameArguments(clip, 0, still, c.width,
                                          filters::sourceFilters({}, {}, c.width, c.height))));
        ConversionRequest request;
        request.input = clip;
        request.grade = c.grade;
        request.width = c.width;
        request.height = c.height;
        const QString proof = dir.filePath(QStringLiteral("proof.png"));
        ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"),
                                         stills::exportFrameArguments(request, 0, proof, c.width)));

        const auto luma = GradeDefinition::lumaWeightsOf(
            filters::yuvMatrix(filters::effectiveColorSpace({}, c.width, c.height)));
        const QImage graded = GradePipeline::apply(FloatImage::fromQImage(QImage(still)),
                                                   GradeDefinition::exportKernel(c.grade, nullptr, luma))
                                  .toQImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage exported = QImage(proof).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(graded.size(), exported.size());
        int largest = 0;
        for (int y = 0; y < graded.height(); ++y) {
            for (int x = 0; x < graded.width(); ++x) {
                const QRgb a = graded.pixel(x, y);
                const QRgb b = exported.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        }
        const auto centre = [&](const QImage& image) {
            const QRgb p = image.pixel(c.width / 2, c.height / 2);
            return QStringLiteral("%1 %2 %3").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).toStdString();
        };
        EXPECT_LE(largest, 1) << "the export holds " << centre(exported) << ", the preview shows "
                              << centre(graded);
    }
}

// The preview pane over a smooth clip, checked against the export with Show Export Colours on: the live
// view graded by its shader or on the CPU, or, with a player that decodes no video, the still.
class GLExportColours : public AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        // Each path as asked: left to itself a software GL takes the CPU path, and the shader would go
        // untested there.
        qputenv("LOOMCUT_PREVIEW_PATH", gradesOnTheCPU() ? "cpu" : "gpu");
        pane = std::make_unique<PreviewPane>(*model);
        qunsetenv("LOOMCUT_PREVIEW_PATH");
        pane->resize(720, 520);
        pane->show();
        testsupport::ClipSpec spec;
        spec.videoSource =
            QStringLiteral("gradients=speed=0.00001:seed=7:c0=0x203050:c1=0xd0a070:c2=0x406030");
        spec.width = 640;
        spec.height = 360;
        addAndProbe({clip(QStringLiteral("smooth.mp4"), spec)});
        model->selectClip(model->clips().last().id);
    }
    void TearDown() override {
        pane.reset();
        AppModelTest::TearDown();
    }

    // The live view's CPU path (mpv's frame graded by GradePipeline) instead of its shader.
    virtual bool gradesOnTheCPU() const { return false; }
    virtual bool pictureReady() {
        return model->preview().clock().isPlayable() && pane->liveView() != nullptr &&
               pane->liveView()->presentedFrames() > 0;
    }

    std::optional<VideoFrameView::Difference> checkExport() {
        // Generous: a loaded machine may take long to make the still or to run the export's frame.
        if (!waitUntil([&] { return pictureReady() && pane->checkExportAction()->isEnabled(); }, 60000)) {
            return std::nullopt;
        }
        pane->checkExportAction()->trigger();
        waitUntil([&] { return pane->proofDifference().has_value(); }, 60000);
        return pane->proofDifference();
    }

    void setGrade(const Grade& grade) {
        model->preview().liveGrade().setGrade(grade);
        model->preview().showLiveGrade();
    }

    void everyStageWithinTheExportsCodeValues();

    std::unique_ptr<PreviewPane> pane;
};

class GLExportColoursOnTheCPU : public GLExportColours {
protected:
    bool gradesOnTheCPU() const override { return true; }
};

class GLExportColoursOfStills : public GLExportColours {
protected:
    GLExportColoursOfStills() { playerOptions.append(qMakePair(QByteArray("vid"), QByteArray("no"))); }
    bool pictureReady() override {
        return !model->preview().clock().isPlayable() && model->preview().gradedStill().has_value() &&
               !model->preview().isMakingStill();
    }
};

void GLExportColours::everyStageWithinTheExportsCodeValues() {
    const QString lut = testsupport::testdataPath("luts/colour_foundry_colour_correct_4.cube");
    const struct {
        const char* name;
        Grade grade;
        bool withLUT;
    } cases[] = {
        {"neutral", {}, false},
        {"exposure +0.4", {0.4, 1, 1, 0}, false},
        {"exposure -0.7", {-0.7, 1, 1, 0}, false},
        {"white balance +120", {0, 1, 1, 120}, false},
        {"white balance -200", {0, 1, 1, -200}, false},
        {"contrast 1.3", {0, 1.3, 1, 0}, false},
        {"contrast 0.6", {0, 0.6, 1, 0}, false},
        {"saturation 1.6", {0, 1, 1.6, 0}, false},
        {"saturation 0.3", {0, 1, 0.3, 0}, false},
        {"a LUT", {}, true},
        // Exposure up with contrast down: where the export clips before its contrast and the preview not.
        {"all five", {0.2, 0.9, 1.1, 60}, true},
    };
    bool lutChosen = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withLUT && !lutChosen) {
            QSignalSpy read(&model->look(), &LookController::lutRead);
            model->look().setLUT(QUrl::fromLocalFile(lut));
            ASSERT_TRUE(waitUntil([&] { return read.count() > 0; }, 10000));
            lutChosen = true;
        }
        setGrade(c.grade);
        model->preview().setShowsExportColours(false);
        const auto own = checkExport();
        ASSERT_TRUE(own) << "no difference measured with the preview's maths";
        model->preview().setShowsExportColours(true);
        const auto exported = checkExport();
        ASSERT_TRUE(exported) << "no difference measured with the export's maths";
        std::printf("%-20s preview's maths: mean %5.2f, 99 %% %3d; export's maths: mean %5.2f, 99 %% %3d\n",
                    c.name, own->mean, own->percentile99, exported->mean, exported->percentile99);
        // The preview's own maths read 5 to 34 here for every stage that differs.
        EXPECT_LE(exported->mean, 1.0);
        EXPECT_LE(exported->percentile99, 3);
    }
}

TEST_F(GLExportColours, CheckExportFindsTheLivePreviewWithinTheExportsCodeValuesForEveryStage) {
    ASSERT_EQ(pane->liveView()->path(), PreviewRenderer::Path::gpu);
    everyStageWithinTheExportsCodeValues();
}

TEST_F(GLExportColoursOnTheCPU, CheckExportFindsTheLivePreviewWithinTheExportsCodeValuesForEveryStage) {
    ASSERT_EQ(pane->liveView()->path(), PreviewRenderer::Path::cpu);
    everyStageWithinTheExportsCodeValues();
}

TEST_F(GLExportColoursOfStills, CheckExportFindsTheStillWithinTheExportsCodeValuesForEveryStage) {
    everyStageWithinTheExportsCodeValues();
}

// Off at first; while off, a difference above 3 code values names the item, and once on it does not.
TEST_F(GLExportColours, TheMenuItemIsOffAtFirstAndSuggestedWhenTheDifferenceIsLarge) {
    QAction* item = pane->exportColoursAction();
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(model->preview().showsExportColours());
    const QString suggestion = QStringLiteral("Show Export Colours");

    const auto neutral = checkExport();
    ASSERT_TRUE(neutral);
    EXPECT_LE(neutral->mean, 3.0);
    EXPECT_FALSE(pane->proofText().contains(suggestion)) << pane->proofText().toStdString();

    setGrade({0, 1, 1, 120});
    const auto warm = checkExport();
    ASSERT_TRUE(warm);
    EXPECT_GT(warm->mean, 3.0);
    EXPECT_TRUE(pane->proofText().contains(suggestion)) << pane->proofText().toStdString();

    item->trigger();
    EXPECT_TRUE(model->preview().showsExportColours());
    EXPECT_FALSE(pane->proofDifference()) << "the difference against the other maths is dropped";
    const auto matched = checkExport();
    ASSERT_TRUE(matched);
    EXPECT_FALSE(pane->proofText().contains(suggestion)) << pane->proofText().toStdString();
    model->preview().setShowsExportColours(false);
    EXPECT_FALSE(item->isChecked()) << "the item follows the model";
}

// The window with the preview in the export's colours at white balance +120, checked against the export.
TEST_F(WindowTest, ShowExportColoursAtAWarmWhiteBalance) {
    testsupport::ClipSpec spec;
    spec.videoSource = QStringLiteral("gradients=speed=0.00001:seed=7:c0=0x203050:c1=0xd0a070:c2=0x406030");
    spec.width = 640;
    spec.height = 360;
    addAndProbe({clip(QStringLiteral("Harbour at dusk.mp4"), spec)});
    model->selectClip(model->clips().last().id);
    model->preview().liveGrade().setTemperature(120);
    model->preview().commitLiveGrade();
    model->preview().setShowsExportColours(true);
    model->preview().showLiveGrade();
    PreviewPane* pane = window->findChild<PreviewPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->preview().clock().isPlayable() && pane->liveView()->presentedFrames() > 0 &&
                   pane->checkExportAction()->isEnabled();
        },
        20000));
    pane->checkExportAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return pane->proofDifference().has_value(); }, 30000));
    EXPECT_LE(pane->proofDifference()->mean, 1.0) << pane->proofText().toStdString();
    QTest::qWait(300);
    screenshotsInBothPalettes(window.get(), QStringLiteral("show-export-colours-warm"));
}

} // namespace
