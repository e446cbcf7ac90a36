#include "App/LiveGrade.h"

#include "Models/ClipItem.h"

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

} // namespace
