// The browser: the app on a page's canvas, through the page's host object (HOST.md).
//
// Frames come from requestAnimationFrame. The loop clock is the page's clock since the app
// started, read once per frame; frames that a script serves in a row (a tap, a drag) each
// move it on by one frame period, and the page's clock is then followed from that point on,
// so it never runs backwards. The content area is fixed at start from the canvas's aspect
// ratio (400 units on the short side) and fitted into the canvas, centred, at the canvas's
// resolution (the device's, up to 2 pixels a CSS pixel; host/canvas.js), whatever size the
// canvas takes later and however the phone turns. A
// frame that would draw what the canvas shows already is served but not drawn.
//
// The page's events are queued as they come and served at the start of the next frame
// (WebInput.hpp): touches (several fingers) and the mouse (one finger) into the input, Escape
// and the browser's back button as the back key, the page's visibility as suspend and resume.
// While an alert is open its card, drawn on the canvas, takes every touch and key. Building
// the backend installs the browser's drivers (WebDrivers.hpp); attaching installs the Web
// Audio sound driver (WebAudio.hpp), the alert card (WebAlerts.hpp), the web-view overlay
// (WebViewOverlay.hpp) and the motion sensor's glue (WebMotion.hpp).
#pragma once

#include <memory>
#include <string>

#include "platform/core/Backend.hpp"
#include "platform/core/Display.hpp"

namespace plat::web {

class PageInput;
class PageMotion;
class WebAudioDriver;
class OverlayPresenter;
class Renderer;

// Files for the user (UserExport) go out as downloads (DownloadWeb.cpp).
void offerDownloads(Platform& platform);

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
    // The canvas lost what it showed (resized, its context restored): the next frame is drawn
    // even when it is the same as the last.
    void redraw();

    // What the page's reports reach (the exports in HOST.md); each exists once attached.
    Platform& platform();
    PageInput& input();
    PageMotion& motion();
    WebAudioDriver* audio();       // owned by the sound service
    OverlayPresenter* webViews();  // owned by the web views
    Renderer* renderer();

    // The backend of the page (the exports reach it); nullptr before one is attached.
    static WebBackend* current();

  private:
    struct State;
    std::unique_ptr<State> state_;
    bool pageFrame_ = true;
};

// The page's frames: `tick` on every animation frame from now on, until stopPageFrames().
void runPageFrames(void (*tick)());
void stopPageFrames();

// The page's screen at start: pixel size (landscape) and pixels per content unit.
struct ScreenAtStart {
    int pixelWidth = 1280, pixelHeight = 720;
    double pixelsPerUnit = 1.8;
};
ScreenAtStart screenAtStart();

}  // namespace plat::web
