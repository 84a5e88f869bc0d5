// The device path at the phone's own event rate: a recording delivered through the platform's
// accelerometer as motion events at 60 a second with jitter, 100 and 120 a second, through a
// whole run to the result figures.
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
