// The CPU cost of drawing the app's own screens at 1280 x 720 with SDL's software renderer:
// the trainer started headless, taken to a screen, and each frame drawn off screen while the
// screen runs (the meter's live trace moves on every frame).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <ctime>
#include <functional>

#include "AllocationCount.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameBudget = 1000.0 / 60.0;  // ms
constexpr double kToMenu = 2500.0;              // ms from start to the main menu, settled
constexpr double kSettle = 1500.0;              // ms for a scene change and its animations
constexpr double kMeterRunning = 5000.0;        // ms of a meter run before measuring

plat::DisplayObject* findNamed(plat::DisplayObject& o, const std::string& name) {
    if (o.name == name) return &o;
    if (auto* g = dynamic_cast<plat::Group*>(&o)) {
        for (const auto& child : g->children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

void tapNamed(plat::Platform& p, const std::string& name) {
    plat::DisplayObject* o = findNamed(p.stage(), name);
    if (!o) return;
    plat::Rect b = o->contentBounds();
    auto& input = p.get<plat::Input>();
    input.queueTouch(plat::TouchPhase::Began, 1, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    p.frame();
    input.queueTouch(plat::TouchPhase::Ended, 1, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    p.frame();
}

void drawScreen(benchmark::State& state, const char* scene, bool startMeter) {
    plat::DeviceInfo device;
    device.contentScale = kHeight / 400.0;  // as the window reports it
    testing_support::TestPlatform p(device);
    cpr::App app(*p);
    cpr::startUp(app);
    p->advance(kToMenu);
    if (scene) {
        p->get<plat::SceneManager>().gotoScene(scene);
        p->advance(kSettle);
    }
    if (startMeter) {
        tapNamed(*p, "start");
        p->advance(kMeterRunning);
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    {
        plat::sdl::Renderer renderer(software, *p, surface);
        auto viewport = plat::sdl::Viewport::fit(p->content(), kWidth, kHeight);
        renderer.drawFrame(viewport);
        SDL_RenderFlush(software);
        double drawing = 0.0;           // CPU ms spent drawing, the app's own frames excluded
        std::uint64_t allocations = 0;  // made while drawing
        for (auto _ : state) {
            state.PauseTiming();
            p->frame();
            state.ResumeTiming();
            std::clock_t start = std::clock();
            const std::uint64_t before = bench_support::allocationCount();
            renderer.drawFrame(viewport);
            SDL_RenderFlush(software);
            allocations += bench_support::allocationCount() - before;
            drawing += 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        }
        double frames = std::max<double>(1, static_cast<double>(state.iterations()));
        state.counters["cpu_ms_per_frame"] = drawing / frames;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        state.counters["budget_ms"] = kFrameBudget;
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(surface);
}

void BM_MainMenu(benchmark::State& s) {
    drawScreen(s, nullptr, false);
}
void BM_MeterRunning(benchmark::State& s) {
    drawScreen(s, "Scene.CPRStartScene", true);
}
void BM_Guide(benchmark::State& s) {
    drawScreen(s, "Scene.CPRGuideScene", false);
}
void BM_Terms(benchmark::State& s) {
    drawScreen(s, "Scene.TncScene", false);
}
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeterRunning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Guide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terms)->Unit(benchmark::kMillisecond);

}  // namespace
