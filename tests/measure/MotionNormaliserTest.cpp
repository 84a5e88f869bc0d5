// A sensor's raw readings made the meter's own: the time line under the ways phones and
// browsers deliver events, the units and axes, and the readings set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/measure/MotionNormaliser.hpp"
#include "app/measure/Recording.hpp"

namespace {

using cpr::MotionIntervalUnit;
using cpr::MotionNormaliser;
using cpr::MotionUnit;
using cpr::NormalisedMotion;
using cpr::RawMotion;

constexpr double g = cpr::kStandardGravityMs2;
constexpr double kPeriod = 1000.0 / 60.0;  // ms: a phone's 60 events a second
constexpr double kArrivalDelay = 0.3;      // ms from the sensor to the page
constexpr std::size_t kSettled = 20;       // events after the run's first group

// One event as a phone took it and as the page was handed it.
struct Sent {
    RawMotion raw;
    double taken;  // ms, when the sensor took it (on the loop clock)
    int delivery;  // the frame it was handed over in
};

// How a stream is delivered.
struct Delivery {
    const char* name;
    double interval;         // ms reported; 0 none; < 0 the true gap
    int groupMin, groupMax;  // events handled together
    int stalls;              // 1-s stalls whose events are dropped, one every 10 s
    bool absurd;             // one event says an hour passed
    bool stamps;             // the events carry time stamps
    bool lateTicks = false;  // a busy page hands over what came due every 16 to tickMax ms
    double tickMax = 400;    // ms
    // ms between the stamps of events handed over together: a browser stamps each event as
    // it dispatches it, and a loaded page's listener takes a while over each
    double dispatch = 1e-3;
};

// 60 s at 60 a second with jitter: stamps on the page's clock (an epoch of its own), each group
// of events stamped and arriving together when its last event is taken.
std::vector<Sent> stream(const Delivery& d) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::uniform_int_distribution<int> groupSize(d.groupMin, d.groupMax);
    std::vector<double> taken;
    for (int i = 0; i < 3600; ++i) {
        const double t = 1000.0 + i * kPeriod + (i ? jitter(rng) : 0.0);
        const bool stalled = d.stalls > 0 && t > 5000 && std::fmod(t - 5000, 10000) < 1000 &&
                             (t - 5000) / 10000 < d.stalls;
        if (!stalled) taken.push_back(t);
    }
    std::vector<Sent> out;
    std::uniform_real_distribution<double> tickGap(16.0, d.tickMax);
    double tick = taken.front();
    std::size_t i = 0;
    int delivery = 0;
    double dispatchedLast = -1e9;
    while (i < taken.size()) {
        std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(groupSize(rng)), taken.size() - i);
        double handed = taken[i + n - 1];
        if (d.lateTicks) {
            while (tick < taken[i])
                tick += tickGap(rng);
            // (The page comes to a tick only when it has dispatched the events before.)
            tick = std::max(tick, dispatchedLast);
            // (A stall hands over what came before it: the events it drops leave a gap.)
            const auto stallAfter = [&](std::size_t k) {
                return k + 1 < taken.size() && taken[k + 1] - taken[k] > 500;
            };
            for (n = 1; i + n < taken.size() && taken[i + n] <= tick && !stallAfter(i + n - 1);
                 ++n) {
            }
            // (The sensor goes on: the last events are not handed over long after.)
            handed = stallAfter(i + n - 1)  ? std::min(tick, taken[i + n - 1] + 1)
                     : i + n < taken.size() ? tick
                                            : std::min(tick, taken.back() + 1);
        }
        for (std::size_t k = 0; k < n; ++k, ++i) {
            RawMotion r;
            r.x = 0.1 * g;
            r.z = g;
            r.unit = MotionUnit::MetresPerSecondSquared;
            const double gap = i ? taken[i] - taken[i - 1] : kPeriod;
            r.interval = d.interval < 0 ? gap : d.interval;
            if (d.absurd && i == 1800) r.interval = 3600.0 * 1000.0;
            r.intervalUnit = MotionIntervalUnit::Judged;
            r.hasStamp = d.stamps;
            // (The page dispatches one event after the other.)
            const double dispatched = std::max(handed, dispatchedLast + d.dispatch);
            dispatchedLast = dispatched;
            r.stamp = dispatched - 900.0;  // the page's own epoch
            r.arrival = dispatched + kArrivalDelay;
            out.push_back({r, taken[i], delivery});
        }
        ++delivery;
    }
    return out;
}

