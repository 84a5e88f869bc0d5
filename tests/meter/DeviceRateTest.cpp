// The device path at the phone's own event rate: a recording delivered through the platform's
// accelerometer as motion events at 60 a second with jitter, 100 and 120 a second, through a
// whole run to the result figures; and the ways real phones and pages deliver them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MeasureSupport.hpp"
#include "app/measure/Analyser.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/Recording.hpp"
#include "app/meter/CPRDataHandler.hpp"
#include "app/meter/CPRDetect.hpp"
#include "platform/core/Files.hpp"
#include "platform/system/MotionStatus.hpp"

using measure_test::AppFixture;
using measure_test::device;

namespace {

std::vector<cpr::RecordedReading> recording(const std::string& name) {
    const auto path = std::filesystem::path(CPR_SOURCE_DIR) / "tests/measure/data" / name;
    auto parsed = cpr::parseRecording(plat::Files::readWhole(path).value_or(""), name);
    EXPECT_TRUE(parsed.recording) << parsed.error;
    return parsed.recording ? parsed.recording->readings : std::vector<cpr::RecordedReading>{};
}

// The chain and the analyser over the recording's rows at their own times, as cpr-meter
// analyses a file.
cpr::DetailResult analysed(const std::vector<cpr::RecordedReading>& rows) {
    cpr::SignalChain chain;
    cpr::Analyser analyser;
    chain.start();
    analyser.reset();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double dt = i == 0 ? 0.01 : rows[i].t - rows[i - 1].t;
        if (auto d = chain.step(rows[i].x, rows[i].y, rows[i].z, dt))
            analyser.add(*d, rows[i].t * 1000.0);
    }
    return analyser.summarise();
}

struct Events {
    double rate;    // a second; 0: the recording's own rows
    double jitter;  // s either side of the nominal time
};

// The recording as a phone's motion events, each with its interval since the one before and
// queued for the loop time it happens at: the motion between two rows taken as a straight line.
std::vector<plat::AccelReading> events(const std::vector<cpr::RecordedReading>& rows,
                                       const Events& e, double from) {
    std::vector<plat::AccelReading> out;
    auto push = [&](double t, double x, double y, double z) {
        const double interval = out.empty() ? 0.01 : t - (out.back().time - from) / 1000.0;
        out.push_back({x, y, z, interval, from + t * 1000.0});
    };
    if (e.rate == 0) {
        for (const auto& r : rows)
            push(r.t, r.x, r.y, r.z);
        // The intervals exactly as the rows give them.
        for (std::size_t i = 1; i < rows.size(); ++i)
            out[i].interval = rows[i].t - rows[i - 1].t;
        return out;
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> shift(-e.jitter, e.jitter);
    std::size_t row = 0;
    double last = -1;
    for (double nominal = rows.front().t; nominal <= rows.back().t; nominal += 1.0 / e.rate) {
        const double t = std::clamp(nominal + shift(rng), rows.front().t, rows.back().t);
        if (t <= last) continue;
        last = t;
        while (row + 2 < rows.size() && rows[row + 1].t <= t)
            ++row;
        const auto& a = rows[row];
        const auto& b = rows[row + 1];
        const double f = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
        push(t, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
    }
    return out;
}

struct DeviceRun {
    cpr::DetailResult detail;
    std::vector<double> displacements;
};

// A whole run on a device: start, the events through the accelerometer, stop, the result.
DeviceRun deviceRun(const std::vector<cpr::RecordedReading>& rows, const Events& e) {
    AppFixture f(device("device"));
    auto& handler = f.get<cpr::CPRDataHandler>();
    DeviceRun run;
    handler.startCPR([&run](double d, std::optional<double>) { run.displacements.push_back(d); });
    const double from = f.p->now() + 20;
    for (const auto& reading : events(rows, e, from))
        f.p->accelerometer().feed(reading);
    f.p->advance((rows.back().t - rows.front().t) * 1000.0 + 100);
    handler.stopCPR();
    EXPECT_EQ(f.get<cpr::CPRDetect>().droppedReadings(), 0u);
    run.detail = handler.getDetailResult();
    return run;
}

cpr::ResultVerdict verdict(const cpr::DetailResult& detail) {
    return cpr::judge(cpr::resultFigures(cpr::makeResultSceneParams(detail)));
}

}  // namespace

TEST(DeviceRate, ReadingsAtTheChainsRatePassThroughUnchanged) {
    const auto rows = recording("native.csv");
    const DeviceRun run = deviceRun(rows, {0, 0});
    std::vector<double> want;
    cpr::SignalChain chain;
    chain.start();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double dt = i == 0 ? 0.01 : rows[i].t - rows[i - 1].t;
        if (auto d = chain.step(rows[i].x, rows[i].y, rows[i].z, dt)) want.push_back(*d);
    }
    EXPECT_EQ(run.displacements, want);  // exactly: no reading moved, none interpolated
}

