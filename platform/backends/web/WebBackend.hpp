// The browser: the app on a page's canvas, through the page's host object (HOST.md).
//
// Frames come from requestAnimationFrame. The loop clock is the page's clock since the app
// started, read once per frame; frames that a script serves in a row (a tap, a drag) each
// move it on by one frame period, and the page's clock is then followed from that point on,
// so it never runs backwards. The content area is fixed at start from the canvas's aspect
// ratio (400 units on the short side) and fitted into the canvas, centred, at the device's
// full pixel resolution, whatever size the canvas takes later and however the phone turns.
//
// The page's events are queued as they come and served at the start of the next frame:
// touches (several fingers) and the mouse (one finger) into the input, Escape and the
// browser's back button as the back key, the page's visibility as suspend and resume. While
// an alert is open its card, drawn on the canvas, takes every touch and key. Attaching
// installs the Web Audio sound driver, the alert card and the web-view overlay.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Backend.hpp"
#include "platform/core/Display.hpp"

namespace plat::web {

class WebBackend : public Backend {
  public:
    WebBackend();
    ~WebBackend() override;

    const char* name() const override { return "web"; }
    bool headless() const override { return false; }
    void attach(Platform& platform) override;
    void detach(Platform& platform) override;
    double nextFrameTime(Platform& platform) override;
    void pollInput(Platform& platform) override;
    void present(Platform& platform) override;

    // The page's frame: the next frame served follows the page's clock.
    void beginPageFrame() { pageFrame_ = true; }
    // The page's clock in loop time, ms.
    double loopTimeNow() const;

    // The page's events, queued until the next frame (see the exports in HOST.md).
    void touch(int id, int phase, double cssX, double cssY);
    void key(const std::string& name, bool down);
    void visibility(bool visible);
    void resized();

    // The backend of the page (the exports reach it); nullptr before one is attached.
    static WebBackend* current();

    struct State;

  private:
    friend struct WebBackendAccess;
    std::unique_ptr<State> state_;
    bool pageFrame_ = true;
};

// The page's screen at start: pixel size (landscape) and pixels per content unit.
struct ScreenAtStart {
    int pixelWidth = 1280, pixelHeight = 720;
    double pixelsPerUnit = 1.8;
};
ScreenAtStart screenAtStart();

}  // namespace plat::web
