// What a change of guide step costs: building one step's content (sprites, glow texts,
// arrows) as the end of a slide does, for the heaviest steps and for every step in turn. A
// frame lasts 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "app/guide/GuideDetails.hpp"
#include "app/l10n/Localization.hpp"

namespace {

struct Run {
    Run() {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        guide = &app->require<cpr::GuideDetails>();
        auto& loc = app->require<cpr::Localization>();
        steps = cpr::buildGuideSteps(p->content().width,
                                     [&loc](const std::string& key) { return loc.text(key); });
    }
    plat::GroupPtr build(int step) {
        return guide->getGuideType(cpr::GuideRenderInput::fromStep(steps[step - 1]));
    }
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::GuideDetails* guide = nullptr;
    std::vector<cpr::GuideStep> steps;
};

void BM_BuildStep(benchmark::State& state) {
    Run run;
    const int step = static_cast<int>(state.range(0));
    run.build(step);  // images measured and the sample decoded once, as on a first visit
    for (auto _ : state) {
        auto group = run.build(step);
        benchmark::DoNotOptimize(group);
        group->removeSelf();
    }
}
// The picture-heavy steps, the scenario panels, the numbered list and the sound step.
BENCHMARK(BM_BuildStep)->Arg(2)->Arg(6)->Arg(10)->Arg(20)->Arg(21)->Unit(benchmark::kMillisecond);

void BM_BuildEveryStep(benchmark::State& state) {
    Run run;
    for (int step = 1; step <= cpr::kGuideStepCount; ++step)
        run.build(step);
    for (auto _ : state) {
        for (int step = 1; step <= cpr::kGuideStepCount; ++step) {
            auto group = run.build(step);
            benchmark::DoNotOptimize(group);
        }
    }
}
BENCHMARK(BM_BuildEveryStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
