/*
 * Checks that accelerometer readings fed ahead of time are held until the loop's clock reaches
 * them, then handed to subscribers in the input of a frame.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"

using testing_support::TestPlatform;

TEST(Accelerometer, ReadingsArriveInTheFirstFrameAtOrAfterTheirTime) {
    TestPlatform p;
    std::vector<std::pair<double, double>> got;  // (reading time, frame time)
    p->accelerometer().subscribe(
        [&](const plat::AccelReading& r) { got.emplace_back(r.time, p->now()); });
    // Readings come every 10 ms and frames about every 16.7 ms, so the one for 10 arrives at 16.7,
    // and those for 20 and 30 together at 33.3.
    for (int i = 1; i <= 10; ++i)
        p->accelerometer().feed({0, 0, -1, 0.01, i * 10.0});
    p->advance(100);
    ASSERT_EQ(got.size(), 10u);
    for (auto [t, frame] : got) {
        EXPECT_GE(frame, t);
        EXPECT_LT(frame - t, plat::EventLoop::kFramePeriod);
    }
}

TEST(Accelerometer, ListenerMayUnsubscribeItselfWhileServed) {
    TestPlatform p;
    int calls = 0;
    std::uint64_t id = 0;
    id = p->accelerometer().subscribe([&](const plat::AccelReading&) {
        ++calls;
        p->accelerometer().unsubscribe(id);
    });
    p->accelerometer().feed({0, 0, -1, 0.01, 1});
    // Both readings are due in the first frame, so the second must skip a listener that left
    // during the first.
    p->accelerometer().feed({0, 0, -1, 0.01, 2});
    p->advance(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(p->accelerometer().hasSubscribers());
}

TEST(Accelerometer, RateIsKeptBetweenTenAndAHundred) {
    TestPlatform p;
    p->accelerometer().setRate(5);
    // Rates outside the range are moved to the nearer limit, not refused.
    EXPECT_EQ(p->accelerometer().rate(), 10);
    p->accelerometer().setRate(250);
    EXPECT_EQ(p->accelerometer().rate(), 100);
}
