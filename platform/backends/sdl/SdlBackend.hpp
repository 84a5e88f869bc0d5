// The desktop window: the app on SDL2.
//
// One landscape window (1280×720 unless told otherwise). The content area is fixed at start
// from the window's aspect ratio and scaled uniformly to fill the window, centred; on a
// high-DPI screen it is drawn at the full pixel resolution. Frames are paced by the display's
// vertical sync where the renderer has it, by sleeping to the next 1/60 s otherwise; the loop
// clock is the wall clock since the window opened, read once per frame. A frame whose draw list
// equals the last one drawn is neither drawn nor presented (a still screen costs next to
// nothing), unless the window lost its picture meanwhile. Attaching gives the
// window its icon and installs the SDL2_mixer sound driver, the alert card and the web-view
// panel into the platform; detaching stops every sound and closes the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Backend.hpp"

namespace plat::sdl {

struct WindowOptions {
    int width = 1280;  // window size in screen points
    int height = 720;
    std::string title = "CPR Trainer";
    std::string icon;  // a picture among the resources: the window's icon (none when empty)
    bool vsync = true;
};

class SdlBackend : public Backend {
  public:
    explicit SdlBackend(WindowOptions options = {});
    ~SdlBackend() override;

    // Whether SDL can open a window here; `why` tells what failed. A driver that shows
    // nothing (offscreen, dummy) counts only when SDL_VIDEODRIVER asks for it by name: SDL
    // falls back on offscreen by itself when no display server answers.
    static bool displayReachable(std::string& why);
    // Whether windows of the video driver `driver` are seen, when SDL_VIDEODRIVER is `asked`
    // (a comma-separated list of names, or null when unset).
    static bool driverShowsWindows(const char* driver, const char* asked);

    // The size of the icon the window was given, in pixels; 0 x 0 without one.
    int iconWidth() const;
    int iconHeight() const;
    // Frames the loop has handed to the window, and those of them drawn and presented: a frame
    // that would show what the window shows already is neither.
    std::uint64_t framesServed() const;
    std::uint64_t framesDrawn() const;

    const char* name() const override { return "sdl"; }
    void attach(Platform& platform) override;
    void detach(Platform& platform) override;
    double nextFrameTime(Platform& platform) override;
    void pollInput(Platform& platform) override;
    void present(Platform& platform) override;

    struct State;

  private:
    void installServices(Platform& platform);
    std::unique_ptr<State> state_;
};

}  // namespace plat::sdl
