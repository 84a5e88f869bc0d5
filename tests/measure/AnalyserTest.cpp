/*
 * Feeds made-up motion samples with explicit times to the analyser and checks the half-waves it
 * cuts them into, the live rate and depth checks, and the final summary. A small wrapper keeps the
 * clock and can produce a compression with exact push and return sums, so thresholds can be hit
 * precisely. Two reference functions recompute the live answers from the recorded half-waves, and
 * a randomised test compares them with the analyser after each compression. Most tests feed one
 * 0.25 sample first, because the compressions built here count on it.
 */
#include "app/measure/Analyser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <span>

using cpr::HalfWave;
using cpr::RateCheck;
using cpr::RateVerdict;

namespace {

constexpr double kStep = 10;  // ms between samples

struct Waves {
    // Views with the length they had when taken, so waves() has to be called again after more
    // samples.
    std::span<const double> sums;
    std::span<const HalfWave> records;
    std::size_t next;  // count of closed half-waves + 1
};

// Wraps the real analyser together with a clock. Within this file the bare name means this
// wrapper; the class under test is written cpr::Analyser.
struct Analyser {
    cpr::Analyser analyser;
    // Time of the latest sample in ms. Tests set it directly to leave a gap before the next one.
    double now = 0;
    explicit Analyser(cpr::DevicePlatform platform = cpr::DevicePlatform::Other)
        : analyser(platform) {}
    void at(double time, double x) {
        now = time;
        analyser.add(x, now);
    }
    // Samples every kStep ms from the current time on.
    void values(std::initializer_list<double> xs) {
        for (double x : xs)
            at(now + kStep, x);
    }
    // One compression whose push half-wave sums to `push` and return to `ret` (both made of
    // two samples beyond the band and one in-band sample of 0.25 before each).
    void pulse(double push, double ret) {
        // The in-band sample before a half-wave counts towards its sum, so it is taken off first.
        // For push 20, p is 9.875 and 0.25 + 2 * 9.875 = 20; for return -20, r is -9.875. The
        // closing 0.25 also serves as the lead-in of the next pulse.
        const double p = (push - 0.25) / 2, r = (ret + 0.25) / 2;
        values({p, p, -0.25, r, r, 0.25});
    }
    Waves waves() const {
        return {analyser.halfWaveSums(), analyser.halfWaves(), analyser.halfWaveSums().size() + 1};
    }
};

// The walk back over the records as the analyser describes it, on the raw lists.
RateCheck referenceRate(std::span<const double>, std::span<const HalfWave> rec, double n,
                        double minP, double maxP) {
    double counted = 0;
    std::optional<double> newest, oldest;
    // k counts records from one. It stops at 2 because a pulse needs the record before it, its
    // push, which sits at index k - 2.
    for (long k = static_cast<long>(rec.size()); k >= 2;) {
        // The flag is set on the return half-wave, not on the push.
        const bool complete = rec[static_cast<std::size_t>(k - 1)].isCompletePulse;
        if (complete) counted += 1;
        if (counted == 1) {
            // Runs again for every record passed while the count stands at one, so a half-wave
            // that is no pulse, lying before the newest pulse, moves this time back.
            newest = rec[static_cast<std::size_t>(k - 2)].startTime;
        } else if (counted == n + 1) {
            // With n = 5 this is the sixth pulse from the end: five periods lie between six
            // pushes.
            oldest = rec[static_cast<std::size_t>(k - 2)].startTime;
            break;
        }
        // A pulse takes up two records, push and return; any other half-wave takes one.
        k -= complete ? 2 : 1;
    }
    // Too few pulses count as in range, with no period to show.
    if (!newest || !oldest) return {RateVerdict::InRange, std::nullopt};
    const double period = (*newest - *oldest) / n;
    // Both comparisons are strict, so a mean exactly on a limit is in range.
    if (period > maxP) return {RateVerdict::TooSlow, period};
    if (period < minP) return {RateVerdict::TooFast, period};
    return {RateVerdict::InRange, period};
}

bool referenceDepth(std::span<const double> sums, std::span<const HalfWave> rec, double m,
                    double lo, double hi) {
    double counted = 0;
    bool result = true;
    for (long k = static_cast<long>(rec.size()); k >= 2;) {
        const bool complete = rec[static_cast<std::size_t>(k - 1)].isCompletePulse;
        if (complete) {
            counted += 1;
            const double d = sums[static_cast<std::size_t>(k - 2)];
            // One recent push strictly inside the band settles the answer: depth is fine. A push
            // exactly on an edge does not count as inside.
            if (lo < d && d < hi) {
                result = false;
                break;
            }
            if (counted >= m) break;
        }
        k -= complete ? 2 : 1;
    }
    // With fewer than m pulses there is no verdict on depth, so nothing is reported.
    return counted >= m ? result : false;
}

}  // namespace

