// The window backend itself, on SDL's offscreen video driver and dummy audio driver (set by
// the test environment), which open a window and a sound device that nobody sees or hears.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "SdlTestSupport.hpp"
#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/core/Tween.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Audio.hpp"

using namespace plat;

namespace {

struct Window {
    testing_support::TempDir resources, data;
    std::unique_ptr<Platform> platform;
    bool opened = false;

    explicit Window(const std::string& icon = {}, std::filesystem::path assets = {}) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string why;
        if (!sdl::SdlBackend::displayReachable(why)) return;
        opened = true;
        sdl::WindowOptions window;
        window.width = 640;
        window.height = 360;
        window.icon = icon;
        auto options =
            PlatformOptions::withDataDir(assets.empty() ? resources.path() : assets, data.path());
        options.device.screenWidth = window.width;
        options.device.screenHeight = window.height;
        platform = std::make_unique<Platform>(std::make_unique<sdl::SdlBackend>(window), options);
    }
};

}  // namespace

TEST(SdlBackend, FramesComeNoFasterThanSixtyASecondOnTheWallClock) {
    Window w;
    if (!w.opened) GTEST_SKIP() << "no SDL video driver";
    Platform& p = *w.platform;
    EXPECT_STREQ(p.backend().name(), "sdl");
    EXPECT_FALSE(p.backend().headless());
    Rectangle::create(&p.stage(), 100, 100, 50, 50);
    std::vector<double> times;
    for (int i = 0; i < 12; ++i) {
        p.frame();
        times.push_back(p.now());
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]);
    // At least eleven frame periods, less the margin left for a display's sync: paced, not
    // spinning. (A busy machine may make frames later, never sooner.)
    double average = (times.back() - times.front()) / 11;
    EXPECT_GT(average, EventLoop::kFramePeriod - 3);
}

TEST(SdlBackend, AttachingInstallsTheWindowsServicesAndScalesTheContent) {
    Window w;
    if (!w.opened) GTEST_SKIP() << "no SDL video driver";
    Platform& p = *w.platform;
    // 360 pixels for 400 units.
    EXPECT_NEAR(p.device().contentScale, 0.9, 1e-9);
    EXPECT_NEAR(p.content().width, 711.11, 0.01);
    // Sound plays through the mixer (its driver measures files), alerts have the card.
    EXPECT_TRUE(p.find<Audio>() != nullptr);
    AlertId id = p.get<Alerts>().show("T", "M", {"OK"});
    p.frame();
    EXPECT_TRUE(p.get<Alerts>().answer(id, 1));
}

TEST(SdlBackend, TheWindowShowsTheIconItIsGivenAndOpensWithoutOne) {
    struct Case {
        std::string icon;
        bool delivered;  // the app's assets, else an empty folder
        int size;
    };
    for (const Case& c : {Case{"Images/Common/app_icon.png", true, 256},
                          Case{"Images/Common/app_icon.png", false, 0}, Case{"", true, 0}}) {
        SCOPED_TRACE(c.icon + (c.delivered ? " delivered" : " missing"));
        Window w(c.icon, c.delivered ? testing_support::assetsDir() : std::filesystem::path());
        if (!w.opened) GTEST_SKIP() << "no SDL video driver";
        const auto& backend = static_cast<const sdl::SdlBackend&>(w.platform->backend());
        EXPECT_EQ(backend.iconWidth(), c.size);
        EXPECT_EQ(backend.iconHeight(), c.size);
        w.platform->frame();  // a window without its icon still serves
    }
}

// A frame that would show what the window shows already is neither drawn nor presented; a
// change, a running tween, and a window that lost its picture are drawn.
TEST(SdlBackend, OnlyFramesThatChangeWhatTheWindowShowsAreDrawn) {
    Window w;
    if (!w.opened) GTEST_SKIP() << "no SDL video driver";
    Platform& p = *w.platform;
    const auto& backend = static_cast<const sdl::SdlBackend&>(p.backend());
    auto rect = Rectangle::create(&p.stage(), 100, 100, 50, 50);
    auto counts = [&] { return std::pair(backend.framesServed(), backend.framesDrawn()); };
    for (int i = 0; i < 5; ++i)
        p.frame();
    EXPECT_EQ(backend.framesServed(), 5u);
    EXPECT_EQ(backend.framesDrawn(), 1u);

    rect->setFillColor(Color(1, 0, 0));
    p.frame();
    p.frame();
    EXPECT_EQ(backend.framesDrawn(), 2u);

    // Every frame of a tween moves the rectangle, up to the frame it ends in.
    bool ended = false;
    TweenParams move;
    move.time = 150;
    move.x = 300.0;
    move.onComplete = [&](DisplayObject&) { ended = true; };
    p.tweens().to(rect, move);
    auto [servedBefore, drawnBefore] = counts();
    while (!ended)
        p.frame();
    EXPECT_EQ(backend.framesDrawn() - drawnBefore, backend.framesServed() - servedBefore);
    p.frame();
    EXPECT_EQ(backend.framesDrawn() - drawnBefore, backend.framesServed() - servedBefore - 1);

    for (Uint8 lost : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        SCOPED_TRACE(int(lost));
        std::uint64_t drawn = backend.framesDrawn();
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = lost;
        SDL_PushEvent(&event);
        p.frame();
        EXPECT_EQ(backend.framesDrawn(), drawn + 1);
        p.frame();
        EXPECT_EQ(backend.framesDrawn(), drawn + 1);
    }
}
