#include "PreviewTestSupport.h"

#include "App/LiveGrade.h"
#include "App/PreviewClock.h"

using testsupport::waitUntil;

namespace {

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
    model->checkExport();
    EXPECT_TRUE(model->isCheckingExport());
    ASSERT_TRUE(waitUntil([&] { return model->exportProof().has_value(); }, 20000));
    EXPECT_FALSE(model->isCheckingExport());
    EXPECT_EQ(model->exportProof()->size(), QSize(320, 180));
    EXPECT_NEAR(meanRed(*model->exportProof()), 128, 3) << "no grade: the frame as it is";

    model->liveGrade().setTemperature(120);
    model->pushLiveGradeToPreview();
    EXPECT_FALSE(model->exportProof()) << "a grade change drops the proof";
    model->checkExport();
    ASSERT_TRUE(waitUntil([&] { return model->exportProof().has_value(); }, 20000));
    // The export warms through its own filters, which need not give the preview's gain of 1.48.
    const double red = meanRed(*model->exportProof());
    EXPECT_GT(red, 135);
    std::printf("temperature 120 on grey 128: the export's red %.1f, the preview's %.1f\n", red,
                std::min(255.0, 128 * (1 + 120.0 / 250)));

    model->updatePreviewTime(0.5);
    EXPECT_FALSE(model->exportProof()) << "another frame drops the proof";
}

} // namespace