TEST(Analyser, WorkedExampleOfThreeHalfWaves) {
    Analyser a;
    a.now = 0;
    a.values({0.7, 1.0, 0.3, -0.2, -0.8, -1.2, -0.3, 0.2});
    auto waves = a.waves();
    ASSERT_EQ(waves.sums.size(), 3u);
    EXPECT_EQ(waves.next, 4u);
    // The first sample, 0.7, meets a running sum of zero and closes an empty half-wave at once,
    // hence a record with sum 0 that starts and ends at 10.
    EXPECT_EQ(waves.sums[0], 0.0);
    // 0.7 + 1.0. The 0.3 at 30 ms closes the half-wave and is not part of its sum.
    EXPECT_DOUBLE_EQ(waves.sums[1], 1.7);
    // -0.2 - 0.8 - 1.2. The in-band -0.2 is summed, yet the record starts at 50, the first sample
    // beyond the band.
    EXPECT_DOUBLE_EQ(waves.sums[2], -2.2);
    EXPECT_EQ(waves.records[0].startTime, 10);
    EXPECT_EQ(waves.records[0].endTime, 10);
    EXPECT_EQ(waves.records[1].startTime, 20);
    EXPECT_EQ(waves.records[1].endTime, 30);
    EXPECT_EQ(waves.records[2].startTime, 50);
    EXPECT_EQ(waves.records[2].endTime, 70);
    EXPECT_FALSE(waves.records[1].isCompletePulse);
    EXPECT_TRUE(waves.records[2].isCompletePulse);
    auto [start, stop] = std::pair(a.analyser.startTime(), a.analyser.stopTime());
    // Start and stop are the first and last samples beyond the band, not the first and last
    // samples fed: 60 - 10 gives the play time of 50.
    EXPECT_EQ(start, 10);
    EXPECT_EQ(stop, 60);

    auto d = a.analyser.summarise();
    EXPECT_EQ(d.totalPulse, 1);
    EXPECT_EQ(d.tooNarrowCount, 1);
    EXPECT_EQ(d.correctRecoilCount, 1);  // 1.7 - 2.2 = -0.5 < 4
    EXPECT_EQ(d.totalPlayTime, 50);
}

TEST(Analyser, ValueEqualToTheThresholdOpensNothing) {
    // With a positive running sum it is added; with zero or less it ends the half-wave.
    Analyser a;
    a.values({0.25, 0.5, 0.8, 0.5, 0.3});
    // The 0.5 at 20 ms lies on the threshold, so it joins the sum but sets no start; 0.8 at 30 ms
    // does.
    EXPECT_EQ(a.analyser.startTime(), 30);
    auto waves = a.waves();
    ASSERT_EQ(waves.sums.size(), 1u);
    EXPECT_DOUBLE_EQ(waves.sums[0], 0.25 + 0.5 + 0.8 + 0.5);
    EXPECT_EQ(waves.records[0].startTime, 30);

    Analyser b;
    b.values({-0.7, 0.5, 0.2});
    auto bw = b.waves();
    ASSERT_EQ(bw.sums.size(), 1u);
    // A first negative sample joins the zero running sum instead of closing an empty half-wave,
    // unlike the positive 0.7 in the worked example, so there is one record here.
    EXPECT_DOUBLE_EQ(bw.sums[0], -0.7);
}

