/*
 * Checks how accelerometer readings become displacement values: the first reading of a run gives
 * zero, later ones are filtered and integrated, and readings after too long a gap are dropped.
 * Most tests start a run and push readings straight into the detector's step, comparing the
 * results with exact values or with a second, independent chain. The last detector tests go
 * through the real sources instead, the accelerometer on a device and the recorded samples on the
 * simulator, with the test clock advanced to make them deliver. The sampling rate has to be set
 * before a run starts, because a running detector refuses it.
 */
#include "app/meter/CPRDetect.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "MeasureSupport.hpp"
#include "app/meter/SimData.hpp"
#include "platform/core/Files.hpp"

using cpr::CPRDetect;
using measure_test::AppFixture;
using measure_test::device;

namespace {

// One callback fills the three vectors together, so an index means the same reading in each, until
// a test clears `out` alone.
struct Chain : AppFixture {
    std::vector<double> out;
    std::vector<std::optional<double>> intervals;
    std::vector<double> times;
    CPRDetect& detect;
    explicit Chain(plat::DeviceInfo info = device("device"))
        : AppFixture(std::move(info)), detect(get<CPRDetect>()) {}
    // The callback captures `this`, so a Chain must stay at its address while a run can still
    // deliver. Returns false, with this callback not installed, when a run is already going.
    bool start() {
        return detect.start([this](double d, double time, std::optional<double> interval) {
            out.push_back(d);
            times.push_back(time);
            intervals.push_back(interval);
        });
    }
    // The module's step for one reading as the sensor reported it (the device source itself,
    // through the resampler, is tested below).
    void read(double x, double y, double z, double dt) { detect.step(x, y, z, dt, p->now(), dt); }
};

}  // namespace

TEST(CPRDetect, WorkedExampleOfTwoReadingsAndADroppedOne) {
    Chain c;
    ASSERT_TRUE(c.start());
    c.read(0, 0, -1, 0.01);
    c.read(0, 0, -0.9, 0.01);
    ASSERT_EQ(c.out.size(), 2u);
    EXPECT_EQ(c.out[0], 0.0);
    EXPECT_NEAR(c.out[1], 0.00200475, 1e-12);
    EXPECT_EQ(c.intervals[1], 0.01);
    // 0.05 s exceeds the guard of four periods (0.04 s at 100 a second), so nothing is delivered
    // and the write slot stays at 2, just after the two accepted readings in slots 0 and 1.
    c.read(0, 0, -0.5, 0.05);
    EXPECT_EQ(c.out.size(), 2u);
    EXPECT_EQ(c.detect.chain().writeSlot(), 2);
}

TEST(CPRDetect, FirstReadingOfARunDeliversZeroAndARestingPhoneStaysAtZero) {
    Chain c;
    c.start();
    c.read(0.3, -0.2, -1.7, 0.01);
    EXPECT_EQ(c.out.back(), 0.0);
    c.detect.stop();
    c.out.clear();
    c.start();
    for (int i = 0; i < 50; ++i)
        c.read(0, 0, -1, 0.01);
    for (double d : c.out)
        EXPECT_EQ(d, 0.0);
}

TEST(CPRDetect, ZeroZCountsAsPositiveResultant) {
    // From a resting -1 g, a reading of magnitude 1 with z = 0 is a jump of r to +1, which
    // drives the displacement down; the same magnitude with z just below 0 changes nothing.
    Chain positive, negative;
    positive.start();
    negative.start();
    positive.read(0, 0, -1, 0.01);
    negative.read(0, 0, -1, 0.01);
    positive.read(1, 0, 0, 0.01);
    // 1e-300 is too small to alter the magnitude of 1, so the two chains differ in the sign of the
    // resultant alone.
    negative.read(1, 0, -1e-300, 0.01);
    EXPECT_GT(positive.out.back(), 0.01);
    EXPECT_NEAR(negative.out.back(), 0.0, 1e-12);
}

