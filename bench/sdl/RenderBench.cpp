// The CPU cost of drawing a busy frame at 1280 x 720 with SDL's software renderer, against the
// frame budget of 16.7 ms at 60 frames a second (the goal is under 2 ms).
//
// The scene is built like the app's busiest screens: a full-screen background picture, a
// panel of buttons with glowing labels, a sprite, a clipped scroll view holding a long trace
// polyline with grid lines, circles and rounded badges, all inside scaled and faded groups.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "AllocationCount.hpp"
#include "TestPlatform.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

using namespace plat;

namespace {

// The off-screen target's size in pixels, which is also what the viewport is fitted to.
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameBudget = 1000.0 / 60.0;  // ms

// Writes a generated test picture, so the benchmark needs no asset files. On a little-endian
// machine the green byte follows the column and the red byte the row: with seed 1, column 100
// gives 301 & 0xff = 45.
void writePng(const std::filesystem::path& path, int w, int h, Uint32 seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        // Rows lie `pitch` bytes apart, which can be more than 4 * w, so the row is found in bytes
        // before the cast to pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | ((x * 3 + seed) & 0xff) << 8 | (y & 0xff);
    }
    // IMG_SavePNG does not create folders, so "Images" has to exist first.
    std::filesystem::create_directories(path.parent_path());
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// One bit for each part, so that the benchmark's argument can select any mix. kAll is the sum 1 +
// 2 + 4 + 8 + 16 and must grow with a new part.
enum Part : unsigned {
    kBackground = 1,
    kButtons = 2,
    kSprite = 4,
    kChart = 8,
    kBadges = 16,
    kAll = 31,
};

// The folders are declared before the platform, so they are destroyed after it and the pictures
// outlive their user.
struct BusyScene {
    testing_support::TempDir resources, data;
    std::unique_ptr<Platform> platform;

    explicit BusyScene(unsigned parts = kAll) {
        // The pictures are on disk before the platform that is given their folder is built.
        writePng(resources.path() / "Images/bg.png", 1280, 720, 1);
        writePng(resources.path() / "Images/button.png", 160, 60, 2);
        writePng(resources.path() / "Images/sheet.png", 512, 128, 3);
        auto options = PlatformOptions::withDataDir(resources.path(), data.path());
        // As the window backend reports it at 1280 x 720: glow images are made at that density.
        options.device.contentScale = kHeight / 400.0;
        platform = std::make_unique<Platform>(std::make_unique<HeadlessBackend>(), options);
        Platform& p = *platform;
        Group& stage = p.stage();
        const double w = p.content().width, h = p.content().height;

        if (parts & kBackground) {
            auto bg = Image::create(p, "Images/bg.png", w, h, &stage);
            bg->x = w / 2;
            bg->y = h / 2;
        }

        // The panel is made even without kButtons; it then stays an empty group, as the loop runs
        // zero times.
        auto panel = Group::create(&stage);
        panel->alpha = 0.95;
        for (int i = 0; i < ((parts & kButtons) ? 6 : 0); ++i) {
            auto button = Image::create(p, "Images/button.png", 120, 44, panel.get());
            // Three columns and two rows: button 4 lands in column 1, row 1, at x = 220, y = 120.
            button->x = 80 + (i % 3) * 140;
            button->y = 60 + (i / 3) * 60;
            TextOptions label;
            label.text = "Button " + std::to_string(i + 1);
            label.fontSize = 16;
            auto text = Text::create(p, label, panel.get());
            text->x = button->x;
            text->y = button->y;
            // The glow is a second copy of the label, tinted and blurred inside its own snapshot,
            // so the sharp text in the panel is left untouched.
            auto glow = Snapshot::create(p, 120, 40, panel.get());
            glow->x = button->x;
            glow->y = button->y;
            auto copy = Text::create(p, label, &glow->group());
            copy->setFillColor(Color(1, 0.4f, 0.4f));
            glow->setBlur({9, 3.0});
            glow->alpha = 0.6;
        }

        if (parts & kSprite) {
            auto sheet = ImageSheet::create(p, "Images/sheet.png", {128, 128, 4});
            auto sprite = Sprite::create(p, sheet, {}, &stage);
            sprite->x = w - 90;
            sprite->y = 90;
        }
        if (parts & kChart) addChart(p);
        if (parts & kBadges) addBadges(p);
    }