TEST(Analyser, SteadySineGivesTheRateCodes) {
    struct Case {
        double period;
        int code;
        double expected;
        double tolerance;
    };
    // At 545 ms the five periods span 2720 or 2730 ms of 10-ms samples, depending on the phase.
    for (const Case& c :
         {Case{450, -1, 450, 1e-9}, Case{545, 0, 544, 2.0}, Case{650, 1, 650, 1e-9}}) {
        Analyser a;
        // Fifteen seconds of signal, far more than the six pulses a rate needs.
        for (int i = 1; i <= 1500; ++i) {
            const double t = i * kStep;
            a.at(t, 2 * std::sin(2 * std::numbers::pi * t / c.period));
        }
        RateCheck r = a.analyser.latestRate();
        EXPECT_EQ(cpr::rateCode(r.verdict), c.code) << c.period;
        ASSERT_TRUE(r.period.has_value());
        // 450 and 650 are multiples of the sample step, so the pushes start at the same phase and
        // the mean is exact. 545 is not: 2720 / 5 is 544 and 2730 / 5 is 546, both within the
        // tolerance.
        EXPECT_NEAR(*r.period, c.expected, c.tolerance) << c.period;
    }
}

TEST(Analyser, LiveChecksNeedEnoughPulses) {
    Analyser a;
    a.values({0.25});
    for (int i = 0; i < 4; ++i)
        a.pulse(10, -10);
    EXPECT_FALSE(a.analyser.latestDepthOutOfBand());  // 4 pulses
    a.pulse(10, -10);
    EXPECT_TRUE(a.analyser.latestDepthOutOfBand());  // 5 shallow pulses
    // Five pulses are enough for the depth check but span four periods; the rate needs a sixth.
    EXPECT_EQ(a.analyser.latestRate().period, std::nullopt);
    a.pulse(10, -10);
    EXPECT_TRUE(a.analyser.latestRate().period.has_value());
    a.pulse(22, -22);  // one pulse in the band ends the depth reminder
    EXPECT_FALSE(a.analyser.latestDepthOutOfBand());
}

TEST(Analyser, DepthEdgesAreOutsideForTheCheckAndCorrectInTheSummary) {
    // The live check treats the band as open and the summary as closed, so a push of exactly 17
    // raises the reminder and still counts as correct.
    for (double edge : {17.0, 27.5}) {
        Analyser a;
        a.values({0.25});
        for (int i = 0; i < 5; ++i)
            a.pulse(edge, -edge);
        EXPECT_TRUE(a.analyser.latestDepthOutOfBand()) << edge;
        auto d = a.analyser.summarise();
        EXPECT_EQ(d.correctDepthCount, 5) << edge;
        EXPECT_EQ(d.tooDeepCount + d.tooNarrowCount, 0) << edge;
    }
    // The lower edge is higher on iOS: 18 would be correct elsewhere but is too shallow here, and
    // 19 is the edge itself.
    Analyser ios(cpr::DevicePlatform::Ios);
    ios.values({0.25});
    for (int i = 0; i < 5; ++i)
        ios.pulse(18, -18);
    EXPECT_EQ(ios.analyser.summarise().tooNarrowCount, 5);  // 19 on iOS
    Analyser iosEdge(cpr::DevicePlatform::Ios);
    iosEdge.values({0.25});
    for (int i = 0; i < 5; ++i)
        iosEdge.pulse(19, -19);
    EXPECT_TRUE(iosEdge.analyser.latestDepthOutOfBand());
    EXPECT_EQ(iosEdge.analyser.summarise().correctDepthCount, 5);
    iosEdge.pulse(19.5, -19.5);
    EXPECT_FALSE(iosEdge.analyser.latestDepthOutOfBand());
}

