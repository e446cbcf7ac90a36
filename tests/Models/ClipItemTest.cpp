/*
 * Checks the arithmetic a clip does on its own fields: trim points, playhead, labels and equality,
 * together with the clock texts those labels are built from. Most tests build a clip with clipOf,
 * set a field or two and compare the derived value with a number worked out by hand. Two tests
 * change the locale of the whole process and must set it back, since later tests expect a dot
 * before the tenths.
 */
#include "Models/ClipItem.h"
#include "Models/TimeFormatting.h"

#include <QHash>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// With only a duration given the clip is untrimmed: it starts at 0, and an absent out point stands
// for the end.
ClipItem clipOf(std::optional<double> duration, double in = 0, std::optional<double> out = std::nullopt) {
    ClipItem clip(QUrl::fromLocalFile(QStringLiteral("/clips/a.mov")));
    clip.duration = duration;
    clip.inPoint = in;
    clip.outPoint = out;
    return clip;
}

// Two clips of one file are still different clips, because the id takes part in the comparison.
TEST(ClipItem, NewClipTakesItsNameFromTheFileAndHasFreshIdentity) {
    const ClipItem a(QUrl::fromLocalFile(QStringLiteral("/clips/Day 1.MOV")));
    const ClipItem b(QUrl::fromLocalFile(QStringLiteral("/clips/Day 1.MOV")));
    EXPECT_EQ(a.name, QStringLiteral("Day 1.MOV"));
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.hasAudio);
    EXPECT_EQ(a.previewFraction, 0.2);
    EXPECT_EQ(a.status, ClipStatus::ready);
}

struct TrimCase {
    std::optional<double> duration;
    double in;
    std::optional<double> out;
    double effectiveIn;
    double effectiveOut;
    bool trimmed;
};

TEST(ClipItem, TrimPointsKeepTheMinimumWindowAndTolerance) {
    // The shortest window is 0.12 s: an in point of 9.95 in a 10 s clip is pulled back to 9.88,
    // and an out point of 0.05 is pushed to 0.12. A cut of 0.03 s at either end does not count as
    // trimming, one of 0.05 s does. Without a duration the points are kept but the clip never
    // counts as trimmed here.
    const TrimCase cases[] = {
        {10.0, 9.95, std::nullopt, 9.88, 10.0, true},
        {10.0, 0, 0.05, 0, 0.12, true},
        {10.0, 0.03, std::nullopt, 0.03, 10.0, false},
        {10.0, 0, 9.95, 0, 9.95, true},
        {10.0, 0, 9.97, 0, 9.97, false},
        {10.0, -4, 40.0, 0, 10.0, false},
        {0.05, 0.5, std::nullopt, 0, 0.05, false}, // shorter than the window: in stays at 0
        {std::nullopt, -1, std::nullopt, 0, 0, false},
        {std::nullopt, 2, 5.0, 2, 5, false},
    };
    for (const auto& c : cases) {
        const ClipItem clip = clipOf(c.duration, c.in, c.out);
        SCOPED_TRACE(testing::Message() << "in " << c.in << " out " << c.out.value_or(-1));
        // Compared with a margin because values such as 10 - 0.12 are not exact in binary.
        EXPECT_NEAR(clip.effectiveInPoint(), c.effectiveIn, 1e-12);
        EXPECT_NEAR(clip.effectiveOutPoint(), c.effectiveOut, 1e-12);
        EXPECT_EQ(clip.isTrimmed(), c.trimmed);
    }
}

TEST(ClipItem, TrimmedDurationAndPlayhead) {
    ClipItem clip = clipOf(10.0, 3, 8.0);
    EXPECT_EQ(clip.trimmedDuration(), 5.0);
    EXPECT_EQ(clip.playheadInWindow(), 3.0); // 0.2 of 10 s lies before the window
    clip.previewFraction = 0.9;
    // 0.9 of 10 s is 9 s, past the out point, so the playhead is held at 8.
    EXPECT_EQ(clip.playheadInWindow(), 8.0);
    clip.previewFraction = 0.5;
    EXPECT_EQ(clip.playheadInWindow(), 5.0);
    // An unknown and a zero length both give no trimmed duration, while the playhead falls back to
    // 0.
    EXPECT_FALSE(clipOf(std::nullopt).trimmedDuration().has_value());
    EXPECT_FALSE(clipOf(0.0).trimmedDuration().has_value());
    EXPECT_EQ(clipOf(std::nullopt, 0).playheadInWindow(), 0.0);
}

