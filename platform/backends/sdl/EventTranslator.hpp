// Turns the window's SDL events into the platform's input.
//
//   left mouse button   one finger: began on press, moved while held, ended on release
//   Ctrl + drag         a pinch: the second finger mirrors the mouse around the point where
//                       the drag began (it goes down once the mouse has moved)
//   mouse wheel         scrolls the scroll view under the pointer
//   touch screen        each SDL finger is a touch of its own
//   Escape, Backspace   the back key (pressed and released)
//   Ctrl+Q              ends the run (as closing the window does)
//   closing the window  ends the run; minimising it suspends the app, restoring resumes it
//
// While an alert is open, clicks and keys go to the alert card instead (Enter chooses its
// first button, Escape its last). Positions are converted from window points to content
// units through the same viewport the renderer draws with.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Display.hpp"

namespace plat::sdl {

class EventTranslator {
  public:
    static constexpr std::uint64_t kMouseTouch = 1;
    static constexpr std::uint64_t kMirrorTouch = 2;
    static constexpr std::uint64_t kFirstFingerTouch = 100;
    static constexpr double kWheelStep = 40.0;  // content units a wheel notch scrolls
    // How far apart the two fingers of a Ctrl+drag pinch are when the mirrored one goes down,
    // content units: two real fingertips never land closer, and an app that tracks each finger
    // by what lies under it must not take the second for the first.
    static constexpr double kMirrorSeparation = 60.0;

    explicit EventTranslator(Platform& platform);

    // The window's size in points and its drawing surface in pixels (they differ on high-DPI
    // screens).
    void setGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    void handle(const SDL_Event& event);

    Point toContent(double windowX, double windowY) const;
    // The platform's name of a key ("back", "a", "enter"...); empty for keys it has no name for.
    static std::string keyName(SDL_Keycode key);

  private:
    void mouseButton(const SDL_MouseButtonEvent& e);
    void mouseMotion(const SDL_MouseMotionEvent& e);
    void wheel(const SDL_MouseWheelEvent& e);
    void finger(const SDL_TouchFingerEvent& e);
    void key(const SDL_KeyboardEvent& e);
    void window(const SDL_WindowEvent& e);
    void touch(TouchPhase phase, std::uint64_t id, Point at);

    Platform& platform_;
    int windowWidth_ = 1, windowHeight_ = 1, pixelWidth_ = 1, pixelHeight_ = 1;
    bool mouseDown_ = false;
    bool pinching_ = false;
    bool mirrorDown_ = false;
    Point pinchCentre_;
    Point lastMouse_;
    bool minimised_ = false;
    std::vector<SDL_Keycode> heldByAlert_;
};

}  // namespace plat::sdl