TEST(Analyser, SummaryCountsDepthRecoilAndAverages) {
    Analyser a;
    a.values({0.25});
    a.pulse(30, -30);    // too deep
    a.pulse(10, -10);    // too shallow
    a.pulse(20, -15);    // recoil 5: not correct
    a.pulse(20, -16.5);  // recoil 3.5: correct
    auto d = a.analyser.summarise();
    EXPECT_EQ(d.totalPulse, 4);
    EXPECT_EQ(d.tooDeepCount, 1);
    EXPECT_EQ(d.tooNarrowCount, 1);
    EXPECT_EQ(d.correctDepthCount, 2);
    // The first, second and fourth pulse, with push plus return of 0, 0 and 3.5. Recoil is judged
    // apart from depth, so pulses of wrong depth count too.
    EXPECT_EQ(d.correctRecoilCount, 3);
    // The push sums 30, 10, 20 and 20 average to 20, including those outside the band; 20 / 5.8 +
    // 2 is about 5.45.
    EXPECT_DOUBLE_EQ(d.averageDepth, (80.0 / 4) / 5.8 + 2);
    // Milliseconds per pulse, not pulses per minute.
    EXPECT_DOUBLE_EQ(d.averagePulseRate, d.totalPlayTime / 4);
}

TEST(Analyser, OnlyGapsLongerThanThreeSecondsBetweenPulsesArePause) {
    for (double gap : {3000.0, 3001.0}) {
        Analyser a;
        a.values({0.25});
        a.pulse(20, -20);
        const double returnEnd = a.now;   // the closing in-band sample
        a.now = returnEnd + gap - kStep;  // the next push starts `gap` ms after the return ended
        a.pulse(20, -20);
        auto waves = a.waves();
        ASSERT_EQ(waves.records.size(), 4u);
        EXPECT_EQ(waves.records[2].startTime - waves.records[1].endTime, gap);
        // A pause counts with its whole length, 3001, not just the part beyond three seconds.
        EXPECT_EQ(a.analyser.summarise().fractionTime, gap == 3000.0 ? 0.0 : 3001.0);
    }
}

TEST(Analyser, RunWithoutPulsesSummarisesToZeros) {
    Analyser a;
    a.values({0.8, 0.9, 0.1, 0.7, 0.1});
    auto d = a.analyser.summarise();
    // With no return half-wave there is no pulse to divide by, and the averages stay at zero. The
    // play time still runs from the first sample beyond the band at 10 to the last at 40.
    EXPECT_EQ(d.totalPulse, 0);
    EXPECT_EQ(d.averagePulseRate, 0);
    EXPECT_EQ(d.averageDepth, 0);
    EXPECT_EQ(d.totalPlayTime, 30);
}

TEST(Analyser, LiveChecksAgreeWithTheWalkOverTheRecords) {
    // Irregular signals with bursts, gaps and flat stretches put non-pulse half-waves between
    // pulses, where the walk's newest time moves back.
    std::mt19937 rng(12345);
    // The fixed seed repeats the same signals from run to run, though the values drawn may differ
    // between standard libraries, which choose their own distribution algorithms.
    std::uniform_real_distribution<double> amp(0.3, 14), len(0.5, 1.5);
    std::bernoulli_distribution flat(0.15), skipReturn(0.1);
    for (int run = 0; run < 20; ++run) {
        Analyser a;
        for (int c = 0; c < 60; ++c) {
            // Ranges from about 467 to 800 ms, so periods fall on both sides of the 500 and 600 ms
            // limits.
            const double period = 300 + 500 * len(rng) / 1.5;
            // A return peaking at 0.2 stays inside the band, which leaves a push without its
            // partner.
            const double up = amp(rng), down = skipReturn(rng) ? 0.2 : amp(rng);
            for (double t = 0; t < period; t += kStep) {
                const double phase = t / period;
                const double x =
                    flat(rng) ? 0.1
                              : (phase < 0.5 ? up * std::sin(2 * std::numbers::pi * phase)
                                             : down * std::sin(2 * std::numbers::pi * phase));
                a.values({x});
            }
            auto w = a.waves();
            // Besides ordinary counts this tries 0 and 2.5, for which the walk never finds an
            // oldest pulse: at 0 the first branch takes the count of one, and 3.5 is never reached
            // in whole steps.
            for (double n : {5.0, 1.0, 3.0, 0.0, 2.5}) {
                a.analyser.setPulsesForRate(n);
                RateCheck got = a.analyser.latestRate();
                RateCheck want = referenceRate(w.sums, w.records, n, 500, 600);
                // Compared without tolerance: both sides have to come to the very same number, or
                // both to none.
                ASSERT_EQ(got.verdict, want.verdict) << run << " " << c << " " << n;
                ASSERT_EQ(got.period, want.period) << run << " " << c << " " << n;
            }
            // At 0 the check fires even without a pulse; 3.5 takes four pulses.
            for (double m : {5.0, 1.0, 0.0, 3.5}) {
                a.analyser.setPulsesForDepth(m);
                ASSERT_EQ(a.analyser.latestDepthOutOfBand(),
                          referenceDepth(w.sums, w.records, m, 17, 27.5))
                    << run << " " << c << " " << m;
            }
            // Back to five before more samples are fed, the count the other tests see by default.
            a.analyser.setPulsesForRate(5);
            a.analyser.setPulsesForDepth(5);
        }
    }
}

