// Cost per reading of the signal chain and the analyser, the live checks after 1 and after
// 60 minutes of compressions, and the summary of a 60-minute run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "App.hpp"
#include "ProjectObject/CPRDataHandler.hpp"
#include "ProjectObject/CPRDetect.hpp"
#include "ProjectObject/SimData.hpp"
#include "TestPlatform.hpp"

namespace {

constexpr double kPeriodMs = 545;  // one compression
constexpr double kStepMs = 10;     // one reading

struct Meter {
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::CPRDetect* detect;
    cpr::CPRDataHandler* handler;
    double now = 0;
    Meter() : p(deviceInfo()) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        detect = &app->require<cpr::CPRDetect>();
        handler = &app->require<cpr::CPRDataHandler>();
        handler->setClock([this] { return now; });
        handler->startCPR([](double, std::optional<double>) {});
    }
    static plat::DeviceInfo deviceInfo() {
        plat::DeviceInfo d;
        d.environment = "device";
        return d;
    }
    // Minutes of steady compressions fed straight to the analyser.
    void compress(double minutes) {
        const double end = now + minutes * 60000;
        while (now < end) {
            now += kStepMs;
            handler->handleSample(6 * std::sin(2 * std::numbers::pi * now / kPeriodMs),
                                  std::nullopt);
        }
    }
};

void BM_ChainStep(benchmark::State& state) {
    Meter m;
    auto samples = cpr::SimData::passData();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i];
        m.detect->step(s.x, s.y, s.z, 0.01, std::nullopt);
        i = i + 1 == 1000 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainStep);

void BM_AnalyserSample(benchmark::State& state) {
    Meter m;
    for (auto _ : state) {
        m.now += kStepMs;
        m.handler->handleSample(6 * std::sin(2 * std::numbers::pi * m.now / kPeriodMs),
                                std::nullopt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyserSample);

void BM_ChainAndAnalyser(benchmark::State& state) {
    Meter m;
    auto samples = cpr::SimData::passData();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i];
        m.now += kStepMs;
        m.detect->feed({s.x, s.y, s.z, 0.01, m.now});
        i = i + 1 == 1000 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainAndAnalyser);

void BM_RateCheck(benchmark::State& state) {
    Meter m;
    m.compress(static_cast<double>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->getLastestPulseRate());
    state.counters["pulses"] = static_cast<double>(m.handler->summarise().totalPulse);
}
BENCHMARK(BM_RateCheck)->Arg(1)->Arg(60)->ArgName("minutes");

void BM_DepthCheck(benchmark::State& state) {
    Meter m;
    m.compress(static_cast<double>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->isLatestdepthInRange());
}
BENCHMARK(BM_DepthCheck)->Arg(1)->Arg(60)->ArgName("minutes");

void BM_Summary60Minutes(benchmark::State& state) {
    Meter m;
    m.compress(60);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->summarise());
}
BENCHMARK(BM_Summary60Minutes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
