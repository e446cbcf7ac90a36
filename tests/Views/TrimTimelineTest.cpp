/*
 * Drives a trim timeline widget with synthetic mouse, hover and accessibility input and checks
 * what it reports, where it maps times and which pixels it paints. The fixture writes the widget's
 * signals into one ordered list of strings, so a test compares a whole gesture at once: start, the
 * changes, end. Nothing in the fixture feeds a reported time back into the widget, so its points
 * stay where a test set them even after a drag.
 */
#include "Views/TrimTimeline.h"

#include "ViewsTestSupport.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using Target = TrimTimeline::DragTarget;
using namespace viewtest;

namespace {

// 218 points wide: the track runs from x 9 to 209 and y 13 to 21, so with a 200 s clip one second is
// one point and x = 9 + t.
class TrimTimelineTest : public ::testing::Test {
protected:
    // The points land at x 49, 65 and 109. The handles are 16 apart, so x 57 is exactly 8 from
    // both, which the tie case in the hit test needs.
    void SetUp() override {
        timeline.setFixedSize(218, TrimTimeline::preferredHeight);
        timeline.setDuration(200);
        timeline.setInPoint(40);
        timeline.setOutPoint(56);
        timeline.setPlayhead(100);
        QObject::connect(&timeline, &TrimTimeline::scrubStart, [this] { events << "start"; });
        QObject::connect(&timeline, &TrimTimeline::scrubEnd, [this] { events << "end"; });
        QObject::connect(&timeline, &TrimTimeline::inChange,
                         [this](double t) { events << QStringLiteral("in %1").arg(t); });
        QObject::connect(&timeline, &TrimTimeline::outChange,
                         [this](double t) { events << QStringLiteral("out %1").arg(t); });
        QObject::connect(&timeline, &TrimTimeline::playheadChange,
                         [this](double t) { events << QStringLiteral("playhead %1").arg(t); });
        timeline.show();
    }