namespace {

// Compressions whose pushes start `periodMs` apart (a multiple of kStep, at least 60 ms).
void pulsesEvery(Analyser& a, double periodMs, int count, double push = 20, double ret = -20) {
    for (int i = 0; i < count; ++i) {
        a.pulse(push, ret);
        // A pulse takes six samples, so for 500 ms another 44 follow, making 50 steps of 10 ms.
        // The filler does not pile up in the next push: the mean depth test below would otherwise
        // miss its exact values.
        for (double t = 6 * kStep; t < periodMs; t += kStep)
            a.values({0.25});
    }
}

}  // namespace

TEST(Analyser, MeanPeriodsOfExactlyFiveAndSixHundredMsAreInRange) {
    struct Case {
        double period;
        RateVerdict verdict;
    };
    for (const Case& c : {Case{490, RateVerdict::TooFast}, Case{500, RateVerdict::InRange},
                          Case{510, RateVerdict::InRange}, Case{590, RateVerdict::InRange},
                          Case{600, RateVerdict::InRange}, Case{610, RateVerdict::TooSlow}}) {
        Analyser a;
        a.values({0.25});
        // One more than the six pulses a rate needs.
        pulsesEvery(a, c.period, 7);
        const RateCheck r = a.analyser.latestRate();
        ASSERT_TRUE(r.period.has_value()) << c.period;
        // Exact, since sample times are whole milliseconds and the five periods are equal.
        EXPECT_EQ(*r.period, c.period);
        EXPECT_EQ(r.verdict, c.verdict) << c.period;
    }
}

TEST(Analyser, RecoilOfExactlyTheThresholdIsNotCorrect) {
    struct Case {
        double ret;
        int correct;
    };
    // Push 20: push plus return must stay below 4.
    for (const Case& c : {Case{-16, 0}, Case{-16.0625, 1}, Case{-15.9375, 0}, Case{-30, 1}}) {
        // -16 leaves exactly 4 and fails, -16.0625 leaves 3.9375 and passes, -15.9375 leaves
        // 4.0625 and fails. The sixteenths are exact in binary, so no rounding blurs the edge. -30
        // passes: returning further than the push is no error.
        Analyser a;
        a.values({0.25});
        pulsesEvery(a, 550, 1, 20, c.ret);
        const auto d = a.analyser.summarise();
        ASSERT_EQ(d.totalPulse, 1) << c.ret;
        EXPECT_EQ(d.correctRecoilCount, c.correct) << c.ret;
    }
}

