#include "Models/Timecode.h"

#include <gtest/gtest.h>

namespace {

TEST(Timecode, AdvancesByWholeFramesAndKeepsDropFrameCounting) {
    struct Case {
        const char* start;
        double seconds;
        double fps;
        const char* expected;
    };
    const Case cases[] = {
        {"19:26:48:04", 0.5, 30000.0 / 1001, "19:26:48:19"}, // 14.985 frames round to 15
        {"01:00:00:00", 0, 25, "01:00:00:00"},
        {"01:00:00:24", 1.0 / 25, 25, "01:00:01:00"},        // a frame carries into the seconds
        {"23:59:59:24", 2.0 / 25, 25, "00:00:00:01"},        // and past midnight
        {"00:00:59;29", 1.0 / 29.97, 29.97, "00:01:00;02"},  // drop-frame skips ;00 and ;01
        {"00:09:59;29", 1.0 / 29.97, 29.97, "00:10:00;00"},  // but not each tenth minute
        {"00:00:00;00", 600, 30000.0 / 1001, "00:10:00;00"}, // what drop-frame is for
        {"10:00:00:00", 3600, 50, "11:00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Timecode::advanced(c.start, c.seconds, c.fps), c.expected) << c.start << " + " << c.seconds;
    }
}

TEST(Timecode, AnythingButATimecodeGivesNothing) {
    for (const char* text : {"", "1:00:00:00", "01:00:00", "01:60:00:00", "01:00:00:0a", "aa:00:00:00",
                             "01:00:00:00\n-y", "01-00-00-00"}) {
        EXPECT_FALSE(Timecode::isValid(text)) << text;
        EXPECT_EQ(Timecode::advanced(text, 1, 25), "") << text;
    }
    EXPECT_EQ(Timecode::advanced("01:00:00:00", 1, 0), ""); // no rate, no frames to count
    EXPECT_TRUE(Timecode::isValid("01:00:00;00"));
}

} // namespace
