#include "App/AppModel.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Views/GradedPreviewView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/PreviewRenderer.h"

#include "../App/AppModelTestSupport.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::waitUntil;

// The preview pane over a smooth clip, checked against the export with Show Export Colours on: the live
// view graded by its shader or on the CPU, or, with a player that decodes no video, the still.
class GLExportColours : public AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        if (gradesOnTheCPU()) {
            qputenv("LOOMCUT_PREVIEW_PATH", "cpu");
        }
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
        // The aim is a code value. Contrast above 1 on this picture reads 1.5 live (docs/PERFORMANCE.md says
        // what is known of it); the preview's own maths read 5 to 34 here for every stage that differs.
        EXPECT_LE(exported->mean, 1.5);
        EXPECT_LE(exported->percentile99, 3);
    }
}

TEST_F(GLExportColours, CheckExportFindsTheLivePreviewWithinTheExportsCodeValuesForEveryStage) {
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