TEST(DeviceRate, FiguresAndVerdictsDoNotDependOnThePhonesEventRate) {
    for (const char* name : {"native.csv", "pause.csv"}) {
        const auto rows = recording(name);
        ASSERT_GT(rows.size(), 1000u);
        const cpr::DetailResult want = analysed(rows);
        ASSERT_GT(want.totalPulse, 15) << name;
        const cpr::ResultVerdict u = verdict(want);
        for (const Events& e : {Events{0, 0}, Events{60, 0.004}, Events{100, 0}, Events{100, 0.002},
                                Events{120, 0.002}}) {
            const std::string at = std::string(name) + " at " + std::to_string(e.rate);
            const cpr::DetailResult got = deviceRun(rows, e).detail;
            const cpr::ResultVerdict v = verdict(got);
            EXPECT_EQ(v.rate, u.rate) << at;
            EXPECT_EQ(v.pause, u.pause) << at;
            EXPECT_EQ(v.recoil, u.recoil) << at;
            EXPECT_EQ(v.depth, u.depth) << at;
            EXPECT_EQ(v.overall, u.overall) << at;
            EXPECT_NEAR(got.totalPulse, want.totalPulse, 1) << at;
            EXPECT_NEAR(got.correctDepthCount, want.correctDepthCount, 1) << at;
            EXPECT_NEAR(got.correctRecoilCount, want.correctRecoilCount, 1) << at;
            EXPECT_NEAR(got.tooDeepCount, want.tooDeepCount, 1) << at;
            EXPECT_NEAR(got.tooNarrowCount, want.tooNarrowCount, 1) << at;
            EXPECT_NEAR(got.averageDepth, want.averageDepth, 0.1) << at;
            EXPECT_NEAR(got.totalPlayTime, want.totalPlayTime, 100) << at;
            EXPECT_NEAR(got.fractionTime, want.fractionTime, 200) << at;
        }
    }
}

// A page too busy to take the events as they come gets them late, in a burst after each
// stall. The compressions are timed as the sensor took them, so neither the live rate check
// nor the figures see the stalls.
TEST(DeviceRate, EventsDeliveredLateInBurstsAreTimedAsTheSensorTookThem) {
    const auto rows = recording("run-good.csv");
    ASSERT_GT(rows.size(), 3000u);
    const std::vector<cpr::RecordedReading> part(rows.begin(), rows.begin() + 3000);
    auto measure = [&](double stallMs) {
        AppFixture f(device("device"));
        auto& handler = f.get<cpr::CPRDataHandler>();
        handler.startCPR(nullptr);
        std::vector<plat::AccelReading> late = events(part, {60, 0.004}, f.p->now() + 20);
        // Every 2.1 s, nothing arrives for stallMs; then all that came meanwhile at once. (The
        // run begins and ends with the page on time: a run's first events have no spacing
        // before them to be spread over, and a sensor goes on after a stall.)
        for (plat::AccelReading& r : late) {
            const double phase = std::fmod(r.time, 2100.0);
            if (phase >= 2100.0 - stallMs) r.time += 2100.0 - phase;
        }
        for (const auto& reading : late)
            f.p->accelerometer().feed(reading);
        int wrongRate = 0;
        for (double t = 0; t < 32000; t += 50) {
            f.p->advance(50);
            if (handler.latestRate().verdict != cpr::RateVerdict::InRange) ++wrongRate;
        }
        handler.stopCPR();
        return std::pair{handler.summarise(), wrongRate};
    };
    const auto [onTime, onTimeWrong] = measure(0);
    const auto [late, lateWrong] = measure(1200);
    EXPECT_GT(onTime.totalPulse, 50);
    EXPECT_EQ(onTimeWrong, 0);
    EXPECT_EQ(lateWrong, 0);
    EXPECT_EQ(late.totalPulse, onTime.totalPulse);
    EXPECT_NEAR(late.totalPlayTime, onTime.totalPlayTime, 20);
    EXPECT_NEAR(late.averagePulseRate, onTime.averagePulseRate, 1);
    EXPECT_DOUBLE_EQ(late.fractionTime, 0);
}

