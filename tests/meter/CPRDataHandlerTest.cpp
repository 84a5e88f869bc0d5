#include "app/meter/CPRDataHandler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "MeasureSupport.hpp"
#include "app/store/SaveData.hpp"

using cpr::CPRDataHandler;
using measure_test::AppFixture;
using measure_test::device;

namespace {

constexpr double kStep = 10;  // ms between samples

struct Analyser : AppFixture {
    CPRDataHandler& handler;
    double now = 0;
    explicit Analyser(const std::string& platform = "android")
        : AppFixture(device("device", platform)), handler(get<CPRDataHandler>()) {
        handler.startCPR({});
    }
    void at(double time, double x) {
        now = time;
        handler.handleSample(x, time, std::nullopt);
    }
    // Samples every kStep ms from the current time on.
    void values(std::initializer_list<double> xs) {
        for (double x : xs)
            at(now + kStep, x);
    }
    // One compression whose push half-wave sums to `push` and return to `ret` (both made of
    // two samples beyond the band and one in-band sample of 0.25 before each).
    void pulse(double push, double ret) {
        const double p = (push - 0.25) / 2, r = (ret + 0.25) / 2;
        values({p, p, -0.25, r, r, 0.25});
    }
};

}  // namespace

TEST(CPRDataHandler, DetailResultSavesEveryHalfWaveAsRawData) {
    Analyser a;
    a.values({0.7, 1.0, 0.3, -0.2, -0.8, -1.2, -0.3, 0.2});
    a.handler.getDetailResult();
    // The device run writes it enciphered under the shipped key; the store reads it back.
    auto& store = a.get<cpr::SaveData>();
    auto stored = a.p->files().read("rawData.txt", plat::Directory::Document);
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->front(), '[');
    auto loaded = store.load("rawData.txt");
    ASSERT_TRUE(loaded);
    const auto& list = *loaded->asTable();
    ASSERT_EQ(list.length(), 3u);
    EXPECT_DOUBLE_EQ(list.at(2)["data"].asNumber(), 1.7);
    EXPECT_EQ(list.at(3)["startTime"].asNumber(), 50);
    EXPECT_EQ(list.at(3)["endTime"].asNumber(), 70);
    EXPECT_FALSE(list.at(3).asTable()->has("isCompletePulse"));
}

TEST(CPRDataHandler, StartCPRClearsTheRun) {
    Analyser a;
    a.values({0.25});
    for (int i = 0; i < 6; ++i)
        a.pulse(20, -20);
    a.handler.startCPR({});
    EXPECT_TRUE(a.handler.analyser().halfWaveSums().empty());
    EXPECT_FALSE(a.handler.getCPRStartStopTime().first.has_value());
    EXPECT_EQ(a.handler.latestRate().period, std::nullopt);
}