TEST(Analyser, EachSetterChangesItsOwnRuleAlone) {
    struct Case {
        const char* name;
        void (cpr::Analyser::*set)(double);
        double value;
        double push;  // of six compressions 550 ms apart
        // What the run shows: the rate verdict, whether the depth check fires, the counts.
        RateVerdict rate;
        bool depthOut;
        int tooNarrow, tooDeep, correctRecoil;
        bool anyValid;
    };
    // Pushes of 10 are too shallow by default and 550 ms is in range, so a changed setting shows
    // against the first row. A valid threshold of 100 is above any sample, so nothing is recorded.
    // With maxDepth 9.5 a push of 10 is both above the maximum and below the minimum of 17, and
    // counts as too deep alone.
    const Case cases[] = {
        {"defaults", nullptr, 0, 10, RateVerdict::InRange, true, 6, 0, 6, true},
        {"validThreshold", &cpr::Analyser::setValidThreshold, 100, 10, RateVerdict::InRange, false,
         0, 0, 0, false},
        {"pulsesForRate", &cpr::Analyser::setPulsesForRate, 6, 10, RateVerdict::InRange, true, 6, 0,
         6, true},
        {"minMeanPeriod", &cpr::Analyser::setMinMeanPeriod, 560, 10, RateVerdict::TooFast, true, 6,
         0, 6, true},
        {"maxMeanPeriod", &cpr::Analyser::setMaxMeanPeriod, 540, 10, RateVerdict::TooSlow, true, 6,
         0, 6, true},
        {"pulsesForDepth", &cpr::Analyser::setPulsesForDepth, 7, 10, RateVerdict::InRange, false, 6,
         0, 6, true},
        {"minDepth", &cpr::Analyser::setMinDepth, 9, 10, RateVerdict::InRange, false, 0, 0, 6,
         true},
        {"maxDepth", &cpr::Analyser::setMaxDepth, 9.5, 10, RateVerdict::InRange, true, 0, 6, 6,
         true},
        {"recoilMaxDiff", &cpr::Analyser::setRecoilMaxDiff, -1, 10, RateVerdict::InRange, true, 6,
         0, 0, true},
    };
    for (const Case& c : cases) {
        Analyser a;
        // Set before the first sample, so the whole run is measured under the new value; the first
        // row has no setter and shows the defaults.
        if (c.set) (a.analyser.*c.set)(c.value);
        a.values({0.25});
        pulsesEvery(a, 550, 6, c.push, -c.push);
        const RateCheck r = a.analyser.latestRate();
        const auto d = a.analyser.summarise();
        EXPECT_EQ(r.verdict, c.rate) << c.name;
        // Six pulses give a mean period; with pulsesForRate 6 it takes seven.
        EXPECT_EQ(r.period.has_value(), c.anyValid && c.set != &cpr::Analyser::setPulsesForRate)
            << c.name;
        EXPECT_EQ(a.analyser.latestDepthOutOfBand(), c.depthOut) << c.name;
        EXPECT_EQ(d.tooNarrowCount, c.tooNarrow) << c.name;
        EXPECT_EQ(d.tooDeepCount, c.tooDeep) << c.name;
        EXPECT_EQ(d.correctRecoilCount, c.correctRecoil) << c.name;
        EXPECT_EQ(a.analyser.startTime().has_value(), c.anyValid) << c.name;
    }
}

TEST(Analyser, MeanDepthInCentimetresUsesThePlatformsDivisor) {
    struct Case {
        cpr::DevicePlatform platform;
        double cm;  // of a mean depth measure of 20
    };
    for (const Case& c : {Case{cpr::DevicePlatform::Other, 20 / 5.8 + 2},
                          Case{cpr::DevicePlatform::Ios, 20 / 6.8 + 2}}) {
        Analyser a(c.platform);
        a.values({0.25});
        pulsesEvery(a, 550, 3, 18, -18);
        pulsesEvery(a, 550, 3, 22, -22);
        // Pushes of 18 and 22 average to 20, giving about 5.45 and, on iOS, 4.94. On iOS 18 lies
        // below the band and is still part of the mean.
        EXPECT_DOUBLE_EQ(a.analyser.summarise().averageDepth, c.cm);
    }
}
