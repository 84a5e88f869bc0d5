// A steady frame allocates nothing: drawing the same tree again, once its textures are made,
// takes no memory from the heap. Counted by replacing the global allocation functions of this
// test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "SdlTestSupport.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The replaced pair takes from and returns to malloc; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace plat;

TEST(SdlAllocation, ASteadyFrameAllocatesNothing) {
    sdl_test::Fixture f;
    f.writeImage("Images/red.png", 40, 20, {255, 0, 0, 200});
    Platform& p = f.p();
    auto group = Group::create(&p.stage());
    group->alpha = 0.8;
    Image::create(p, "Images/red.png", group.get())->x = 100;
    Image::create(p, "Images/red.png", 80, 30, group.get())->x = 200;
    RoundedRectangle::create(group.get(), 300, 100, 60, 30, 8)->strokeWidth = 2;
    Circle::create(group.get(), 400, 100, 20)->rotation = 30;
    Line::create(group.get(), {{0, 300}, {100, 320}, {200, 300}})->strokeWidth = 3;
    Container::create(group.get(), 500, 200, 100, 100);
    TextOptions text;
    text.text = "Steady";
    Text::create(p, text, group.get())->y = 50;
    auto glow = Snapshot::create(p, 100, 40, group.get());
    Text::create(p, text, &glow->group());
    glow->setBlur({5, 2.0});

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    {
        sdl::Renderer renderer(software, p, surface);
        auto viewport = sdl::Viewport::fit(p.content(), 1280, 720);
        renderer.drawFrame(viewport);
        renderer.drawFrame(viewport);
        allocations = 0;
        counting = true;
        for (int i = 0; i < 10; ++i)
            renderer.drawFrame(viewport);
        // Told unchanged by comparing with the last frame's list, and not drawn.
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(renderer.drawChanged(viewport, false));
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(surface);
}
