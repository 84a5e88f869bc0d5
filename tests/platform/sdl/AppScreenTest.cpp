// The app's own main menu, rendered off screen after a headless start: the pictures the menu
// shows are where the menu puts them, and the splash that went before has left no trace.
#include <gtest/gtest.h>

#include "SdlTestSupport.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/backends/sdl/EventTranslator.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/script/Script.hpp"

using namespace plat;

namespace {

constexpr double kToMenu = 2500.0;  // ms: the splash moves on by itself after 1500

Rect boundsOf(Platform& p, const std::string& name) {
    auto found = findShowing(p.stage(), name, p.content().width, p.content().height);
    return found.empty() ? Rect{} : found.front()->contentBounds();
}

// The widest picture on the stage whose path names the flow chart.
double flowChartWidth(Platform& p) {
    double widest = 0;
    std::function<void(DisplayObject&)> visit = [&](DisplayObject& o) {
        if (auto* image = dynamic_cast<Image*>(&o);
            image && image->path().find("flowchart") != std::string::npos && o.isVisible) {
            widest = std::max(widest, image->contentBounds().width());
        }
        if (auto* group = dynamic_cast<Group*>(&o)) {
            for (std::size_t i = 0; i < group->numChildren(); ++i)
                visit(*group->childAt(i));
        }
    };
    visit(p.stage());
    return widest;
}

}  // namespace

// The desktop's pinch: Ctrl held, the left button dragged away from where it went down. The
// viewer must see two fingers and zoom, not one finger that moved.
TEST(SdlAppScreen, ACtrlDragZoomsTheFlowChart) {
    testing_support::TestPlatform p;
    cpr::App app(*p);
    cpr::startUp(app);
    p->advance(kToMenu);
    ScriptRunner script(*p);
    ASSERT_TRUE(script.execute("tap \"Images/Common/flow_chart.png\""));
    p->advance(1000);
    double fitted = flowChartWidth(*p);
    ASSERT_GT(fitted, 0);

    sdl::EventTranslator events(*p);
    events.setGeometry(1280, 720, 1280, 720);
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        events.handle(e);
        p->frame();
    };
    SDL_SetModState(KMOD_LCTRL);
    mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
    for (int step = 1; step <= 20; ++step)
        mouse(SDL_MOUSEMOTION, 640 + 8 * step, 360 + 4 * step);
    double pinched = flowChartWidth(*p);
    mouse(SDL_MOUSEBUTTONUP, 800, 440);
    SDL_SetModState(KMOD_NONE);
    EXPECT_GT(pinched, 1.5 * fitted);
}

TEST(SdlAppScreen, TheMainMenuShowsItsIconsAndNoSplash) {
    testing_support::TestPlatform p;
    cpr::App app(*p);
    cpr::startUp(app);
    p->advance(kToMenu);
    ASSERT_TRUE(findShowing(p->stage(), "Images/Splash/splashScreenText.png", p->content().width,
                            p->content().height)
                    .empty());
    Rect meter = boundsOf(*p, "Images/Common/cpr_measurement.png");
    ASSERT_GT(meter.width(), 0);
    sdl_test::Frame frame{sdl::renderOffscreen(*p, sdl_test::kWidth, sdl_test::kHeight)};
    // The icon's white tile, inside the picture's clear margin, and the panel beside it.
    sdl_test::Rgba tile =
        frame.at(meter.xMin + 0.15 * meter.width(), meter.yMin + meter.height() / 2);
    EXPECT_GT(tile.r, 235);
    EXPECT_GT(tile.g, 235);
    EXPECT_GT(tile.b, 235);
    sdl_test::Rgba panel = frame.at(meter.xMin - 8, meter.yMin + meter.height() / 2);
    EXPECT_GT(panel.b, panel.r + 40);  // the menu's blue window
}
