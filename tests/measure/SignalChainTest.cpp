/*
 * Checks the signal chain one reading at a time: start prepares it, and each step returns a
 * displacement, or nothing when the reading is dropped. The tests cover which readings are dropped
 * and that these leave no trace, what each filter setting changes, and how the rate sets the
 * longest interval accepted.
 */
#include "app/measure/SignalChain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using cpr::SignalChain;

TEST(SignalChain, ReadingsNoSensorGivesAreDroppedAndCounted) {
    // One reading of 1e200 would overflow the filters and turn every later value into NaN.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, z, dt;
    };
    // The limit applies to the whole vector: 60, 60, -60 has a magnitude of about 103.9 and is
    // dropped, though no axis alone reaches 100.
    for (const Case& bad :
         {Case{0, 0, -1e200, 0.01}, Case{nan, 0, -1, 0.01}, Case{0, inf, -1, 0.01},
          Case{0, 0, -1, nan}, Case{0, 0, -100.001, 0.01}, Case{60, 60, -60, 0.01}}) {
        // The reference gets the same readings without the bad one. Exact equality afterwards
        // shows that a dropped reading leaves the filters untouched.
        SignalChain chain, reference;
        chain.start();
        reference.start();
        std::vector<double> got, want;
        for (int i = 0; i < 200; ++i) {
            // z switches every 25 readings, so the filters are in motion when the bad reading
            // comes and a disturbance would show.
            const double z = i % 50 < 25 ? -0.8 : -1.2;
            if (i == 100) {
                EXPECT_FALSE(chain.step(bad.x, bad.y, bad.z, bad.dt));
            }
            got.push_back(*chain.step(0, 0, z, 0.01));
            want.push_back(*reference.step(0, 0, z, 0.01));
        }
        EXPECT_EQ(got, want) << bad.x << " " << bad.y << " " << bad.z << " " << bad.dt;
        EXPECT_EQ(chain.implausibleReadings(), 1u);
    }
    // 100 g itself is a reading a sensor may give.
    SignalChain edge;
    edge.start();
    EXPECT_TRUE(edge.step(0, 0, -100, 0.01));
    EXPECT_EQ(edge.implausibleReadings(), 0u);
}

TEST(SignalChain, EachFilterSetterChangesOnlyItsOwnStage) {
    // From the worked example's two readings: (0, 0, -1) then (0, 0, -0.9) at dt 0.01.
    struct Case {
        const char* name;
        void (SignalChain::*set)(double);
        double value;
        double expected;  // the second reading's displacement
    };
    // beta 0.5: gravity -0.95, dynamic 0.05, velocity 0.25, high velocity 0.225,
    // displacement 0.001125, delivered 0.0010125.
    // alphaVel 0.5: high velocity 0.2475, displacement 0.0012375, delivered 0.00111375.
    // alphaDisp 0.25: displacement 0.0022275, delivered 0.000556875.
    for (const Case& c : {Case{"default", nullptr, 0, 0.00200475},
                          Case{"beta", &SignalChain::setBeta, 0.5, 0.0010125},
                          Case{"alphaVel", &SignalChain::setAlphaVel, 0.5, 0.00111375},
                          Case{"alphaDisp", &SignalChain::setAlphaDisp, 0.25, 0.000556875}}) {
        SignalChain chain;
        // The default case has a null pointer and keeps the settings as built.
        if (c.set) (chain.*c.set)(c.value);
        chain.start();
        // The first reading has nothing to be compared with, so it gives 0 and not an empty
        // result.
        EXPECT_EQ(chain.step(0, 0, -1, 0.01), 0.0) << c.name;
        EXPECT_NEAR(*chain.step(0, 0, -0.9, 0.01), c.expected, 1e-12) << c.name;
    }
}

TEST(SignalChain, RateSetsTheIntervalGuardAtTheNextStart) {
    struct Case {
        double rate;
        double accepted, dropped;  // s
    };
    // The longest interval is four periods, ends included: 4 / 50 is 0.08 s.
    for (const Case& c : {Case{100, 0.04, 0.0401}, Case{50, 0.08, 0.0801}, Case{10, 0.4, 0.4001}}) {
        SignalChain chain;
        ASSERT_EQ(chain.setRate(c.rate), c.rate);
        chain.start();
        EXPECT_TRUE(chain.step(0, 0, -1, c.accepted)) << c.rate;
        EXPECT_FALSE(chain.step(0, 0, -1, c.dropped)) << c.rate;
        // A reading dropped for its interval is not counted as implausible.
        EXPECT_EQ(chain.implausibleReadings(), 0u);
    }
    SignalChain chain;
    // Rates from 10 to 100 are accepted; a refused one leaves the rate as it was.
    for (double refused : {9.99, 100.01, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(chain.setRate(refused), std::nullopt);
    EXPECT_EQ(chain.rate(), cpr::kDefaultRate);
}
