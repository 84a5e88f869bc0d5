/*
 * Checks that the meter reaches the same result whether it gets a recording's rows directly or as
 * phone motion events at another rate and with uneven timing. Events go into the Resampler, which
 * calls back with evenly spaced readings; these pass through the signal chain, and the
 * displacements it returns go to the analyser, which sums them up for the verdicts. The last test
 * works out single readings by hand, including what happens after a long gap.
 */
#include "app/measure/Resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "app/measure/Analyser.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/Recording.hpp"

using cpr::RecordedReading;
using cpr::ResampledReading;
using cpr::Resampler;

namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed parse
// gives an empty list, and the caller's check on the number of rows stops the test before front()
// is called on it.
std::vector<RecordedReading> recording(const std::string& name) {
    const auto path = std::filesystem::path(CPR_SOURCE_DIR) / "tests/measure/data" / name;
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = cpr::parseRecording(text, name);
    EXPECT_TRUE(parsed.recording) << parsed.error;
    return parsed.recording ? parsed.recording->readings : std::vector<RecordedReading>{};
}

// The chain and the analyser over readings, as cpr-meter runs them.
struct Meter {
    cpr::SignalChain chain;
    cpr::Analyser analyser;
    // The chain has to be started before its first step.
    Meter() {
        chain.start();
        analyser.reset();
    }
    // A reading the chain drops gives no displacement and never reaches the analyser, which takes
    // its time in milliseconds.
    void reading(double t, double x, double y, double z, double dt) {
        if (auto d = chain.step(x, y, z, dt)) analyser.add(*d, t * 1000.0);
    }
    cpr::DetailResult detail() const { return analyser.summarise(); }
    cpr::ResultVerdict verdict() const {
        return cpr::judge(cpr::resultFigures(cpr::makeResultSceneParams(detail())));
    }
};

Meter direct(const std::vector<RecordedReading>& rows) {
    Meter m;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row has no row before it, so it gets the usual 0.01 s.
        const double dt = i == 0 ? 0.01 : rows[i].t - rows[i - 1].t;
        m.reading(rows[i].t, rows[i].x, rows[i].y, rows[i].z, dt);
    }
    return m;
}

// The recording as a phone's motion events at `rate` a second, each event's time shifted by
// up to `jitter` s: the motion between two rows taken as a straight line.
Meter throughEvents(const std::vector<RecordedReading>& rows, double rate, double jitter,
                    std::uint32_t seed) {
    Meter m;
    Resampler resampler([&m](const ResampledReading& r) { m.reading(r.t, r.x, r.y, r.z, r.dt); });
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-jitter, jitter);
    std::size_t row = 0;
    for (double nominal = rows.front().t; nominal <= rows.back().t; nominal += 1.0 / rate) {
        // The shift could move the first or last event outside the recording, where there are no
        // rows to interpolate between.
        const double t = std::clamp(nominal + shift(rng), rows.front().t, rows.back().t);
        // Stops with t between row and row + 1. The bound of row + 2 keeps row + 1 valid at the
        // end, so at least two rows are needed.
        while (row + 2 < rows.size() && rows[row + 1].t <= t)
            ++row;
        const RecordedReading& a = rows[row];
        const RecordedReading& b = rows[row + 1];
        const double f = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
        resampler.event(t, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
    }
    return m;
}

}  // namespace

TEST(Resampler, FiguresDoNotDependOnTheEventRate) {
    struct Case {
        double rate;    // events a second
        double jitter;  // s
    };
    for (const char* name : {"native.csv", "pause.csv", "phyphox.csv"}) {
        const auto rows = recording(name);
        ASSERT_GT(rows.size(), 1000u);
        const Meter want = direct(rows);
        const cpr::DetailResult w = want.detail();
        ASSERT_GT(w.totalPulse, 15) << name;
        // Twice the jitter is less than the time between events in each case, for example 8 ms
        // against 16.7 ms at 60 a second, so the events stay in order.
        for (const Case& c : {Case{60, 0.004}, Case{100, 0}, Case{100, 0.002}, Case{120, 0.002}}) {
            const Meter got = throughEvents(rows, c.rate, c.jitter, 7);
            const cpr::DetailResult g = got.detail();
            const auto v = got.verdict(), u = want.verdict();
            const std::string at = std::string(name) + " at " + std::to_string(c.rate);
            // The verdicts must agree exactly, while the counts below may differ by one, as a
            // compression near a limit can fall either way.
            EXPECT_EQ(v.rate, u.rate) << at;
            EXPECT_EQ(v.pause, u.pause) << at;
            EXPECT_EQ(v.recoil, u.recoil) << at;
            EXPECT_EQ(v.depth, u.depth) << at;
            EXPECT_EQ(v.overall, u.overall) << at;
            EXPECT_NEAR(g.totalPulse, w.totalPulse, 1) << at;
            EXPECT_NEAR(g.correctDepthCount, w.correctDepthCount, 1) << at;
            EXPECT_NEAR(g.correctRecoilCount, w.correctRecoilCount, 1) << at;
            EXPECT_NEAR(g.averageDepth, w.averageDepth, 0.1) << at;
            EXPECT_NEAR(g.fractionTime, w.fractionTime, 100) << at;
        }
    }
}

TEST(Resampler, ReadingsFallOnThePeriodAndInterpolateBetweenEvents) {
    std::vector<ResampledReading> out;
    Resampler r([&out](const ResampledReading& reading) { out.push_back(reading); });
    r.event(1.000, 0, 0, -1);
    r.event(1.016, 0, 0, -0.84);  // readings at 1.01
    r.event(1.016, 0, 0, 5);      // not later: ignored
    r.event(1.031, 0, 0, -0.99);  // readings at 1.02 and 1.03
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].t, 1.0);
    EXPECT_EQ(out[0].z, -1);
    EXPECT_NEAR(out[1].t, 1.01, 1e-12);
    // 1.01 lies 10/16 of the way from 1.000 to 1.016, which gives -0.9.
    EXPECT_NEAR(out[1].z, -1 + 0.16 * 10 / 16.0, 1e-12);
    // 1.02 lies 4 ms into the 15 ms from 1.016 to 1.031, which gives -0.88. Had the ignored event
    // with z = 5 counted, this would be far off.
    EXPECT_NEAR(out[2].z, -0.84 - 0.15 * 4 / 15.0, 1e-12);
    EXPECT_NEAR(out[3].z, -0.84 - 0.15 * 14 / 15.0, 1e-12);
    for (const auto& reading : out)
        EXPECT_DOUBLE_EQ(reading.dt, 0.01);

    // A gap longer than the chain's guard is not bridged: the event after it carries the gap,
    // and the readings start again from it.
    out.clear();
    r.event(1.2, 0, 0, -1);
    ASSERT_EQ(out.size(), 1u);
    // The gap runs from the last event at 1.031, not from the last reading at 1.03, which would
    // give 0.17.
    EXPECT_NEAR(out[0].dt, 0.169, 1e-12);
    EXPECT_EQ(out[0].t, 1.2);
    r.event(1.215, 0, 0, -1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[1].t, 1.21, 1e-12);
}
