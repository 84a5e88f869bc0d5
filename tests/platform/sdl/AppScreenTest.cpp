// The app's own main menu, rendered off screen after a headless start: the pictures the menu
// shows are where the menu puts them, and the splash that went before has left no trace.
#include <gtest/gtest.h>

#include "SdlTestSupport.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/script/Script.hpp"

using namespace plat;

namespace {

constexpr double kToMenu = 2500.0;  // ms: the splash moves on by itself after 1500

Rect boundsOf(Platform& p, const std::string& name) {
    auto found = findShowing(p.stage(), name, p.content().width, p.content().height);
    return found.empty() ? Rect{} : found.front()->contentBounds();
}

}  // namespace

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
