// devicemotion events as the browsers deliver them, each difference read from the events:
// the readings the meter gets must be the same whichever browser sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/backends/web/MotionEvents.hpp"

namespace {

using plat::MotionState;
using plat::web::MotionConverter;
using plat::web::MotionEvent;

constexpr double g = MotionConverter::kStandardGravity;

// A phone lying screen up at rest, as a browser following the standard reports it (gravity
// along +z), with a little push along x; `flip` for the browsers that turn the axes round.
std::vector<MotionEvent> atRest(int count, double interval, double sign) {
    std::vector<MotionEvent> events;
    for (int i = 0; i < count; ++i) {
        events.push_back({sign * 0.1 * g, 0.0, sign * g, true, interval, 1000.0 + 16.0 * i});
    }
    return events;
}

TEST(MotionEvents, EveryBrowserGivesTheMeterTheSameReadings) {
    struct Case {
        const char* name;
        double interval;
        double sign;
        bool turned;
    };
    const Case cases[] = {
        {"standard axes, interval in ms", 16.0, +1.0, true},
        {"standard axes, interval in s", 0.016, +1.0, true},
        {"axes the meter's way, interval in ms", 16.0, -1.0, false},
        {"no interval: from the time stamps", 0.0, +1.0, true},
    };
    for (const Case& c : cases) {
        MotionConverter converter;
        std::optional<plat::AccelReading> last;
        for (const MotionEvent& e : atRest(40, c.interval, c.sign))
            last = converter.convert(e, 500.0);
        ASSERT_TRUE(last) << c.name;
        EXPECT_NEAR(last->z, -1.0, 1e-12) << c.name;
        EXPECT_NEAR(last->x, -0.1, 1e-12) << c.name;
        EXPECT_NEAR(last->interval, 0.016, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(last->time, 500.0) << c.name;
        EXPECT_EQ(converter.turnedRound(), c.turned) << c.name;
        EXPECT_EQ(converter.state(), MotionState::Delivering) << c.name;
    }
}

TEST(MotionEvents, TheDirectionOnceClearIsKeptWhileThePhoneTurns) {
    MotionConverter converter;
    for (const MotionEvent& e : atRest(MotionConverter::kJudgedAfter, 16.0, +1.0))
        converter.convert(e, 0.0);
    // Held upside down for a moment: still the same browser, so the same direction.
    for (const MotionEvent& e : atRest(100, 16.0, -1.0))
        converter.convert(e, 0.0);
    EXPECT_TRUE(converter.turnedRound());
}

TEST(MotionEvents, EventsWithoutGravityGiveNoReadingsAndSaySo) {
    MotionConverter converter;
    MotionEvent nullGravity{0, 0, 0, false, 16.0, 0};
    MotionEvent zeros{0, 0, 0, true, 16.0, 16};
    for (int i = 0; i < MotionConverter::kNoGravityAfter - 1; ++i)
        EXPECT_FALSE(converter.convert(i % 2 ? nullGravity : zeros, 0.0));
    EXPECT_EQ(converter.state(), MotionState::Unknown);
    EXPECT_FALSE(converter.convert(nullGravity, 0.0));
    EXPECT_EQ(converter.state(), MotionState::NoGravity);
    // Gravity coming back is believed at once.
    EXPECT_TRUE(converter.convert(atRest(1, 16.0, 1.0)[0], 0.0));
    EXPECT_EQ(converter.state(), MotionState::Delivering);
}

// A browser that puts the motion without gravity where gravity belongs: its values move
// about 0 g. Their mean tells it, after a window of events; then no more readings.
TEST(MotionEvents, ValuesThatAreOnlyTheMotionAreTakenForNoGravityByTheirMean) {
    MotionConverter converter;
    int readings = 0;
    for (int i = 0; i < 3 * MotionConverter::kGravityWindow; ++i) {
        double swing = 0.4 * g * std::sin(i * 0.7);
        if (converter.convert({0.05 * g, -swing, swing, true, 16.0, 16.0 * i}, 0.0)) ++readings;
    }
    EXPECT_EQ(converter.state(), MotionState::NoGravity);
    EXPECT_EQ(readings, MotionConverter::kGravityWindow - 1);
    // Gravity in the values again: believed once it fills the window.
    for (const MotionEvent& e : atRest(MotionConverter::kGravityWindow, 16.0, 1.0))
        converter.convert(e, 0.0);
    EXPECT_EQ(converter.state(), MotionState::Delivering);
}

// A brisk push accelerates the phone downward at nearly 1 g, so the reading's magnitude
// dips near 0 g for a moment: each of those readings is still the sensor's, and the meter
// needs every one (losing them made deep and fast compressions measure shallow).
TEST(MotionEvents, ABriskCompressionNearZeroGKeepsEveryReading) {
    MotionConverter converter;
    constexpr int kEvents = 600;  // 10 s at 60 a second, 0.45 s a compression
    double least = 1;
    for (int i = 0; i < kEvents; ++i) {
        double t = i / 60.0;
        double z = 1.0 - 0.95 * std::sin(2 * std::acos(-1.0) * t / 0.45);
        least = std::min(least, z);
        auto reading = converter.convert({0.02 * g, 0.01 * g, z * g, true, 1000.0 / 60.0, 0}, t);
        ASSERT_TRUE(reading) << "event " << i << " at " << z << " g";
        EXPECT_NEAR(reading->z, -z, 1e-12);
    }
    EXPECT_LT(least, 0.1);
    EXPECT_EQ(converter.state(), MotionState::Delivering);
}

// Hidden while a run measures, the page stops listening; when it shows again, the same run
// goes on and its next reading comes after the whole spell. A new run starts afresh.
TEST(MotionEvents, AfterAHiddenSpellTheFirstReadingSpansIt) {
    MotionConverter converter;
    for (const MotionEvent& e : atRest(40, 16.0, 1.0))
        converter.convert(e, 1000.0);
    converter.convert(atRest(1, 16.0, 1.0)[0], 2000.0);
    converter.resumeSameRun();
    auto first = converter.convert(atRest(1, 16.0, 1.0)[0], 7000.0);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->interval, 5.0);
    auto next = converter.convert(atRest(1, 16.0, 1.0)[0], 7016.0);
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->interval, 0.016);
    converter.reset();
    auto fresh = converter.convert(atRest(1, 16.0, 1.0)[0], 9000.0);
    ASSERT_TRUE(fresh);
    EXPECT_DOUBLE_EQ(fresh->interval, 0.016);
}

