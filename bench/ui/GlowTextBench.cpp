// What a screen's glowing texts cost: building them (scene creation), rendering their blurred
// glow the first time they are drawn, and, on Android, writing each glow image. A frame lasts
// 16.7 ms; a main menu holds about a dozen texts.
#include <benchmark/benchmark.h>

#include <memory>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/media/Snapshot.hpp"

namespace {

constexpr int kTextsOnAScreen = 12;

struct Run {
    explicit Run(const char* platformName) : p(device(platformName)) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        gf = &app->require<cpr::GlobalFunction>();
    }
    static plat::DeviceInfo device(const char* platformName) {
        plat::DeviceInfo d;
        d.platform = platformName;
        return d;
    }
    cpr::NewTextOptions caption(int i) const {
        cpr::NewTextOptions o;
        o.text = "Compressions at 100 to 120 a minute " + std::to_string(i);
        o.fontSize = 18;
        o.width = 300;
        o.align = plat::TextAlign::Center;
        return o;
    }
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::GlobalFunction* gf = nullptr;
};

void BM_BuildScreenTexts(benchmark::State& state) {
    Run run("linux");
    for (auto _ : state) {
        for (int i = 0; i < kTextsOnAScreen; ++i)
            benchmark::DoNotOptimize(run.gf->newText(run.caption(i)));
    }
    state.SetItemsProcessed(state.iterations() * kTextsOnAScreen);
}
BENCHMARK(BM_BuildScreenTexts)->Unit(benchmark::kMillisecond);

// Building and then drawing the glow once: the blur is paid here, once per text.
void BM_BuildAndRenderGlows(benchmark::State& state) {
    Run run("linux");
    for (auto _ : state) {
        for (int i = 0; i < kTextsOnAScreen; ++i) {
            auto text = run.gf->newText(run.caption(i));
            benchmark::DoNotOptimize(static_cast<plat::Snapshot&>(*text->glow()).pixels());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTextsOnAScreen);
}
BENCHMARK(BM_BuildAndRenderGlows)->Unit(benchmark::kMillisecond);

// A glow already rendered costs nothing more on later frames.
void BM_DrawRenderedGlow(benchmark::State& state) {
    Run run("linux");
    auto text = run.gf->newText(run.caption(0));
    auto& snapshot = static_cast<plat::Snapshot&>(*text->glow());
    snapshot.pixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshot.pixels());
}
BENCHMARK(BM_DrawRenderedGlow);

void BM_BuildScreenTextsAndroid(benchmark::State& state) {
    Run run("android");
    for (auto _ : state) {
        for (int i = 0; i < kTextsOnAScreen; ++i)
            benchmark::DoNotOptimize(run.gf->newText(run.caption(i)));
        state.PauseTiming();
        run.gf->swapGlowTextDirAndClearOldText();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTextsOnAScreen);
}
BENCHMARK(BM_BuildScreenTextsAndroid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
