// Cost and allocations of one display frame of the measuring page in a steady run (the trace
// full, the recorded sequence replaying, beat, clock and checks going), and of building the
// result screen for a ten-minute run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocationCount.hpp"
#include "MeterSupport.hpp"
#include "app/class/ClassLink.hpp"
#include "platform/backends/headless/ScriptedSockets.hpp"

namespace {

// The benchmark's frames of `m`, with the allocations a frame they made; the frames served.
std::uint64_t framesCountingAllocations(benchmark::State& state, meter_test::MeterApp& m) {
    const std::uint64_t before = bench_support::allocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        m.platform().frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_support::allocationCount() - before) /
        static_cast<double>(frames);
    return frames;
}

// Argument 0: iOS (the clock's glow a live blur), 1: Android (a stored image per change).
void BM_MeasuringFrame(benchmark::State& state) {
    meter_test::MeterApp m("simulator", state.range(0) ? "android" : "ios");
    m.openMeter();
    m.tap(*m.named("start"));
    // Past the first announcement, with the trace full.
    m.advance(40000);
    framesCountingAllocations(state, m);
}
BENCHMARK(BM_MeasuringFrame)->Arg(0)->Arg(1)->Iterations(3000);

// The same frame on a phone in a class: the live figures go to the relay every quarter second
// (the relay's peer counts them and keeps none), which should cost the frame no allocation.
void BM_MeasuringFrameInClass(benchmark::State& state) {
    plat::ScriptedSockets sockets;
    sockets.keepTexts(false);
    meter_test::MeterApp m("simulator", "ios");
    cpr::joinClass(*m.app, "K7PQ2XNM", "https://192.168.1.20:8443");
    m.platform().frame();
    sockets.latest()->accept();
    m.platform().frame();
    sockets.latest()->answer(R"({"v":1,"type":"welcome","trainee":7})");
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(40000);
    const std::size_t sentBefore = sockets.latest()->sentCount;
    const std::uint64_t frames = framesCountingAllocations(state, m);
    state.counters["live_per_frame"] =
        static_cast<double>(sockets.latest()->sentCount - sentBefore) / static_cast<double>(frames);
}
BENCHMARK(BM_MeasuringFrameInClass)->Iterations(3000);

// A frame of a pause on a device: the phone lies still on the chest after compressions, and the
// coaching counts the pause's seconds in place of the rate.
void BM_MeasuringFramePausing(benchmark::State& state) {
    meter_test::MeterApp m("device", "android");
    m.openMeter();
    const double from = m.platform().now();
    meter_test::feedCompressions(m.platform(), from, 20, {0.545, 0.054});
    meter_test::feedCompressions(m.platform(), from + 20000, 120, {0.545, 0.0});
    m.tap(*m.named("start"));
    m.advance(23000);
    if (m.meter().coaching()->pause().figure.empty()) state.SkipWithError("no pause shown");
    framesCountingAllocations(state, m);
}
BENCHMARK(BM_MeasuringFramePausing)->Iterations(3000);

void BM_ResultScreenTenMinutes(benchmark::State& state) {
    cpr::ResultSceneParams params;
    params.second = 600;
    params.totalCompressCount = 1100;
    params.recoilPass = params.passPeak = 1000;
    params.highPassData.assign(36000, 10.0);
    for (auto _ : state) {
        state.PauseTiming();
        meter_test::MeterApp m;
        state.ResumeTiming();
        m.openResult(params);
        m.tap(*m.showing("Images/Cpr/chart_off.png").front());
        m.advance(450);
        benchmark::DoNotOptimize(m.named("trace"));
    }
}
BENCHMARK(BM_ResultScreenTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