TEST(ClipItem, LabelsInEveryLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // The German C locale writes a decimal comma, so text formatted through the C library
        // would differ between the two rounds.
        std::setlocale(LC_ALL, locale);
        SCOPED_TRACE(locale);
        // 7.5 - 2 is 5.5 s, which rounds up to 0:06. The total is added only because the clip is
        // trimmed.
        EXPECT_EQ(clipOf(10.0, 2, 7.5).durationLabel(), QStringLiteral("0:06 / 0:10"));
        EXPECT_EQ(clipOf(10.0).durationLabel(), QStringLiteral("0:10"));
        EXPECT_EQ(clipOf(0.0).durationLabel(), QStringLiteral("0:00"));
        EXPECT_EQ(clipOf(std::nullopt).durationLabel(), QStringLiteral("\u2014"));
        ClipItem sized = clipOf(1.0);
        EXPECT_EQ(sized.resolutionLabel(), QString());
        sized.width = 1920;
        sized.height = 1080;
        EXPECT_EQ(sized.resolutionLabel(), QStringLiteral("1920\u00D71080"));
        EXPECT_EQ(TimeFormatting::clock(61.26, true), QStringLiteral("1:01.3"));
    }
    std::setlocale(LC_ALL, "C");
    // The tenths follow Qt's locale, the rest of a clock is written alike everywhere.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TimeFormatting::clock(61.26, true), QStringLiteral("1:01,3"));
    EXPECT_EQ(TimeFormatting::clock(3725.04, true), QStringLiteral("1:02:05,0"));
    EXPECT_EQ(clipOf(10.0, 2, 7.5).durationLabel(), QStringLiteral("0:06 / 0:10"));
    // The default belongs to the whole process, and ClockTexts expects a dot.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ClipItem, EqualityCoversEveryField) {
    const ClipItem base = clipOf(10.0);
    std::vector<std::function<void(ClipItem&)>> changes = {
        [](ClipItem& c) { c.url = QUrl::fromLocalFile("/other.mov"); },
        [](ClipItem& c) { c.name = "x"; },
        [](ClipItem& c) { c.duration.reset(); },
        [](ClipItem& c) { c.width = 1; },
        [](ClipItem& c) { c.height = 1; },
        [](ClipItem& c) { c.codecName = "h264"; },
        [](ClipItem& c) { c.fps = 25; },
        [](ClipItem& c) { c.hasAudio = false; },
        [](ClipItem& c) { c.grade.exposure = 1; },
        [](ClipItem& c) { c.grade.contrast = 1.1; },
        [](ClipItem& c) { c.grade.saturation = 0.5; },
        [](ClipItem& c) { c.grade.temperature = 20; },
        [](ClipItem& c) { c.inPoint = 1; },
        [](ClipItem& c) { c.outPoint = 2.0; },
        [](ClipItem& c) { c.previewFraction = 0.3; },
        [](ClipItem& c) { c.status = ClipStatus::done; },
        [](ClipItem& c) { c.progress = 0.5; },
        [](ClipItem& c) { c.errorMessage = "bad"; },
        [](ClipItem& c) { c.outputURL = QUrl::fromLocalFile("/out.mp4"); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy keeps the id, so the one changed field is all that can make the two differ.
        ClipItem changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
    }
    ClipItem negativeZero = base;
    negativeZero.grade.exposure = -0.0;
    // Numbers are compared by value, not by bits, so -0.0 equals 0.0.
    EXPECT_EQ(negativeZero, base);
    // An absent optional and a present zero differ.
    ClipItem zeroOut = base;
    zeroOut.outPoint = 0.0;
    EXPECT_NE(zeroOut, base);
}

TEST(TimeFormatting, ClockTexts) {
    struct Case {
        double seconds;
        bool tenths;
        const char* text;
    };
    // Rounding comes before the split into units: 59.5 becomes 60 and so 1:00, and 3599.96 in
    // tenths becomes a full hour. Negative and NaN times read as zero, and hours grow past two
    // digits.
    const Case cases[] = {
        {0, false, "0:00"},        {59.5, false, "1:00"},         {3599.4, false, "59:59"},
        {3600, false, "1:00:00"},  {61.26, true, "1:01.3"},       {3599.96, true, "1:00:00.0"},
        {-5, true, "0:00.0"},      {std::nan(""), false, "0:00"}, {360000, false, "100:00:00"},
        {754.25, true, "12:34.3"}, {0.04, true, "0:00.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeFormatting::clock(c.seconds, c.tenths), QString::fromUtf8(c.text)) << c.seconds;
    }
}

} // namespace
