/*
 * Runs the app's frames on the page and keeps the services the page reports to. attach() builds
 * the sound driver, alert card, web-view presenter and renderer and makes this backend the current
 * one, which the exported functions look up and do without when there is none. A frame takes its
 * time from nextFrameTime(), its queued events from pollInput() and its picture from present().
 * The canvas fit is shared: input turns touches into content points with it, and drawing and web
 * views are placed by it.
 */
#include "platform/backends/web/WebBackend.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/backends/web/WebAlerts.hpp"
#include "platform/backends/web/WebAudio.hpp"
#include "platform/backends/web/WebDrivers.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/backends/web/WebInput.hpp"
#include "platform/backends/web/WebMotion.hpp"
#include "platform/backends/web/WebRenderer.hpp"
#include "platform/backends/web/WebViewOverlay.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Audio.hpp"

namespace plat::web {

namespace {

constexpr double kFramePeriod = EventLoop::kFramePeriod;  // ms
constexpr double kContentShortSide = 400.0;               // content units

WebBackend* currentBackend = nullptr;

}  // namespace

struct WebBackend::State {
    Platform* platform = nullptr;
    double start = 0;      // page clock at the first frame, ms
    double lastFrame = 0;  // loop time of the last frame, ms
    double skew = 0;       // loop time ahead of the page's clock, ms
    bool redraw = true;    // the canvas lost what it showed
    CanvasFit fit;
    PageInput input;
    PageMotion motion;
    std::unique_ptr<Renderer> renderer;
    OverlayPresenter* webViews = nullptr;  // owned by the web views
    WebAudioDriver* audio = nullptr;       // owned by the sound service
};

ScreenAtStart screenAtStart() {
    host::CanvasSize size = host::canvasSize();
    // Rounded to whole device pixels and at least 1, so an unlaid canvas gives no zero size. The
    // longer side becomes the width whichever way the page is held: 360 x 800 CSS pixels at ratio
    // 2 give 1600 x 720, and 720 / 400 = 1.8 pixels per unit.
    double w = std::max(1.0, std::round(size.cssWidth * size.ratio));
    double h = std::max(1.0, std::round(size.cssHeight * size.ratio));
    ScreenAtStart screen;
    screen.pixelWidth = static_cast<int>(std::max(w, h));
    screen.pixelHeight = static_cast<int>(std::min(w, h));
    screen.pixelsPerUnit = screen.pixelHeight / kContentShortSide;
    return screen;
}

void runPageFrames(void (*tick)()) {
    // A rate of 0 means the browser's animation frames set the pace; false lets this call return
    // to its caller instead of unwinding the stack.
    emscripten_set_main_loop(tick, 0, false);
}

void stopPageFrames() {
    emscripten_cancel_main_loop();
}

WebBackend::WebBackend() : state_(std::make_unique<State>()) {
    installWebDrivers();
}

WebBackend::~WebBackend() {
    // Only this backend's own registration is cleared, so a newer one that has taken its place
    // stays current.
    if (currentBackend == this) currentBackend = nullptr;
}

WebBackend* WebBackend::current() {
    return currentBackend;
}

Platform& WebBackend::platform() {
    return *state_->platform;
}

PageInput& WebBackend::input() {
    return state_->input;
}

PageMotion& WebBackend::motion() {
    return state_->motion;
}

WebAudioDriver* WebBackend::audio() {
    return state_->audio;
}

OverlayPresenter* WebBackend::webViews() {
    return state_->webViews;
}

Renderer* WebBackend::renderer() {
    return state_->renderer.get();
}

void WebBackend::attach(Platform& platform) {
    State& s = *state_;
    s.platform = &platform;
    s.start = emscripten_get_now();
    currentBackend = this;
    auto audio = std::make_unique<WebAudioDriver>();
    // The plain pointer is taken before ownership moves into the service; it is valid only as long
    // as the service keeps the driver.
    s.audio = audio.get();
    platform.install(std::make_shared<Audio>(platform, std::move(audio)));
    platform.get<Alerts>().setPresenter(std::make_unique<AlertCardPresenter>());
    auto presenter = std::make_unique<OverlayPresenter>();
    s.webViews = presenter.get();
    platform.get<WebViews>().setPresenter(std::move(presenter));
    offerDownloads(platform);
    s.motion.attach(platform);
    s.renderer = std::make_unique<Renderer>(platform);
    s.fit.measure(platform.content());
}

void WebBackend::detach(Platform&) {
    State& s = *state_;
    WebAudioDriver::stopAll();
    s.motion.detach();
    // From here present() returns at its first check and late image reports are dropped.
    s.renderer.reset();
    s.audio = nullptr;
    if (currentBackend == this) currentBackend = nullptr;
}

double WebBackend::loopTimeNow() const {
    const State& s = *state_;
    // Never earlier than the last served frame, even when the page's clock reads behind it.
    return std::max(s.lastFrame, emscripten_get_now() - s.start + s.skew);
}

double WebBackend::nextFrameTime(Platform&) {
    State& s = *state_;
    double page = emscripten_get_now() - s.start;
    double time;
    if (pageFrame_) {
        // The skew gained by frames served in a row is kept, so time goes on from where they left
        // it.
        time = std::max(page + s.skew, s.lastFrame);
        pageFrame_ = false;
    } else {
        // A frame served in a row with others (a script's tap or drag): one frame period on.
        time = s.lastFrame + kFramePeriod;
        // Example: a page frame at 1000 followed at once by three more frames ends at 1000 plus
        // three periods, and so does the skew. A page frame 10 ms later then gets 1010 plus three
        // periods. The skew never shrinks.
        s.skew = std::max(s.skew, time - page);
    }
    s.lastFrame = time;
    return time;
}

void WebBackend::pollInput(Platform& platform) {
    State& s = *state_;
    // Input goes first: it may change the fit and the hidden state, and the motion sensor follows
    // the latter.
    s.input.serve(platform, s.fit);
    s.motion.follow(platform, s.input.hidden());
}

void WebBackend::redraw() {
    state_->redraw = true;
}

void WebBackend::present(Platform&) {
    State& s = *state_;
    if (!s.renderer) return;
    host::frameServed();
    // Taken before drawing: a loss the page reports during the frame counts for the next.
    bool redraw = std::exchange(s.redraw, false);
    s.renderer->drawChanged(s.fit.viewport, redraw);
    s.webViews->place(s.fit);
}

}  // namespace plat::web

using plat::web::WebBackend;

// The page's memory and pictures (HOST.md, "The exports").
extern "C" {

EMSCRIPTEN_KEEPALIVE void* cpr_alloc(int length) {
    // A length of zero or less still asks for one byte, as malloc(0) may return null. The block
    // must go back through cpr_free.
    return std::malloc(static_cast<std::size_t>(std::max(1, length)));
}

EMSCRIPTEN_KEEPALIVE void cpr_free(void* p) {
    std::free(p);
}

EMSCRIPTEN_KEEPALIVE void cpr_redraw() {
    if (auto* b = WebBackend::current()) b->redraw();
}

EMSCRIPTEN_KEEPALIVE void cpr_image_loaded(int id, int ok, double, double) {
    auto* b = WebBackend::current();
    if (b && b->renderer()) b->renderer()->imageLoaded(id, ok != 0);
}

}  // extern "C"