// Each event with those handed over in the same frame that follow it.
std::vector<NormalisedMotion> normalised(MotionNormaliser& n, const std::vector<Sent>& sent) {
    std::vector<RawMotion> raw;
    for (const Sent& e : sent)
        raw.push_back(e.raw);
    std::vector<NormalisedMotion> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::size_t end = i + 1;
        while (end < raw.size() && sent[end].delivery == sent[i].delivery)
            ++end;
        out.push_back(n.add(raw[i], std::span<const RawMotion>(raw.data() + i + 1, end - i - 1)));
    }
    return out;
}

// The time line follows the sensor within `within` ms, never ahead of the arrival, and a
// minute of events is a minute; every gap the stalls left is seen.
TEST(MotionNormaliser, TheTimeLineFollowsTheSensorHoweverTheEventsAreDelivered) {
    struct Case {
        Delivery d;
        double within;  // ms from the time the sensor took each reading
    };
    const Case cases[] = {
        {{"one by one, true intervals", -1, 1, 1, 0, false, true}, 1e-9},
        {{"one by one, no interval", 0, 1, 1, 0, false, true}, 6.5},
        {{"pairs, no interval", 0, 2, 2, 0, false, true}, 6.5},
        {{"batches of 5 to 10, no interval", 0, 5, 10, 0, false, true}, 8},
        {{"batches of 5 to 10, true intervals", -1, 5, 10, 0, false, true}, 8},
        {{"batches of 5 to 10, no stamps, true intervals", -1, 5, 10, 0, false, false}, 8},
        {{"handed over late, true intervals", -1, 1, 1, 0, false, true, true}, 1e-9},
        {{"handed over late, no interval", 0, 1, 1, 0, false, true, true}, 30},
        // Until the stamps have judged the interval (kSpacingBaseline events), it runs slow.
        {{"Chromium's interval (16 ms, every 16.67)", 16, 1, 1, 0, false, true}, 210},
        {{"five 1-s stalls, events dropped, Chromium's interval", 16, 1, 1, 5, false, true}, 210},
        {{"five 1-s stalls, events dropped, true intervals", -1, 1, 1, 5, false, true}, 1e-9},
        {{"five 1-s stalls, events dropped, no interval", 0, 1, 1, 5, false, true}, 6.5},
        {{"one absurd interval", -1, 1, 1, 0, true, true}, 1e-9},
        // A loaded page: late by up to a second, each event stamped as it is dispatched.
        {{"late bursts, true intervals, stamped at dispatch", -1, 1, 1, 0, false, true, true, 1000,
          0.6},
         1e-9},
        {{"late bursts, true intervals, stamped slowly", -1, 1, 1, 0, false, true, true, 1000, 3},
         1e-9},
        // (The last of a frame is stamped up to its dispatching after it was taken.)
        {{"late bursts, no interval, stamped at dispatch", 0, 1, 1, 0, false, true, true, 1000,
          0.6},
         32},
        {{"batches of 5 to 10, no interval, stamped at dispatch", 0, 5, 10, 0, false, true, false,
          400, 0.6},
         8},
        {{"late bursts, Chromium's interval, stamped at dispatch", 16, 1, 1, 0, false, true, true,
          1000, 0.6},
         210},
        {{"five 1-s stalls and late bursts, true intervals", -1, 1, 1, 5, false, true, true, 300,
          0.6},
         1e-9},
        // Far too short (a wrong unit): the time line falls behind, but no further than this.
        {{"an interval of 1 ms at 60 a second", 1, 1, 1, 0, false, true},
         MotionNormaliser::kMaxBehind + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.name);
        MotionNormaliser n;
        const std::vector<Sent> sent = stream(c.d);
        const std::vector<NormalisedMotion> got = normalised(n, sent);
        double worst = 0, before = -1;
        int gaps = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].kind, NormalisedMotion::Kind::Reading);
            EXPECT_LE(got[i].time, sent[i].raw.arrival + 0.01) << "event " << i;
            EXPECT_GE(got[i].time, before) << "event " << i;
            // The run's first group has no spacing before it to spread back over; and each
            // arrival came kArrivalDelay after the group's last event was taken.
            if (i >= kSettled)
                worst = std::max(worst, std::abs(got[i].time - kArrivalDelay - sent[i].taken));
            if (i > 0 && got[i].dt > 0.9) ++gaps;
            before = got[i].time;
            EXPECT_NEAR(got[i].z, -1.0, 1e-12);
        }
        EXPECT_LE(worst, c.within);
        EXPECT_EQ(gaps, c.d.stalls);
        EXPECT_NEAR(got.back().time - got[kSettled].time, sent.back().taken - sent[kSettled].taken,
                    c.within);
    }
}

