/*
 * Checks that a parsed recording becomes accelerometer readings whose intervals are the gaps
 * between rows and whose times count from the given start: 2.03 s is 30 ms after 2.00, hence 530.
 */
#include "app/meter/RecordedMotion.hpp"

#include <gtest/gtest.h>

using cpr::parseRecording;

TEST(Recording, ReadingsForTheAccelerometerKeepTimesAndIntervals) {
    auto parsed = parseRecording("t,x,y,z\n2.00,0,0,-1\n2.01,0,0,-0.9\n2.03,0.1,0,-1.1\n", "r.csv");
    ASSERT_TRUE(parsed.recording);
    auto readings = cpr::toReadings(*parsed.recording, 100, 500);
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_DOUBLE_EQ(readings[0].interval, 0.01);
    EXPECT_DOUBLE_EQ(readings[0].time, 500);
    EXPECT_NEAR(readings[2].interval, 0.02, 1e-12);
    EXPECT_NEAR(readings[2].time, 530, 1e-9);
    EXPECT_EQ(readings[2].x, 0.1);
}
