/*
 * Queues what the page reports and hands it to the app once a frame, in the order it came. The
 * exports turn a report into an event; serve() then maps touches to content points, gives an alert
 * card first claim on touches and key presses, and sends the rest to the input service. Resizes go
 * through the same queue, so a touch is mapped with the fit in force at its place in the order.
 * Visibility alone does not wait: its export runs a frame at once.
 */
#include "platform/backends/web/WebInput.hpp"

#include <emscripten.h>

#include <algorithm>
#include <unordered_map>

#include "platform/backends/web/WebAlerts.hpp"
#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/Input.hpp"
#include "platform/system/SystemEvents.hpp"

namespace plat::web {

namespace {

// Names are matched exactly, in lower case. A key not in the table gives "", which serveKey drops.
std::string keyName(const std::string& key) {
    static const std::unordered_map<std::string, std::string> names = {
        {"back", Input::kBackKey},
        {"escape", Input::kBackKey},
        {"backspace", Input::kBackKey},
        {"enter", "enter"},
        {" ", "space"},
        {"arrowup", "up"},
        {"arrowdown", "down"},
        {"arrowleft", "left"},
        {"arrowright", "right"},
        {"audiovolumeup", "volumeUp"},
        {"audiovolumedown", "volumeDown"},
    };
    auto it = names.find(key);
    return it == names.end() ? std::string() : it->second;
}

}  // namespace

void CanvasFit::measure(const ContentArea& content) {
    host::CanvasSize size = host::canvasSize();
    ratio = size.ratio;
    // The viewport is in device pixels, hence the ratio on both sides.
    viewport = Viewport::fit(content, size.cssWidth * size.ratio, size.cssHeight * size.ratio);
}

Point CanvasFit::toContent(double cssX, double cssY) const {
    // CSS pixels to device pixels, less the margin, then to content units: with ratio 2, a margin
    // of 100 and scale 1.8, cssX 230 gives (460 - 100) / 1.8 = 200. Points in the margins fall
    // outside the content area and are not clamped.
    return {(cssX * ratio - viewport.x) / viewport.scale,
            (cssY * ratio - viewport.y) / viewport.scale};
}

void PageInput::touch(int id, int phase, double cssX, double cssY) {
    events_.push_back({Event::Kind::Touch, id, phase, cssX, cssY, {}, false});
}

void PageInput::key(const std::string& name, bool down) {
    events_.push_back({Event::Kind::Key, 0, 0, 0, 0, name, down});
}

void PageInput::visibility(bool visible) {
    events_.push_back({Event::Kind::Visibility, 0, 0, 0, 0, {}, visible});
}

void PageInput::resized() {
    events_.push_back({Event::Kind::Resize, 0, 0, 0, 0, {}, false});
}

void PageInput::serve(Platform& platform, CanvasFit& fit) {
    // Served from a second buffer, so that both keep their room from frame to frame.
    std::vector<Event>& events = serving_;
    events.clear();
    // The swap leaves the queue empty, so an event that arrives while these are served joins the
    // next batch and does not disturb the loop.
    events.swap(events_);
    for (Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Touch:
                serveTouch(platform, fit, e);
                break;
            case Event::Kind::Key:
                serveKey(platform, e);
                break;
            case Event::Kind::Visibility:
                serveVisibility(platform, e.flag);
                break;
            case Event::Kind::Resize:
                fit.measure(platform.content());
                break;
        }
    }
}

void PageInput::serveTouch(Platform& platform, const CanvasFit& fit, const Event& e) {
    AlertCards& cards = platform.get<AlertCards>();
    Point at = fit.toContent(e.x, e.y);
    auto id = static_cast<std::uint64_t>(e.id);
    auto onAlert = std::find(touchesOnAlert_.begin(), touchesOnAlert_.end(), id);
    // Only a touch's start can be claimed by a card. One that began elsewhere goes on to the input
    // even if it moves over a card.
    if (e.phase == 0 && cards.pointerDown(at)) {
        // This may invalidate onAlert, so the function returns without using it again.
        touchesOnAlert_.push_back(id);
        return;
    }
    if (onAlert != touchesOnAlert_.end()) {
        // The card keeps a claimed touch until it ends (2) or is cancelled (3). Only an end counts
        // as a release on the card; moves are swallowed.
        if (e.phase >= 2) {
            if (e.phase == 2) cards.pointerUp(at);
            touchesOnAlert_.erase(onAlert);
        }
        return;
    }
    static constexpr TouchPhase kPhases[] = {TouchPhase::Began, TouchPhase::Moved,
                                             TouchPhase::Ended, TouchPhase::Cancelled};
    // Phases out of range are clamped to the table: -1 counts as Began, 7 as Cancelled.
    platform.get<Input>().queueTouch(kPhases[std::clamp(e.phase, 0, 3)], id, at.x, at.y);
}

void PageInput::serveKey(Platform& platform, const Event& e) {
    std::string name = keyName(e.key);
    if (name.empty()) return;
    // Only a press is offered to the card; a release goes straight to the input.
    if (e.flag && platform.get<AlertCards>().key(name)) return;
    platform.get<Input>().queueKey(name, e.flag ? KeyPhase::Down : KeyPhase::Up);
}

void PageInput::serveVisibility(Platform& platform, bool visible) {
    // A repeated notice of the same state is dropped, so suspend and resume events alternate.
    if (visible == !hidden_) return;
    hidden_ = !visible;
    // Sound stops before the app hears of the suspend and returns only after it has handled the
    // resume.
    if (hidden_) host::suspendAudio();
    platform.get<SystemEvents>().dispatch(hidden_ ? SystemEvent::ApplicationSuspend
                                                  : SystemEvent::ApplicationResume);
    if (!hidden_) host::resumeAudio();
}

}  // namespace plat::web

using plat::web::WebBackend;

// The page's input (HOST.md, "The exports"): each only queues, for the next frame.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_touch(double id, int phase, double x, double y) {
    if (auto* b = WebBackend::current()) b->input().touch(static_cast<int>(id), phase, x, y);
}

EMSCRIPTEN_KEEPALIVE void cpr_key(const char* name, int down) {
    // A null name becomes "", which is dropped when served.
    if (auto* b = WebBackend::current()) b->input().key(name ? name : "", down != 0);
}

EMSCRIPTEN_KEEPALIVE void cpr_visibility(int visible) {
    auto* b = WebBackend::current();
    if (!b) return;
    b->input().visibility(visible != 0);
    // A hidden page gets no animation frames, so the notice would wait until the page shows
    // again: it is served at once, in a frame of its own.
    b->beginPageFrame();
    b->platform().frame();
}

EMSCRIPTEN_KEEPALIVE void cpr_resize() {
    if (auto* b = WebBackend::current()) {
        // The resize waits in the queue to be measured, while the redraw flag is set at once and
        // holds until a frame is presented.
        b->input().resized();
        b->redraw();
    }
}

}  // extern "C"
