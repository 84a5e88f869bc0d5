// devicemotion events become readings as the browser gave them: nothing is judged on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/backends/web/MotionEvents.hpp"

namespace {

using plat::web::MotionEvent;
using plat::web::motionReading;

TEST(MotionEvents, TheReadingIsTheEventAsTheBrowserGaveIt) {
    // In the braces stand x, y, z, whether there are values, the interval and the event's own
    // stamp. The 2000.0 beside them comes back as time and must not be mixed with the stamp.
    const plat::AccelReading r = motionReading({0.98, -0.5, 9.81, true, 16.0, 1234.5}, 2000.0);
    EXPECT_DOUBLE_EQ(r.x, 0.98);
    EXPECT_DOUBLE_EQ(r.y, -0.5);
    EXPECT_DOUBLE_EQ(r.z, 9.81);
    EXPECT_EQ(r.unit, plat::AccelUnit::MetresPerSecondSquared);
    EXPECT_TRUE(r.hasValues);
    EXPECT_DOUBLE_EQ(r.interval, 16.0);
    // The 16.0 is passed on with its unit left open, so whoever uses the interval has to settle
    // the unit.
    EXPECT_EQ(r.intervalUnit, plat::IntervalUnit::Unknown);
    EXPECT_TRUE(r.hasStamp);
    EXPECT_DOUBLE_EQ(r.stamp, 1234.5);
    EXPECT_DOUBLE_EQ(r.time, 2000.0);
}

TEST(MotionEvents, NullGravityAndMissingStampsAreSaidSo) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With the flag false the 3 given for z must come out as 0, and a stamp of 0 counts as none,
    // just like the NaN below.
    const plat::AccelReading empty = motionReading({1, 2, 3, false, 0, 0}, 10.0);
    EXPECT_FALSE(empty.hasValues);
    EXPECT_DOUBLE_EQ(empty.z, 0.0);
    EXPECT_FALSE(empty.hasStamp);
    EXPECT_FALSE(motionReading({1, 2, 3, true, 0, nan}, 10.0).hasStamp);
}

}  // namespace
