#include <gtest/gtest.h>

#include "SdlTestSupport.hpp"
#include "platform/backends/sdl/MotionFeed.hpp"

using namespace plat;

namespace {

// Readings 10 ms apart (100 a second) for `count` readings, x counting them.
std::vector<AccelReading> recording(int count) {
    std::vector<AccelReading> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back({double(i), 0, -1, 0.01, i * 10.0});
    return readings;
}

}  // namespace

TEST(SdlMotionFeed, ReplaysInRealTimeWhileTheSensorIsListenedTo) {
    sdl_test::Fixture f;
    sdl::MotionFeed feed(f.p(), recording(100));
    std::vector<AccelReading> got;
    f.p().advance(500);  // nobody listens: nothing is fed
    EXPECT_FALSE(feed.running());
    auto id = f.p().accelerometer().subscribe([&](const AccelReading& r) { got.push_back(r); });
    double start = f.p().now();
    f.p().advance(505);
    // About half a second of a 100-a-second recording, each reading at its own time.
    EXPECT_NEAR(static_cast<double>(got.size()), 50, 3);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].x, 0);
    EXPECT_NEAR(got[1].time - got[0].time, 10, 1e-9);
    EXPECT_NEAR(got[1].interval, 0.01, 1e-12);
    EXPECT_GE(got[0].time, start);

    // A new run starts the recording from its beginning.
    f.p().accelerometer().unsubscribe(id);
    f.p().advance(100);
    got.clear();
    f.p().accelerometer().subscribe([&](const AccelReading& r) { got.push_back(r); });
    f.p().advance(2000);
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front().x, 0);
    EXPECT_EQ(got.back().x, 99);
    EXPECT_EQ(f.lines.back(), "Motion recording ended");
}
