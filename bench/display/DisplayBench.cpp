/*
 * Measures finding the natural sizes of a screen's pictures, fully decoding the same pictures for
 * comparison, and hit testing a crowded stage. The two picture runs share one list of paths, so
 * their times can be set side by side. Each run builds its own platform before its timed loop.
 */
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

namespace {

// The pictures of the main menu and a few more: what a screen asks for when it is built.
const char* const kScreen[] = {
    "Images/Common/mainSceneBg.png", "Images/Common/mainPageWindow.png",
    "Images/Common/cpr_title.png",   "Images/Common/cpr_guide.png",
    "Images/Common/cpr_MC.png",      "Images/Common/cpr_measurement.png",
    "Images/Common/flow_chart.png",  "Images/Common/home.png",
    "Images/Common/doctor.png",      "Images/Common/flowchart.jpg",
};

void BM_NaturalSizesOfAScreenFirstTime(benchmark::State& state) {
    testing_support::TestPlatform p;
    for (auto _ : state) {
        plat::ImageSizes sizes(*p);  // a fresh cache: every file is read
        for (const char* path : kScreen)
            benchmark::DoNotOptimize(sizes.naturalSize(path));
    }
}
BENCHMARK(BM_NaturalSizesOfAScreenFirstTime)->Unit(benchmark::kMicrosecond);

void BM_DecodingTheSamePictures(benchmark::State& state) {
    testing_support::TestPlatform p;
    auto root = p->files().root(plat::Directory::Resource);
    for (auto _ : state) {
        for (const char* path : kScreen) {
            // The path is resolved by hand because SDL_image is called directly, past the
            // platform's own image code.
            SDL_Surface* s = IMG_Load((root / path).c_str());
            benchmark::DoNotOptimize(s);
            // Freed in every round, so memory does not pile up and the cost of releasing the
            // pixels is part of the time.
            SDL_FreeSurface(s);
        }
    }
}
BENCHMARK(BM_DecodingTheSamePictures)->Unit(benchmark::kMicrosecond);

void BM_HitTestThroughFiveHundredObjects(benchmark::State& state) {
    testing_support::TestPlatform p;
    // 25 groups of 20 rectangles make the 500 objects. Steps of 20 and 15 around a size of 18 by
    // 13 leave gaps of 2, so no two overlap.
    for (int g = 0; g < 25; ++g) {
        auto group = plat::Group::create(&p->stage());
        for (int i = 0; i < 20; ++i) {
            auto r = plat::Rectangle::create(group.get(), 20.0 * i + 10, 15.0 * g + 10, 18, 13);
            // Each rectangle has a touch handler, which returns false to decline the touch.
            r->onTouch = [](const plat::TouchEvent&) { return false; };
        }
    }
    auto& input = p->get<plat::Input>();
    for (auto _ : state)
        benchmark::DoNotOptimize(input.hitTest({205, 190}));
}
BENCHMARK(BM_HitTestThroughFiveHundredObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
