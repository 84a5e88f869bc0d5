// Which of SDL's video drivers count as a display a person can see.
#include <gtest/gtest.h>

#include "platform/backends/sdl/SdlBackend.hpp"

using plat::sdl::SdlBackend;

TEST(SdlDriver, DriversThatShowNothingCountOnlyWhenAskedForByName) {
    struct Case {
        const char* driver;
        const char* asked;  // SDL_VIDEODRIVER; null when unset
        bool shows;
    };
    for (Case c : {Case{"x11", nullptr, true}, Case{"wayland", "wayland,x11", true},
                   Case{"kmsdrm", nullptr, true},
                   // SDL's own fallback when no display server answers
                   Case{"offscreen", nullptr, false}, Case{"offscreen", "", false},
                   Case{"offscreen", "x11", false}, Case{"offscreen", "offscreenx", false},
                   // asked for: tests and screenshots open windows nobody sees on purpose
                   Case{"offscreen", "offscreen", true}, Case{"offscreen", "x11,OFFSCREEN", true},
                   Case{"dummy", "dummy", true}, Case{"dummy", nullptr, false},
                   Case{nullptr, nullptr, false}, Case{"", "", false}}) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "(none)") + " / " +
                     (c.asked ? c.asked : "(unset)"));
        EXPECT_EQ(SdlBackend::driverShowsWindows(c.driver, c.asked), c.shows);
    }
}
