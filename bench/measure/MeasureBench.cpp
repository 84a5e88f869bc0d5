// Cost per reading of the signal chain and the analyser, the live checks after 1 and after
// 60 minutes of compressions, and the summary of a 60-minute run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "AllocationCount.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/measure/Resampler.hpp"
#include "app/measure/SignalChain.hpp"
#include "app/meter/CPRDataHandler.hpp"
#include "app/meter/CPRDetect.hpp"
#include "app/meter/SimData.hpp"

namespace {

// Allocations per iteration of the measured loop.
struct AllocationCounter {
    benchmark::State& state;
    // Read at construction, so declare the counter after the set-up whose allocations should stay
    // out of the figure.
    std::uint64_t start = bench_support::allocationCount();
    ~AllocationCounter() {
        // Locals are destroyed in reverse order, so a counter declared after the Meter reports
        // before the Meter is torn down. kAvgIterations divides the total by the iteration count.
        state.counters["allocs_per_reading"] =
            benchmark::Counter(static_cast<double>(bench_support::allocationCount() - start),
                               benchmark::Counter::kAvgIterations);
    }
};

constexpr double kStepMs = 10;                // one reading
constexpr std::size_t kSamplesPerPulse = 55;  // 550 ms a compression, 109 a minute
constexpr double kAmplitude = 6;              // displacement units

// One compression of displacement values, so that the loops measure the analyser, not sin().
std::array<double, kSamplesPerPulse> pulseShape() {
    std::array<double, kSamplesPerPulse> shape{};
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // Dividing by 55 rather than 54 leaves out the closing zero, which is the first sample of
        // the next round, so repeated shapes join without a doubled value.
        shape[i] = kAmplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(kSamplesPerPulse));
    }
    return shape;
}

// Holds a whole app on a test platform and feeds it readings on a simulated clock. The platform is
// declared before the app that uses it, so it is destroyed after it; detect and handler point to
// modules obtained from the app and must not be used beyond its life.
struct Meter {
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::CPRDetect* detect;
    cpr::CPRDataHandler* handler;
    double now = 0;
    std::array<double, kSamplesPerPulse> shape = pulseShape();
    std::size_t phase = 0;
    // With `analyser` false the chain runs alone, its consumer doing nothing.
    explicit Meter(bool analyser = true) : p(deviceInfo()) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        detect = &app->require<cpr::CPRDetect>();
        handler = &app->require<cpr::CPRDataHandler>();
        if (analyser) {
            handler->startCPR([](double, std::optional<double>) {});
        } else {
            // DoNotOptimize keeps the displacement from being discarded as unused.
            detect->start(
                [](double d, double, std::optional<double>) { benchmark::DoNotOptimize(d); });
        }
    }
    void sample() {
        // The clock moves before the reading is handed over, so the first is stamped 10 ms and no
        // two share a time.
        now += kStepMs;
        handler->handleSample(shape[phase], now, std::nullopt);
        phase = phase + 1 == shape.size() ? 0 : phase + 1;
    }
    // Static, because the constructor calls it to initialise p, before the other members exist.
    static plat::DeviceInfo deviceInfo() {
        plat::DeviceInfo d;
        d.environment = "device";
        return d;
    }
    // Minutes of steady compressions fed straight to the analyser.
    void compress(double minutes) {
        // One minute is 6000 readings, about 109 compressions; sixty are 360000 readings, about
        // 6545.
        const double end = now + minutes * 60000;
        while (now < end)
            sample();
    }
};

void BM_ChainStep(benchmark::State& state) {
    Meter m(false);
    auto samples = cpr::SimData::passData();
    std::size_t i = 0;
    AllocationCounter count{state};
    for (auto _ : state) {
        const auto& s = samples[i];
        m.detect->step(s.x, s.y, s.z, 0.01, 0, std::nullopt);
        // The index wraps at a fixed 1000, so the sample data must hold at least that many
        // entries. The same wrap is used in the other loops over it.
        i = i + 1 == 1000 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainStep);

void BM_AnalyserSample(benchmark::State& state) {
    // One Meter serves all iterations, so the run grows as the loop goes on. Displacements go
    // straight to the handler, leaving the chain's cost out.
    Meter m;
    AllocationCounter count{state};
    for (auto _ : state)
        m.sample();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyserSample);

void BM_ChainAndAnalyser(benchmark::State& state) {
    Meter m;
    auto samples = cpr::SimData::passData();
    std::size_t i = 0;
    AllocationCounter count{state};
    for (auto _ : state) {
        const auto& s = samples[i];
        // Here the time travels inside the reading, so the clock is advanced by hand; the prepared
        // pulse shape is not used.
        m.now += kStepMs;
        m.detect->feed({s.x, s.y, s.z, 0.01, m.now});
        i = i + 1 == 1000 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainAndAnalyser);

// A phone's motion events at 60 a second, uneven, resampled to the chain's 100 a second and
// analysed: the path a browser's devicemotion handler takes.
void BM_ResampledEvent(benchmark::State& state) {
    cpr::SignalChain chain;
    cpr::Analyser analyser;
    chain.start();
    // The callback holds references to chain and analyser, so both are declared before the
    // resampler and outlive it. A step may yield no displacement, in which case nothing is
    // analysed; times turn from seconds into milliseconds.
    cpr::Resampler resampler([&](const cpr::ResampledReading& r) {
        if (auto d = chain.step(r.x, r.y, r.z, r.dt)) analyser.add(*d, r.t * 1000.0);
    });
    auto samples = cpr::SimData::passData();
    std::size_t i = 0;
    double t = 0;
    AllocationCounter count{state};
    for (auto _ : state) {
        const auto& s = samples[i];
        // Three events take 0.019 + 2 x 0.0155 = 0.05 s, which averages 60 a second while the
        // spacing stays uneven.
        t += (i % 3 == 0 ? 0.019 : 0.0155);  // about 60 a second
        resampler.event(t, s.x, s.y, s.z);
        i = i + 1 == 1000 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResampledEvent);

void BM_RateCheck(benchmark::State& state) {
    Meter m;
    // The run is built before the timed loop and no reading is added within it, so each check
    // works on the same length of run.
    m.compress(static_cast<double>(state.range(0)));
    AllocationCounter count{state};
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->latestRate());
    // Reports how many compressions the summary counted, to set beside the time for 1 and for 60
    // minutes.
    state.counters["pulses"] = static_cast<double>(m.handler->summarise().totalPulse);
}
BENCHMARK(BM_RateCheck)->Arg(1)->Arg(60)->ArgName("minutes");

void BM_DepthCheck(benchmark::State& state) {
    Meter m;
    m.compress(static_cast<double>(state.range(0)));
    AllocationCounter count{state};
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->latestDepthOutOfBand());
}
BENCHMARK(BM_DepthCheck)->Arg(1)->Arg(60)->ArgName("minutes");

void BM_Summary60Minutes(benchmark::State& state) {
    Meter m;
    // Feeding the 360000 readings happens outside the timed loop, so only the summary is measured.
    m.compress(60);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.handler->summarise());
}
BENCHMARK(BM_Summary60Minutes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