// Readings at the chain's rate with their own intervals pass bit for bit: the interval the
// sensor reported is the reading's dt.
TEST(MotionNormaliser, ReadingsOnTimePassWithTheirOwnIntervals) {
    MotionNormaliser n;
    for (int i = 0; i < 500; ++i) {
        RawMotion r;
        r.z = -1;
        r.interval = 0.01;
        r.arrival = 20 + 10.0 * i;
        const NormalisedMotion m = n.add(r);
        EXPECT_EQ(m.dt, 0.01) << i;
        EXPECT_DOUBLE_EQ(m.time, r.arrival) << i;
    }
}

TEST(MotionNormaliser, EveryBrowserGivesTheMeterTheSameReadings) {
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
        MotionNormaliser n;
        NormalisedMotion last;
        for (int i = 0; i < 40; ++i) {
            RawMotion r{c.sign * 0.1 * g,
                        0,
                        c.sign * g,
                        MotionUnit::MetresPerSecondSquared,
                        true,
                        c.interval,
                        MotionIntervalUnit::Judged,
                        1000.0 + 16.0 * i,
                        true,
                        5000.0 + 16.0 * i};
            last = n.add(r);
        }
        EXPECT_EQ(last.kind, NormalisedMotion::Kind::Reading) << c.name;
        EXPECT_NEAR(last.z, -1.0, 1e-12) << c.name;
        EXPECT_NEAR(last.x, -0.1, 1e-12) << c.name;
        EXPECT_NEAR(last.dt, 0.016, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(last.time, 5000.0 + 16.0 * 39) << c.name;
        EXPECT_EQ(n.turnedRound(), c.turned) << c.name;
        EXPECT_EQ(n.intervalInMilliseconds(), c.interval >= 1) << c.name;
    }
}

RawMotion atRest(double sign, double at) {
    return {0.1 * sign, 0,     sign, MotionUnit::G, true, 0.016, MotionIntervalUnit::Seconds,
            0,          false, at};
}

TEST(MotionNormaliser, TheDirectionOnceClearIsKeptWhileThePhoneTurns) {
    MotionNormaliser n;
    int i = 0;
    for (; i < MotionNormaliser::kJudgedAfter; ++i)
        n.add(atRest(+1, 16.0 * i));
    // Held upside down for a while: still the same sensor, so the same direction.
    NormalisedMotion last;
    for (; i < MotionNormaliser::kJudgedAfter + 200; ++i)
        last = n.add(atRest(-1, 16.0 * i));
    EXPECT_TRUE(n.turnedRound());
    EXPECT_NEAR(last.z, 1.0, 1e-12);
}

// The live events and a file are judged by the same rule: the same readings, the same answer.
TEST(MotionNormaliser, TheDirectionIsJudgedAsAFileOfTheSameReadingsIs) {
    struct Case {
        const char* name;
        std::vector<double> z;
    };
    const Case cases[] = {
        {"screen up, the meter's way", {-1.0, -0.8, -1.2, -0.9}},
        {"screen up, turned round", {1.0, 0.8, 1.2, 0.9}},
        {"mostly turned round", {1.0, 0.8, -0.2, 0.9, 1.1}},
        {"half and half", {1.0, -1.0, 1.0, -1.0}},
        {"mostly the meter's way", {-1.0, -0.8, 0.2, -0.9, -1.1}},
        {"the meter's way, with one jolt the other way", {-0.9, -0.9, -0.9, -0.9, 4.0}},
    };
    for (const Case& c : cases) {
        std::string csv = "t,x,y,z\n";
        MotionNormaliser live;
        for (std::size_t i = 0; i < c.z.size(); ++i) {
            // x carries most of gravity, so that the cases whose z averages out still hold it.
            csv += std::to_string(0.01 * static_cast<double>(i)) + ",0.9,0," +
                   std::to_string(c.z[i]) + "\n";
            live.add({0.9, 0, c.z[i], MotionUnit::G, true, 0.01, MotionIntervalUnit::Seconds, 0,
                      false, 10.0 * static_cast<double>(i)});
        }
        const cpr::RecordingResult file = cpr::parseRecording(csv, "case.csv");
        ASSERT_TRUE(file.recording) << file.error;
        EXPECT_EQ(live.turnedRound(), file.recording->turnedRound) << c.name;
    }
}