namespace {

// The motion as the phone's sensor took it, and how the page was handed its events.
struct Fault {
    const char* name;
    int groupMin = 1, groupMax = 1;    // events handled together
    bool noInterval = false;           // `interval` 0, as some browsers give it
    bool chromiumInterval = false;     // 16 ms whatever the spacing
    int emptyAt = -1, emptyCount = 0;  // events without values from event emptyAt on
    int stalls = 0;                    // 1-s stalls whose events the browser drops
    double longStall = 0;              // s: one more stall, at kPauseAt
    bool absurd = false;               // one event says an hour passed
    double pause = 0;                  // s the trainee stops, at kPauseAt
    // A loaded page hands over what came due at ticks up to this far apart (ms; 0: each group
    // when its last event is due), each event stamped as it is dispatched, this long after the
    // one before (ms).
    double lateUpTo = 0;
    double dispatch = 0.001;
};

// Where run-good.csv's compression has come back up, and the next not begun: where a trainee
// stops (a stop in mid-push would pair the push with the return after the pause).
constexpr double kPauseAt = 29.78;  // s

// The recording with the trainee's pause in it: the phone lying still.
std::vector<cpr::RecordedReading> withPause(std::vector<cpr::RecordedReading> rows, double s) {
    if (s <= 0) return rows;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-0.003, 0.003);
    std::vector<cpr::RecordedReading> out;
    const double at = kPauseAt, step = rows[1].t - rows[0].t;
    for (const auto& r : rows) {
        if (r.t < at) {
            out.push_back(r);
            continue;
        }
        if (out.back().t < at + s - step / 2) {
            for (double t = out.back().t + step; t < at + s - step / 2; t += step)
                out.push_back({t, 0.012 + noise(rng), -0.014 + noise(rng), -1.0 + noise(rng)});
        }
        out.push_back({r.t + s, r.x, r.y, r.z});
    }
    return out;
}

struct FaultyStream {
    std::vector<plat::AccelReading> events;
    std::vector<cpr::RecordedReading> motion;  // the rows the page had readings for
};