// Chromium reports `interval` as 16 ms whatever its events' spacing, and fires every
// 16.67 ms: the time stamps show the true spacing, and the readings take it, also when a busy
// page takes its events late and in bursts. An interval that changes, or that the time
// stamps bear out, stays as reported.
TEST(MotionEvents, AFixedIntervalThatIsNotTheEventsSpacingTakesTheirs) {
    struct Case {
        const char* name;
        double reported;  // ms; < 0: the true gap, changing
        double spacing;   // ms, the sensor's
        bool stalls;      // a page that stalls for 150 ms every 500 ms, then takes all at once
        double want;      // s, the interval after the judgement
    };
    const Case cases[] = {
        {"Chromium: 16 ms reported, 60 a second", 16.0, 1000.0 / 60.0, false, 1.0 / 60.0},
        {"Chromium on a stalling page", 16.0, 1000.0 / 60.0, true, 1.0 / 60.0},
        {"as reported", 16.0, 16.0, false, 0.016},
        {"as reported, on a stalling page", 16.0, 16.0, true, 0.016},
        {"a changing interval", -1.0, 1000.0 / 60.0, false, 0.015},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> delay(0.0, 1.0);
        MotionConverter converter;
        std::optional<plat::AccelReading> last;
        const int count = MotionConverter::kSpacingBaseline + 50;
        for (int i = 0; i < count; ++i) {
            const double taken = 1000.0 + i * c.spacing;
            double stamp = taken + delay(rng);
            if (c.stalls && std::fmod(taken, 500.0) < 150.0)
                stamp = taken - std::fmod(taken, 500.0) + 150.0 + 0.01 * i;
            const double interval = c.reported > 0 ? c.reported : (i % 2 ? 15.0 : 18.0);
            last = converter.convert({0.1 * g, 0.0, g, true, interval, stamp}, stamp);
        }
        ASSERT_TRUE(last) << c.name;
        EXPECT_NEAR(last->interval, c.want, 0.00002) << c.name;
    }
}

// More browsers' ways with a nominal interval: Chrome missing an event now and then, one
// firing slower and one faster than it says. The meter times its readings by their intervals,
// so a second of the run must be a second.
TEST(MotionEvents, IntervalsKeepThePaceOfTheEventsTimeStamps) {
    struct Case {
        const char* name;
        double reported;  // the interval the browser gives, in its own unit
        double period;    // ms between the events it fires
        double jitter;    // ms either side
        int missEvery;    // an event missed in so many (0: none)
    };
    const Case cases[] = {
        {"Chrome: 16 ms, fired every 16.7 ms", 16.0, 1000.0 / 60.0, 3.0, 50},
        {"nominal in s, fired slower", 0.016, 17.5, 2.0, 0},
        {"nominal in ms, fired faster (120 a second)", 10.0, 1000.0 / 120.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        MotionConverter converter;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> shift(-c.jitter, c.jitter);
        double sum = 0, from = 0, to = 0;
        const int events = static_cast<int>(60000 / c.period);
        for (int i = 0; i < events; ++i) {
            if (c.missEvery && i % c.missEvery == c.missEvery - 1) continue;
            const double stamp = 1000.0 + i * c.period + shift(rng);
            auto reading = converter.convert({0, 0, g, true, c.reported, stamp}, stamp);
            ASSERT_TRUE(reading);
            // After the first seconds, the readings' time line runs with the events'.
            if (i >= 300) {
                if (from == 0)
                    from = stamp;
                else
                    sum += reading->interval;
                to = stamp;
            }
        }
        EXPECT_NEAR(sum * 1000.0 / (to - from), 1.0, 0.005) << c.name;
    }
}

// The other way round: intervals that are the sensor's own, event by event, and time stamps
// of a page too busy to take the events as they come (a stall, then a burst): the intervals
// are kept exactly.
TEST(MotionEvents, TrueIntervalsAreKeptWhenABusyPageBunchesTheEvents) {
    MotionConverter converter;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> gap(12.0, 21.0);
    double t = 1000.0, stamp = 1000.0;
    for (int i = 0; i < 3000; ++i) {
        const double interval = gap(rng);
        t += interval;
        // Every 3 s the page stalls for 250 ms and then takes the waiting events at once.
        const double stall =
            std::fmod(t, 3000.0) < 250.0 ? 3000.0 * std::floor(t / 3000.0) + 250.0 : t;
        stamp = std::max(stamp, stall);
        auto reading = converter.convert({0, 0, g, true, interval, stamp}, stamp);
        ASSERT_TRUE(reading);
        ASSERT_DOUBLE_EQ(reading->interval, interval / 1000.0) << "event " << i;
    }
}

}  // namespace