TEST(CPRDetect, IntervalGuardAcceptsFourPeriodsAndIntegratesOverTheAcceptedInterval) {
    Chain c, reference;
    c.start();
    reference.start();
    for (Chain* chain : {&c, &reference})
        chain->read(0, 0, -1, 0.01);
    // Its z differs from the next reading's, so any trace it left in the filters would separate
    // `c` from `reference`. Adding its time to the next interval would show too: 0.0801 s instead
    // of 0.04 s.
    c.read(0, 0, -0.8, 0.0401);  // dropped
    c.read(0, 0, -0.9, 0.04);    // accepted: integrated over its own 0.04 s
    reference.read(0, 0, -0.9, 0.04);
    ASSERT_EQ(c.out.size(), 2u);
    EXPECT_EQ(c.out, reference.out);
}

TEST(CPRDetect, RingWrapsAfterAThousandReadingsWithoutAFreshStart) {
    Chain c;
    c.start();
    for (int i = 0; i < 1000; ++i)
        c.read(0, 0, i % 40 < 20 ? -0.9 : -1.1, 0.01);
    // Slots count from 0: a thousand readings fill 0 to 999, and the next one overwrites slot 0.
    EXPECT_EQ(c.detect.chain().writeSlot(), 0);
    EXPECT_EQ(c.detect.chain().previousSlot(), 999);
    c.read(0, 0, -0.9, 0.01);
    EXPECT_EQ(c.detect.chain().previousSlot(), 0);
    EXPECT_NE(c.out.back(), 0.0);  // the filters went on; a first reading would give 0
    EXPECT_EQ(c.detect.chain().highDisplacementAt(0), c.out.back());
}

TEST(CPRDetect, StartWhileRunningKeepsTheFirstCallbackAndStopIsHarmless) {
    Chain c;
    c.detect.stop();
    ASSERT_TRUE(c.start());
    int second = 0;
    EXPECT_FALSE(c.detect.start([&](double, double, std::optional<double>) { ++second; }));
    c.read(0, 0, -1, 0.01);
    EXPECT_EQ(c.out.size(), 1u);
    EXPECT_EQ(second, 0);
}

TEST(CPRDetect, SetFreqAcceptsTenToHundredOnlyWhileIdle) {
    Chain c;
    struct Case {
        double rate;
        std::optional<double> answer;
    };
    // The order matters: 50 comes last, so it is the rate in force when the run starts and the one
    // that must survive the refused 60.
    for (const Case& k :
         {Case{9, {}}, Case{101, {}}, Case{10, 10.0}, Case{100, 100.0}, Case{50, 50.0}}) {
        EXPECT_EQ(c.detect.setFreq(k.rate), k.answer) << k.rate;
    }
    c.start();
    EXPECT_EQ(c.detect.setFreq(60), std::nullopt);
    EXPECT_EQ(c.detect.freq(), 50);
    // At 50 a second the guard is 0.08 s.
    c.read(0, 0, -1, 0.02);
    c.read(0, 0, -1, 0.08);
    // Four periods at 50 a second are 4 / 50 = 0.08 s, so the reading before this one is just
    // accepted and this one is dropped, leaving two outputs.
    c.read(0, 0, -1, 0.0801);
    EXPECT_EQ(c.out.size(), 2u);
}