    static void addChart(Platform& p) {
        Group& stage = p.stage();
        const double w = p.content().width;

        ScrollViewOptions chart;
        chart.x = w / 2;
        chart.y = 290;
        chart.width = w - 40;
        chart.height = 180;
        auto view = ScrollView::create(p, chart, &stage);
        for (int g = 0; g < 12; ++g) {
            // Lines are made without a parent and then inserted into the view, which scrolls and
            // clips them. At 3000 units they run far past its width, so clipping has work to do.
            auto grid = Line::create(nullptr, {{0, 15.0 * g}, {3000, 15.0 * g}});
            grid->strokeColor = Color(0.8f, 0.8f, 0.8f);
            view->insert(grid);
        }
        // 600 points 5 units apart reach x = 2995, close to the grid's end, and y swings between
        // 30 and 150, inside the view's height of 180.
        std::vector<Point> trace;
        for (int i = 0; i < 600; ++i)
            trace.push_back({i * 5.0, 90 + 60 * std::sin(i * 0.3)});
        auto line = Line::create(nullptr, trace);
        line->strokeWidth = 2;
        line->strokeColor = Color(0.9f, 0.1f, 0.1f);
        view->insert(line);
    }

    static void addBadges(Platform& p) {
        Group& stage = p.stage();
        const double w = p.content().width;
        for (int i = 0; i < 8; ++i) {
            auto badge = RoundedRectangle::create(&stage, 60 + i * 80, 375, 70, 30, 10);
            badge->fillColor = Color(0.2f, 0.5f, 0.9f, 0.9f);
            badge->strokeWidth = 2;
            auto dot = Circle::create(&stage, 60 + i * 80, 340, 12);
            dot->fillColor = Color(0.1f, 0.8f, 0.3f);
            // A turned circle looks the same, but the renderer still gets a rotated transform to
            // handle.
            dot->rotation = i * 10.0;
        }
        auto turned = Rectangle::create(&stage, w / 2, 160, 200, 20);
        turned->rotation = 15;
        turned->fillColor = Color(1, 1, 0, 0.5f);
    }
};

// Draws one fixed scene over and over; the argument is a set of Part bits. The scene's platform
// gets no frame() call in the loop, so only drawing is measured.
void BM_BusyFrameSoftware(benchmark::State& state) {
    BusyScene scene(static_cast<unsigned>(state.range(0)));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner block ends this object before the SDL renderer and the surface it was given
        // are released below.
        sdl::Renderer renderer(software, *scene.platform, surface);
        auto viewport = sdl::Viewport::fit(scene.platform->content(), kWidth, kHeight);
        renderer.drawFrame(viewport);  // textures made once, as on the first frame on screen
        // SDL may queue draw commands; the flush makes it carry them out now, so this warm-up work
        // does not spill into the measured loop.
        SDL_RenderFlush(software);
        // std::clock counts the process's CPU time, not elapsed time, and starts only after the
        // first frame has made the textures.
        std::clock_t start = std::clock();
        const std::uint64_t allocationsBefore = bench_support::allocationCount();
        for (auto _ : state) {
            renderer.drawFrame(viewport);
            SDL_RenderFlush(software);
        }
        // Ticks to milliseconds: 0.3 s of CPU time is 300 ms, and over 150 frames that reports 2
        // ms a frame.
        double cpuMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        // At least 1, so the divisions below never divide by zero.
        double frames = std::max<double>(1, static_cast<double>(state.iterations()));
        state.counters["cpu_ms_per_frame"] = cpuMs / frames;
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench_support::allocationCount() - allocationsBefore) / frames;
        state.counters["budget_ms"] = kFrameBudget;
    }
    // The software renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(surface);
}
// The whole frame first, then each part of it alone.
BENCHMARK(BM_BusyFrameSoftware)
    ->Arg(kAll)
    ->Arg(kBackground)
    ->Arg(kButtons)
    ->Arg(kSprite)
    ->Arg(kChart)
    ->Arg(kBadges)
    ->Unit(benchmark::kMillisecond);

}  // namespace
