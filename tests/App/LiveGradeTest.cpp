/*
 * Checks when the live grade and the preview clock emit their signals: setGrade announces its four
 * values in a fixed order, and a setter given the value already held stays silent. Both objects
 * are driven directly, without a model. The slots and spies run inside the setter call itself, so
 * order and counts can be read straight after it, with no waiting.
 */
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"

#include "Models/ClipItem.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(LiveGrade, SetsTheFourValuesInOrder) {
    ClipItem clip;
    clip.grade.exposure = 1.5;
    clip.grade.contrast = 1.2;
    clip.grade.saturation = 0.8;
    clip.grade.temperature = -40;
    LiveGrade live;
    QStringList order;
    QObject::connect(&live, &LiveGrade::exposureChanged, [&] { order << "exposure"; });
    QObject::connect(&live, &LiveGrade::contrastChanged, [&] { order << "contrast"; });
    QObject::connect(&live, &LiveGrade::saturationChanged, [&] { order << "saturation"; });
    QObject::connect(&live, &LiveGrade::temperatureChanged, [&] { order << "temperature"; });
    live.setGrade(clip.grade);
    EXPECT_EQ(order, (QStringList{"exposure", "contrast", "saturation", "temperature"}));
    EXPECT_EQ(live.exposure(), 1.5);
    EXPECT_EQ(live.contrast(), 1.2);
    EXPECT_EQ(live.saturation(), 0.8);
    EXPECT_EQ(live.temperature(), -40);
}

// Views redraw on these notices: a value set again unchanged tells them nothing.
TEST(LiveGrade, ItAndTheClockNotifyOnlyOfChanges) {
    LiveGrade live;
    QSignalSpy exposure(&live, &LiveGrade::exposureChanged);
    QSignalSpy contrast(&live, &LiveGrade::contrastChanged);
    live.setGrade(Grade{});
    EXPECT_EQ(exposure.count() + contrast.count(), 0);
    // Exposure moves from 0 to 0.5 and emits once, while contrast is already 1 and stays silent.
    // The same 0.5 through the single setter adds nothing, so the count ends at 1 and not 2.
    live.setGrade(Grade{0.5, 1, 1, 0});
    live.setExposure(0.5);
    EXPECT_EQ(exposure.count(), 1);
    EXPECT_EQ(contrast.count(), 0);

    PreviewClock clock;
    QSignalSpy seconds(&clock, &PreviewClock::secondsChanged);
    QSignalSpy playing(&clock, &PreviewClock::isPlayingChanged);
    clock.setSeconds(0);
    clock.setIsPlaying(false);
    clock.setSeconds(1.5);
    clock.setSeconds(1.5);
    clock.setIsPlaying(true);
    clock.setIsPlaying(true);
    EXPECT_EQ(seconds.count(), 1);
    EXPECT_EQ(playing.count(), 1);
}

} // namespace