// 60 events a second with jitter, each interpolated between the rows at its time, delivered as
// `f` says; `motion` keeps the rows whose time the page got readings for (a gap where it got
// none), as cpr-meter would be given the same motion.
FaultyStream faulty(const std::vector<cpr::RecordedReading>& rows, const Fault& f, double from) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> jitter(-0.004, 0.004);
    std::uniform_int_distribution<int> group(f.groupMin, f.groupMax);
    struct Taken {
        double t;
        double x, y, z;
        bool values;
    };
    std::vector<Taken> taken;
    std::vector<std::pair<double, double>> gaps;  // s, where the page got no reading
    std::size_t row = 0;
    double lastSent = -1, gapFrom = -1;
    int index = 0;
    for (double nominal = rows.front().t; nominal <= rows.back().t; nominal += 1.0 / 60) {
        const double t =
            std::clamp(nominal + (index ? jitter(rng) : 0.0), rows.front().t, rows.back().t);
        if (t <= lastSent) continue;
        const int k = index++;
        const bool stalled =
            (f.stalls > 0 && t > 5 && std::fmod(t - 5, 10) < 1 && (t - 5) / 10 < f.stalls) ||
            (f.longStall > 0 && t > kPauseAt && t < kPauseAt + f.longStall);
        const bool empty = k >= f.emptyAt && k < f.emptyAt + f.emptyCount;
        if (stalled || empty) {
            if (gapFrom < 0) gapFrom = lastSent;
            if (stalled) {
                lastSent = t;
                continue;
            }
        } else if (gapFrom >= 0) {
            gaps.emplace_back(gapFrom, t);
            gapFrom = -1;
        }
        lastSent = t;
        while (row + 2 < rows.size() && rows[row + 1].t <= t)
            ++row;
        const auto& a = rows[row];
        const auto& b = rows[row + 1];
        const double w = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
        taken.push_back(
            {t, a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, !empty});
    }
    FaultyStream out;
    std::uniform_real_distribution<double> tickGap(0.016, std::max(0.016, f.lateUpTo / 1000.0));
    double tick = taken.front().t, dispatched = -1e9;
    for (std::size_t i = 0; i < taken.size();) {
        std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(group(rng)), taken.size() - i);
        double handed = from + taken[i + n - 1].t * 1000.0;
        if (f.lateUpTo > 0) {
            while (tick < taken[i].t)
                tick += tickGap(rng);
            // The page comes to a tick only when it has dispatched the events before; a stall
            // hands over what came before it; the sensor goes on after the last.
            tick = std::max(tick, (dispatched - from) / 1000.0);
            const auto stallAfter = [&](std::size_t k) {
                return k + 1 < taken.size() && taken[k + 1].t - taken[k].t > 0.5;
            };
            for (n = 1; i + n < taken.size() && taken[i + n].t <= tick && !stallAfter(i + n - 1);
                 ++n) {
            }
            const bool tail = stallAfter(i + n - 1) || i + n == taken.size();
            handed = from + 1000.0 * (tail ? std::min(tick, taken[i + n - 1].t + 0.001) : tick);
        }
        for (std::size_t k = 0; k < n; ++k, ++i) {
            plat::AccelReading r;
            r.hasValues = taken[i].values;
            if (r.hasValues) {
                r.x = taken[i].x;
                r.y = taken[i].y;
                r.z = taken[i].z;
            }
            const double gap = i ? taken[i].t - taken[i - 1].t : 1.0 / 60;
            r.interval = f.noInterval ? 0 : f.chromiumInterval ? 16 : gap * 1000.0;
            if (f.absurd && i == taken.size() / 2) r.interval = 3600.0 * 1000.0;
            r.intervalUnit = plat::IntervalUnit::Unknown;
            r.hasStamp = true;
            dispatched = std::max(handed, dispatched + f.dispatch);
            r.stamp = dispatched - 12345.0;
            // (Handed over in one go: the same frame.)
            r.time = handed + 0.2;
            out.events.push_back(r);
        }
    }
    for (const auto& r : rows) {
        const bool inGap = std::any_of(gaps.begin(), gaps.end(), [&](const auto& g) {
            return r.t > g.first && r.t < g.second;
        });
        if (!inGap) out.motion.push_back(r);
    }
    return out;
}

}  // namespace