// Phones send a few events without readings when the sensor starts, and now and then on the
// way: each is skipped and counted, and the reading after them comes after the whole gap. Only
// a long run of them says the readings carry no gravity, and the first reading clears it.
TEST(MotionNormaliser, EventsWithoutValuesAreSkippedAndCounted) {
    struct Case {
        const char* name;
        int at;     // event where they begin
        int count;  // events without values
        bool noGravity;
    };
    const Case cases[] = {
        {"6 at the start", 0, 6, false},
        {"40 at the start", 0, 40, false},
        {"6 mid-run", 300, 6, false},
        {"40 mid-run", 300, 40, false},
        {"a long run of them", 300, MotionNormaliser::kEmptyForNoGravity, true},
    };
    for (const Case& c : cases) {
        MotionNormaliser n;
        NormalisedMotion after;
        bool judged = false;
        for (int i = 0; i < 600; ++i) {
            RawMotion r = atRest(-1, 1000.0 + 16.0 * i);
            if (i >= c.at && i < c.at + c.count) {
                r.hasValues = i % 2 == 0;  // null, or all three exactly 0
                r.x = r.y = r.z = 0;
                EXPECT_EQ(n.add(r).kind, NormalisedMotion::Kind::Empty) << c.name;
                judged = judged || n.noGravity();
                continue;
            }
            const NormalisedMotion m = n.add(r);
            EXPECT_EQ(m.kind, NormalisedMotion::Kind::Reading) << c.name;
            if (i == c.at + c.count) after = m;
            EXPECT_FALSE(n.noGravity()) << c.name << " at " << i;
        }
        EXPECT_EQ(n.emptyCount(), static_cast<std::uint64_t>(c.count)) << c.name;
        EXPECT_EQ(judged, c.noGravity) << c.name;
        if (c.at > 0) {
            EXPECT_NEAR(after.dt, 0.016 * (c.count + 1), 1e-9) << c.name;
        }
    }
}

TEST(MotionNormaliser, ReadingsNoSensorGivesAreSetAsideAndCounted) {
    MotionNormaliser n;
    for (int i = 0; i < 10; ++i)
        n.add(atRest(-1, 16.0 * i));
    RawMotion wild = atRest(-1, 160);
    wild.z = 150;
    EXPECT_EQ(n.add(wild).kind, NormalisedMotion::Kind::Implausible);
    wild.z = std::nan("");
    wild.arrival = 176;
    EXPECT_EQ(n.add(wild).kind, NormalisedMotion::Kind::Implausible);
    const NormalisedMotion next = n.add(atRest(-1, 16.0 * 12));
    EXPECT_EQ(next.kind, NormalisedMotion::Kind::Reading);
    EXPECT_NEAR(next.dt, 0.048, 1e-12);
    EXPECT_EQ(n.implausibleCount(), 2u);
}

// A browser that puts the motion without gravity where gravity belongs: its values move about
// 0 g. Their mean tells it, after a window of readings; then no more readings, until gravity
// is back in the window.
TEST(MotionNormaliser, ValuesThatAreOnlyTheMotionAreTakenForNoGravityByTheirMean) {
    MotionNormaliser n;
    int readings = 0, i = 0;
    for (; i < 3 * MotionNormaliser::kGravityWindow; ++i) {
        const double swing = 0.4 * std::sin(i * 0.7);
        RawMotion r = atRest(-1, 16.0 * i);
        r.x = 0.05;
        r.y = -swing;
        r.z = swing;
        if (n.add(r).kind == NormalisedMotion::Kind::Reading) ++readings;
    }
    EXPECT_TRUE(n.noGravity());
    EXPECT_EQ(readings, MotionNormaliser::kGravityWindow - 1);
    for (int k = 0; k < MotionNormaliser::kGravityWindow; ++k, ++i)
        n.add(atRest(-1, 16.0 * i));
    EXPECT_FALSE(n.noGravity());
}

// A brisk push accelerates the phone downward at nearly 1 g, so the reading's magnitude dips
// near 0 g for a moment: each of those readings is still the sensor's, and the meter needs
// every one (losing them made deep and fast compressions measure shallow).
TEST(MotionNormaliser, ABriskCompressionNearZeroGKeepsEveryReading) {
    MotionNormaliser n;
    double least = 1;
    for (int i = 0; i < 600; ++i) {
        const double t = i / 60.0;
        const double z = 1.0 - 0.95 * std::sin(2 * std::acos(-1.0) * t / 0.45);
        least = std::min(least, z);
        const NormalisedMotion m =
            n.add({0.02 * g, 0.01 * g, z * g, MotionUnit::MetresPerSecondSquared, true,
                   1000.0 / 60.0, MotionIntervalUnit::Judged, 0, false, t * 1000.0});
        ASSERT_EQ(m.kind, NormalisedMotion::Kind::Reading) << "event " << i << " at " << z;
        EXPECT_NEAR(m.z, -z, 1e-12);
    }
    EXPECT_LT(least, 0.1);
    EXPECT_FALSE(n.noGravity());
}

}  // namespace