TEST(CPRDetect, FilterSettersApplyFromTheNextReadingAndAreLogged) {
    Chain c, reference;
    c.start();
    reference.start();
    for (Chain* chain : {&c, &reference}) {
        chain->read(0, 0, -1, 0.01);
        chain->read(0, 0, -0.9, 0.01);
    }
    c.detect.setBeta(0.5);
    c.detect.setAlphaVel(0.5);
    c.detect.setAlphaDisp(0.5);
    // The setters must leave delivered values alone; the chains part only at the next reading,
    // which both receive identically.
    EXPECT_EQ(c.out, reference.out);  // nothing recomputed
    c.read(0, 0, -0.8, 0.01);
    reference.read(0, 0, -0.8, 0.01);
    EXPECT_NE(c.out.back(), reference.out.back());
    bool logged = false;
    for (const auto& line : c.p.lines)
        logged = logged || line.find("0.5") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(CPRDetect, ANewRunAfterStopStartsFromAFreshFirstReading) {
    Chain c;
    c.start();
    for (int i = 0; i < 30; ++i)
        c.read(0, 0, i % 10 < 5 ? -0.7 : -1.3, 0.01);
    c.detect.stop();
    c.read(0, 0, -0.5, 0.01);  // no run: the sensor is unsubscribed, but a direct step still runs
    c.out.clear();
    c.start();
    // The direct step after the stop also went through the chain, so the start itself has to clear
    // the previous slot. Otherwise the -0.6 reading would be integrated against old state and not
    // give 0.
    EXPECT_EQ(c.detect.chain().previousSlot(), std::nullopt);
    c.read(0, 0, -0.6, 0.01);
    EXPECT_EQ(c.out, std::vector<double>{0.0});
}

TEST(CPRDetect, DeviceRunReadsTheAccelerometerAtTheSamplingRate) {
    Chain c;
    c.detect.setFreq(50);
    c.start();
    auto& sensor = c.p->accelerometer();
    EXPECT_EQ(sensor.rate(), 50);
    sensor.feed({0, 0, -1, 0.02, 5});
    sensor.feed({0, 0, -0.9, 0.02, 25});
    // The readings are delivered as the loop runs, so the clock must pass both of their times, 5
    // and 25, before the outputs are counted.
    c.p->advance(50);
    EXPECT_EQ(c.out.size(), 2u);
    c.detect.stop();
    EXPECT_FALSE(sensor.hasSubscribers());
}

TEST(CPRDetect, SimulatorReplaysAHundredSamplesASecondLoopingOverTheFirstThousand) {
    Chain sim(device("simulator"));
    sim.start();
    sim.p->advance(1000);
    EXPECT_EQ(sim.out.size(), 100u);  // not 60: one tick runs every sample that came due
    EXPECT_EQ(sim.intervals.front(), std::nullopt);
    sim.p->advance(10000);
    ASSERT_EQ(sim.out.size(), 1100u);

    // The same samples stepped by hand, taken by slot: sample 1 follows sample 1000.
    Chain byHand;
    byHand.start();
    auto recording = cpr::SimData::passData();
    // The recording must be longer than the loop. With 1500 samples or more, a replay that ran on
    // past the thousandth would take recording[1000] where the loop takes recording[0], and the
    // comparison below would fail.
    ASSERT_GE(recording.size(), 1500u);
    for (std::size_t n = 0; n < 1100; ++n) {
        const auto& s = recording[n % 1000];
        byHand.detect.step(s.x, s.y, s.z, 0.01, 0, std::nullopt);
    }
    EXPECT_EQ(sim.out, byHand.out);
}

TEST(CPRDetect, SimulatorStopEndsTheReplayAndRestartBeginsAtSampleOne) {
    Chain sim(device("simulator"));
    sim.start();
    sim.p->advance(500);
    std::vector<double> first = sim.out;
    sim.detect.stop();
    // Time passes while stopped, so a replay still ticking would add samples here. Equal output
    // after the restart needs both the replay position and the filter state to begin afresh.
    sim.p->advance(500);
    EXPECT_EQ(sim.out.size(), first.size());
    sim.out.clear();
    sim.start();
    sim.p->advance(500);
    ASSERT_EQ(sim.out.size(), first.size());
    EXPECT_EQ(sim.out, first);
}

TEST(SimData, CommittedSequenceIsTheGeneratorsOutput) {
    const std::filesystem::path python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "no python3 to run the generator";
    testing_support::TempDir dir;
    const auto made = dir.path() / "SimDataSamples.inc";
    const std::filesystem::path source = CPR_SOURCE_DIR;
    const std::string command = python.string() + " " +
                                (source / "tools/simdata/generate.py").string() + " --inc " +
                                made.string();
    // A generator that exits with an error ends the test here, before its output is compared. The
    // comparison covers the whole file, so changing either the generator or the committed samples
    // alone makes it fail.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(plat::Files::readWhole(made),
              plat::Files::readWhole(source / "app/measure/SimDataSamples.inc"));
}