// What real phones and pages do to the events: the run's figures and verdicts are those of the
// motion the page was given, as cpr-meter measures it, and a moment without readings neither
// stops the run nor says the sensor has no gravity.
TEST(DeviceRate, FaultyEventStreamsMeasureAsTheMotionTheyCarry) {
    const auto good = recording("run-good.csv");
    ASSERT_GT(good.size(), 6000u);
    const Fault faults[] = {
        {"one by one, on time"},
        {"pairs without an interval", 2, 2, true},
        {"batches of 5 to 10 without an interval", 5, 10, true},
        {"batches of 5 to 10 with Chromium's interval", 5, 10, false, true},
        {"6 events without values at the start", 1, 1, false, false, 0, 6},
        {"40 events without values at the start", 1, 1, false, false, 0, 40},
        {"6 events without values mid-run", 1, 1, false, false, 1800, 6},
        {"40 events without values mid-run", 1, 1, false, false, 1800, 40},
        {"five 1-s stalls, Chromium's interval", 1, 1, false, true, -1, 0, 5},
        {"a 4-s stall: a pause", 1, 1, false, true, -1, 0, 0, 4},
        {"one absurd interval", 1, 1, false, false, -1, 0, 0, 0, true},
        {"a 12-s pause", 1, 1, false, false, -1, 0, 0, 0, false, 12},
        // A loaded page, late by up to a second, stamping each event as it dispatches it.
        {.name = "late bursts, true intervals", .lateUpTo = 1000, .dispatch = 0.6},
        {.name = "late bursts, Chromium's interval",
         .chromiumInterval = true,
         .lateUpTo = 1000,
         .dispatch = 0.6},
        {.name = "late bursts without an interval",
         .noInterval = true,
         .lateUpTo = 1000,
         .dispatch = 0.6},
        {.name = "batches of 5 to 10 without an interval, stamped at dispatch",
         .groupMin = 5,
         .groupMax = 10,
         .noInterval = true,
         .dispatch = 0.6},
        {.name = "late bursts and a 4-s stall: a pause",
         .chromiumInterval = true,
         .longStall = 4,
         .lateUpTo = 300,
         .dispatch = 0.6},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const auto rows = withPause(good, f.pause);
        AppFixture app(device("device"));
        auto& handler = app.get<cpr::CPRDataHandler>();
        handler.startCPR(nullptr);
        const FaultyStream stream = faulty(rows, f, app.p->now() + 20);
        for (const auto& e : stream.events)
            app.p->accelerometer().feed(e);
        bool noGravity = false;
        for (double t = 0; t < rows.back().t * 1000.0 + 200; t += 500) {
            app.p->advance(500);
            noGravity = noGravity ||
                        app.p->get<plat::MotionStatus>().state() == plat::MotionState::NoGravity;
        }
        handler.stopCPR();
        EXPECT_FALSE(noGravity);
        // The run's count of readings set aside is in the debug log.
        const std::string counted = "CPRDetect readings set aside\twithout values\t" +
                                    std::to_string(f.emptyCount) + "\timplausible\t0";
        EXPECT_TRUE(std::any_of(app.p.lines.begin(), app.p.lines.end(), [&](const auto& line) {
            return line.find(counted) != std::string::npos;
        })) << counted;
        EXPECT_EQ(app.get<cpr::CPRDetect>().emptyReadings(),
                  static_cast<std::uint64_t>(f.emptyCount));
        const cpr::DetailResult got = handler.summarise();
        const cpr::DetailResult want = analysed(stream.motion);
        ASSERT_GT(want.totalPulse, 100);
        const cpr::ResultVerdict u = verdict(want), v = verdict(got);
        EXPECT_EQ(v.rate, u.rate);
        EXPECT_EQ(v.pause, u.pause);
        EXPECT_EQ(v.recoil, u.recoil);
        EXPECT_EQ(v.depth, u.depth);
        EXPECT_EQ(v.overall, u.overall);
        EXPECT_NEAR(got.totalPulse, want.totalPulse, 1);
        EXPECT_NEAR(got.correctDepthCount, want.correctDepthCount, 2);
        EXPECT_NEAR(got.correctRecoilCount, want.correctRecoilCount, 2);
        EXPECT_NEAR(got.averageDepth, want.averageDepth, 0.1);
        EXPECT_NEAR(got.totalPlayTime, want.totalPlayTime, 100);
        EXPECT_NEAR(got.fractionTime, want.fractionTime, 200);
        if (f.pause > 0 || f.longStall > 0) {
            EXPECT_GT(got.fractionTime, 1000 * (f.pause + f.longStall));
        }
    }
}