    // The widget drawn on transparent at the given scale.
    QImage render(double scale = 1) {
        QImage image(QSize(218, TrimTimeline::preferredHeight) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, so it is cleared before its alpha is read.
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image. What alpha there is comes from the timeline's own painting.
        timeline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    TrimTimeline timeline;
    QStringList events;
};

struct HitCase {
    const char* what;
    double in, out, playhead;
    QPointF point;
    // No value means that a press at this point grabs nothing.
    std::optional<Target> expected;
};

TEST_F(TrimTimelineTest, HitTestingPicksTheNearestTargetWithTiesToTheEarlierOne) {
    // In at x 49, out at x 65, playhead at x 109 unless a case moves them.
    const HitCase cases[] = {
        {"midway, both handles 8 away", 40, 56, 100, {57, 17}, Target::inHandle},
        {"9 from the in handle on the track", 40, 56, 100, {40, 17}, Target::playhead},
        {"playhead sitting on the in handle", 40, 56, 40, {49, 17}, Target::inHandle},
        {"playhead sitting on the out handle", 40, 56, 56, {66, 17}, Target::outHandle},
        {"nearer the playhead than a handle", 40, 56, 60, {68, 17}, Target::playhead},
        {"above the track, within reach of a handle", 40, 56, 100, {63, 0}, Target::outHandle},
        {"on the track, 20 from everything", 40, 56, 100, {150, 17}, Target::playhead},
        {"grown track edge, left of the start", 40, 56, 100, {5, 3}, Target::playhead},
        {"above the grown track", 40, 56, 100, {150, 2}, std::nullopt},
        {"below the grown track", 40, 56, 100, {150, 32}, std::nullopt},
        {"right of the grown track", 40, 56, 100, {214, 17}, std::nullopt},
    };
    for (const HitCase& c : cases) {
        // All three points are set for each case, since an earlier case may have moved the
        // playhead.
        timeline.setInPoint(c.in);
        timeline.setOutPoint(c.out);
        timeline.setPlayhead(c.playhead);
        EXPECT_EQ(timeline.hitTest(c.point), c.expected) << c.what;
    }
}

// Times and positions outside the clip are clamped to its ends: -5 s gives x 9, the same as 0 s,
// and x 1000 gives 200 s.
TEST_F(TrimTimelineTest, TimesMapToTheTrackAndBackInsideTheClip) {
    EXPECT_DOUBLE_EQ(timeline.xForTime(-5), 9);
    EXPECT_DOUBLE_EQ(timeline.xForTime(50), 59);
    EXPECT_DOUBLE_EQ(timeline.xForTime(500), 209);
    EXPECT_DOUBLE_EQ(timeline.timeForX(-100), 0);
    EXPECT_DOUBLE_EQ(timeline.timeForX(59), 50);
    EXPECT_DOUBLE_EQ(timeline.timeForX(1000), 200);

    timeline.setDuration(-3);
    EXPECT_EQ(timeline.duration(), 0) << "a negative duration is kept as 0";
    // With no length there is no scale to divide by, so each time maps to the left end and each x
    // to 0.
    EXPECT_DOUBLE_EQ(timeline.xForTime(50), 9);
    EXPECT_DOUBLE_EQ(timeline.timeForX(59), 0);
}

TEST_F(TrimTimelineTest, APressOnTheTrackMovesThePlayheadAndADragStaysInsideTheClip) {
    // The press itself already reports a time, 129 - 9 = 120, after "start" and before any
    // movement.
    press(&timeline, {129, 17});
    EXPECT_EQ(timeline.dragTarget(), Target::playhead);
    drag(&timeline, {400, 30});
    drag(&timeline, {-50, 0});
    release(&timeline, {-50, 0});
    EXPECT_EQ(events, (QStringList{"start", "playhead 120", "playhead 200", "playhead 0", "end"}));
    EXPECT_EQ(timeline.dragTarget(), std::nullopt);
    EXPECT_EQ(timeline.playhead(), 100) << "the owner moves the playhead, not the control";
}

TEST_F(TrimTimelineTest, HandlesDragTheirOwnPointOnly) {
    // The handle jumps to the pointer with no grab offset: it stood at 40, and a press at x 50
    // reports 41.
    press(&timeline, {50, 5});
    // 71 lies past the out point at 56. The widget reports it as it is, so keeping the points in
    // order is left to whoever handles the signal.
    drag(&timeline, {80, 17});
    release(&timeline, {80, 17});
    press(&timeline, {63, 17});
    drag(&timeline, {30, 17});
    release(&timeline, {30, 17});
    EXPECT_EQ(events, (QStringList{"start", "in 41", "in 71", "end", "start", "out 54", "out 21", "end"}));

    events.clear();
    press(&timeline, {150, 2});
    // This movement crosses the track, where a drag under way would report 151. The press decides
    // the target, and later movement does not pick one up.
    drag(&timeline, {160, 17});
    release(&timeline, {160, 17});
    EXPECT_TRUE(events.isEmpty()) << "a press on no target starts no drag: "
                                  << events.join(", ").toStdString();
}

TEST_F(TrimTimelineTest, WithoutADurationItDrawsNothingAndTakesNoPressButTheCursorStillChanges) {
    timeline.setDuration(0);
    const QImage image = render();
    bool blank = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            blank = blank && qAlpha(image.pixel(x, y)) == 0;
        }
    }
    EXPECT_TRUE(blank);

    // This point is on the track and 3 from the left end, so it is the missing duration that turns
    // the press away, not the position.
    press(&timeline, {12, 17});
    release(&timeline, {12, 17});
    EXPECT_TRUE(events.isEmpty());

