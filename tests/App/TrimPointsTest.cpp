#include "AppModelTestSupport.h"

namespace {

struct TrimCase {
    const char* what;
    double duration;
    double inPoint;
    std::optional<double> outPoint;
    bool setsIn; // else sets the out point
    double t;
    bool allowPush;
    double expectedIn;
    std::optional<double> expectedOut;
};

} // namespace

using TrimPoints = AppModelTest;

TEST_F(TrimPoints, KeepTheMinimumGapByHoldingOrPushing) {
    const TrimCase cases[] = {
        {"in dragged near the end", 10, 0, std::nullopt, true, 9.95, false, 9.88, std::nullopt},
        {"in dragged past out holds at the gap", 10, 0, 5.0, true, 6, false, 4.88, 5.0},
        {"Set In past out pushes out", 10, 0, 5.0, true, 7, true, 7, 7.12},
        {"Set In near the end pushes out to the end", 10, 0, 5.0, true, 9.95, true, 9.88, 10},
        {"negative in is 0", 10, 2, std::nullopt, true, -3, false, 0, std::nullopt},
        {"out dragged onto in holds at the gap", 10, 3, std::nullopt, false, 3.05, false, 3, 3.12},
        {"Set Out onto in pulls in back", 10, 3, std::nullopt, false, 3.05, true, 2.93, 3.05},
        {"out at the full length stays present", 10, 0, std::nullopt, false, 10, false, 0, 10},
        {"out beyond the clip is the clip's end", 10, 0, std::nullopt, false, 50, false, 0, 10},
        {"out below the gap", 10, 0, std::nullopt, false, 0.01, false, 0, 0.12},
        {"short clip: half its length as gap", 0.1, 0, std::nullopt, true, 0.09, false, 0.05, std::nullopt},
        {"very short clip: at least 0.04", 0.06, 0, std::nullopt, false, 0, false, 0, 0.04},
    };
    for (const TrimCase& c : cases) {
        ClipItem clip(QUrl::fromLocalFile(sourcePath("a.mp4")));
        clip.duration = c.duration;
        clip.inPoint = c.inPoint;
        clip.outPoint = c.outPoint;
        model->setClips({clip});
        model->selectClip(clip.id);
        if (c.setsIn) {
            model->updateInPoint(c.t, c.allowPush);
        } else {
            model->updateOutPoint(c.t, c.allowPush);
        }
        const ClipItem after = model->clips().first();
        EXPECT_NEAR(after.inPoint, c.expectedIn, 1e-9) << c.what;
        ASSERT_EQ(after.outPoint.has_value(), c.expectedOut.has_value()) << c.what;
        if (c.expectedOut) {
            EXPECT_NEAR(*after.outPoint, *c.expectedOut, 1e-9) << c.what;
        }
    }
}

TEST_F(TrimPoints, NeedASelectedClipWithAKnownLength) {
    ClipItem unprobed(QUrl::fromLocalFile(sourcePath("a.mp4")));
    model->setClips({unprobed});
    model->updateInPoint(1); // nothing selected
    model->selectClip(unprobed.id);
    model->updateInPoint(1);
    model->updateOutPoint(0.5, true);
    EXPECT_EQ(model->clips().first(), unprobed);
}

TEST(TrimGap, IsHalfTheClipWithinLimits) {
    EXPECT_DOUBLE_EQ(AppModel::minimumTrimGap(10), 0.12);
    EXPECT_DOUBLE_EQ(AppModel::minimumTrimGap(0.24), 0.12);
    EXPECT_DOUBLE_EQ(AppModel::minimumTrimGap(0.1), 0.05);
    EXPECT_DOUBLE_EQ(AppModel::minimumTrimGap(0.06), 0.04);
}
