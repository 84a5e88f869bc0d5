// A reading that no sensor gives, arriving through the accelerometer in the middle of a run.
#include <gtest/gtest.h>

#include "MeterSupport.hpp"
#include "app/meter/CPRDetect.hpp"

using namespace meter_test;

TEST(MeasuringScene, AReadingNoSensorGivesIsDroppedAndTheRunEnds) {
    // One reading of 1e200 once turned every later value into NaN: the clock stood still and
    // End never came.
    for (double bad : {-1e200, std::numeric_limits<double>::quiet_NaN()}) {
        MeterApp m("device");
        m.openMeter();
        const double from = m.platform().now();
        feedCompressions(m.platform(), from, 30, {0.545, 0.054});
        m.platform().accelerometer().feed({0.01, -0.02, bad, 0.01, from + 30000});
        feedCompressions(m.platform(), from + 30010, 40, {0.545, 0.054});
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(68000);
        EXPECT_TRUE(m.meter().endShown()) << bad;
        EXPECT_GE(m.meter().shownTenths(), 600) << bad;
        EXPECT_EQ(m.app->require<cpr::CPRDetect>().droppedReadings(), 1u) << bad;
    }
}