    hover(&timeline, {12, 17});
    EXPECT_EQ(timeline.cursor().shape(), Qt::SizeHorCursor) << "every point sits at the left end";
}

TEST_F(TrimTimelineTest, CursorShowsWhatAPressWouldGrab) {
    timeline.setTimelineEnabled(false);
    hover(&timeline, {50, 17});
    EXPECT_EQ(timeline.cursor().shape(), Qt::SizeHorCursor) << "disabled or not";
    hover(&timeline, {150, 17});
    EXPECT_EQ(timeline.cursor().shape(), Qt::PointingHandCursor);
    hover(&timeline, {150, 1});
    EXPECT_EQ(timeline.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TrimTimelineTest, DisabledItDimsAndIgnoresPressesButAReleaseEndsADragUnderWay) {
    // Pixels that only one part covers: the in handle above the track, the playhead bar below it.
    timeline.setInPoint(50.5);
    // The half seconds put the parts on pixel centres: 50.5 s is x 59.5, the middle of pixel 59,
    // and the playhead bar covers pixel 109 fully.
    timeline.setOutPoint(80);
    timeline.setPlayhead(100.5);
    const QPoint handle(59, 8);
    const QPoint playhead(109, 28);
    const QImage enabled = render();
    EXPECT_EQ(qAlpha(enabled.pixel(handle)), 255);
    EXPECT_NEAR(qAlpha(enabled.pixel(playhead)), 0.92 * 255, 2);

    // The press reports 50, but the in point stays at 50.5, so the same pixel can be compared
    // before and during the drag.
    press(&timeline, {59, 17});
    const QImage dragging = render();
    const QColor idle = QColor::fromRgba(enabled.pixel(handle));
    const QColor held = QColor::fromRgba(dragging.pixel(handle));
    EXPECT_GT(held.lightnessF(), idle.lightnessF()) << "the dragged handle is drawn lighter";

    timeline.setTimelineEnabled(false);
    // An enabled timeline would report "in 81" here.
    drag(&timeline, {90, 17});
    release(&timeline, {90, 17});
    EXPECT_EQ(events, (QStringList{"start", "in 50", "end"})) << "no movement while disabled, but the end";

    const QImage disabled = render();
    EXPECT_NEAR(qAlpha(disabled.pixel(handle)), 0.45 * 255, 2);
    EXPECT_NEAR(qAlpha(disabled.pixel(playhead)), 0.4 * 255, 2);
    // Two translucent layers, one over the other: 0.18 + 0.12 × (1 - 0.18) = 0.278, about 71 of
    // 255.
    EXPECT_NEAR(qAlpha(disabled.pixel(70, 15)), 0.18 * 255 + 0.12 * 255 * 0.82, 3) << "selected range";

    events.clear();
    press(&timeline, {150, 17});
    release(&timeline, {150, 17});
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TrimTimelineTest, StaysCrispAtTwiceTheScale) {
    // The playhead bar at x 108.75 … 110.25 covers device pixels 218 to 219 fully and nothing beyond.
    timeline.setPlayhead(100.5);
    const QImage image = render(2);
    const int y = 28 * 2;
    EXPECT_NEAR(qAlpha(image.pixel(218, y)), 0.92 * 255, 2);
    EXPECT_NEAR(qAlpha(image.pixel(219, y)), 0.92 * 255, 2);
    // The bar runs from device x 217.5 to 220.5, so pixels 217 and 220 may be partly covered. The
    // check for emptiness therefore starts one pixel further out on each side.
    EXPECT_LT(qAlpha(image.pixel(216, y)), 3);
    EXPECT_LT(qAlpha(image.pixel(221, y)), 3);
}

} // namespace

// Assistive tools see a slider over the clip: the playhead with the in and out points, in clock texts, and
// a value they set moves the playhead as a scrub does, inside the clip.
TEST_F(TrimTimelineTest, AssistiveToolsReadThePointsAndScrubThePlayhead) {
    timeline.setPlayhead(62.2);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&timeline);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("1:02.2, in 0:40.0, out 0:56.0"));
    EXPECT_EQ(accessible->valueInterface()->maximumValue().toDouble(), 200.0);

    // Each value set is a complete scrub with its own start and end, and 500 is clamped to the
    // clip's 200 s.
    accessible->valueInterface()->setCurrentValue(120.0);
    accessible->valueInterface()->setCurrentValue(500.0);
    EXPECT_EQ(events, (QStringList{"start", "playhead 120", "end", "start", "playhead 200", "end"}));
    events.clear();
    timeline.setTimelineEnabled(false);
    accessible->valueInterface()->setCurrentValue(10.0);
    EXPECT_EQ(events, QStringList());
}
