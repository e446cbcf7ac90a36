/*
 * Checks when a grade counts as having no effect, which preview and export judge separately, and
 * how temperature turns into a white balance shift.
 */
#include "Models/Grade.h"

#include <gtest/gtest.h>

namespace {

// The preview's shortcut is strict and starts at 0.0005; the export skips its filters up to 0.001.
TEST(Grade, PreviewAndExportKeepTheirOwnNeutralThresholds) {
    struct Case {
        Grade grade;
        bool neutralForPreview;
        bool neutralForExport;
    };
    // Values run exposure, contrast, saturation, temperature, with 0, 1, 1, 0 as neutral.
    // Temperature has wider limits than the rest: 0.4 passes both checks, 0.5 only the export's
    // and 0.6 neither.
    const Case cases[] = {
        {{}, true, true},
        {{0.0004, 1.0004, 0.9996, -0.4}, true, true},
        {{0.0005, 1, 1, 0}, false, true},
        {{0, 1.0007, 1, 0}, false, true},
        {{0, 1, 0.998, 0}, false, false},
        {{-0.001, 1, 1, 0}, false, true},
        {{-0.0011, 1, 1, 0}, false, false},
        {{0, 1, 1, 0.5}, false, true},
        {{0, 1, 1, -0.6}, false, false},
        {{0, 1.2, 1, 0}, false, false},
    };
    for (const auto& c : cases) {
        const Grade& g = c.grade;
        SCOPED_TRACE(testing::Message()
                     << g.exposure << " " << g.contrast << " " << g.saturation << " " << g.temperature);
        EXPECT_EQ(g.isNeutralForPreview(), c.neutralForPreview);
        EXPECT_EQ(g.isNeutralForExport(), c.neutralForExport);
    }
}

TEST(Grade, WhiteBalanceShiftReachesFullStrengthAt250) {
    // The shift is temperature / 250, so 125 gives 0.5, and it is held between -1 and 1 beyond
    // that.
    EXPECT_EQ((Grade{0, 1, 1, 125}).whiteBalanceShift(), 0.5);
    EXPECT_EQ((Grade{0, 1, 1, -250}).whiteBalanceShift(), -1);
    EXPECT_EQ((Grade{0, 1, 1, 500}).whiteBalanceShift(), 1);
    EXPECT_EQ((Grade{0, 1, 1, -1e9}).whiteBalanceShift(), -1);
}

} // namespace
