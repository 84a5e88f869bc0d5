#include "platform/backends/web/WebBackend.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/backends/web/MotionEvents.hpp"
#include "platform/backends/web/WebAlerts.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/backends/web/WebRenderer.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/WebView.hpp"
#include "platform/system/MotionStatus.hpp"
#include "platform/system/SystemEvents.hpp"

namespace plat::web {

namespace {

constexpr double kFramePeriod = EventLoop::kFramePeriod;  // ms
constexpr double kContentShortSide = 400.0;               // content units

WebBackend* currentBackend = nullptr;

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

// Sound through the page's Web Audio: each sound is fetched and decoded by the page on first
// load; its duration is the one the site's build measured.
class WebAudioDriver : public AudioDriver {
  public:
    bool load(SoundData& sound) override {
        std::optional<double> duration = soundFileDuration(sound.path);
        if (!duration) return false;
        sound.duration = *duration;
        auto it = ids_.find(sound.name);
        if (it == ids_.end()) {
            it = ids_.emplace(sound.name, static_cast<int>(ids_.size()) + 1).first;
            host::soundLoad(it->second, "assets/" + host::encodePath(sound.name));
        }
        sound.decoded = std::make_shared<int>(it->second);
        return true;
    }
    void play(int channel, const SoundData& sound, int loops, double fadeIn,
              std::uint64_t play) override {
        int id = sound.decoded ? *std::static_pointer_cast<int>(sound.decoded) : 0;
        host::soundPlay(channel, id, loops, fadeIn, volume(channel), static_cast<double>(play));
    }
    void pause(int channel) override { host::soundPause(channel); }
    void resume(int channel) override { host::soundResume(channel); }
    void stop(int channel) override { host::soundStop(channel); }
    void setVolume(int channel, double volume) override {
        volumes_[channel] = volume;
        host::soundVolume(channel, volume);
    }

  private:
    double volume(int channel) const {
        auto it = volumes_.find(channel);
        return it == volumes_.end() ? 1.0 : it->second;
    }
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<int, double> volumes_;
};

// A web view is the page's overlay frame at the view's place on the canvas; only http and
// https addresses are shown.
class OverlayPresenter : public WebViewPresenter {
  public:
    void created(WebView&) override {}
    void load(WebView& view, const std::string& address) override {
        bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
        if (!web) return;
        showing = &view;
        opened = true;
        pending = address;
    }
    void removed(WebView& view) override {
        if (showing != &view) return;
        showing = nullptr;
        host::webViewClose();
    }

    WebView* showing = nullptr;
    bool opened = false;  // an address waits to be shown once its place is known
    std::string pending;
    Rect box;
};

struct Event {
    enum class Kind { Touch, Key, Visibility, Resize } kind;
    int id = 0;
    int phase = 0;
    double x = 0, y = 0;
    std::string key;
    bool flag = false;
};

}  // namespace

struct WebBackend::State {
    Platform* platform = nullptr;
    double start = 0;      // page clock at the first frame, ms
    double lastFrame = 0;  // loop time of the last frame, ms
    double skew = 0;       // loop time ahead of the page's clock, ms
    std::vector<Event> events;
    std::vector<Event> serving;
    Viewport viewport;
    double ratio = 1;  // device pixels per CSS pixel
    std::unique_ptr<Renderer> renderer;
    OverlayPresenter* webViews = nullptr;  // owned by the web views
    WebAudioDriver* audio = nullptr;       // owned by the sound service
    bool motionOn = false;
    bool hidden = false;
    std::vector<std::uint64_t> touchesOnAlert;

    void measure() {
        host::CanvasSize size = host::canvasSize();
        ratio = size.ratio;
        viewport = Viewport::fit(platform->content(), size.cssWidth * size.ratio,
                                 size.cssHeight * size.ratio);
    }
    Point toContent(double cssX, double cssY) const {
        return {(cssX * ratio - viewport.x) / viewport.scale,
                (cssY * ratio - viewport.y) / viewport.scale};
    }
};

ScreenAtStart screenAtStart() {
    host::CanvasSize size = host::canvasSize();
    double w = std::max(1.0, std::round(size.cssWidth * size.ratio));
    double h = std::max(1.0, std::round(size.cssHeight * size.ratio));
    ScreenAtStart screen;
    screen.pixelWidth = static_cast<int>(std::max(w, h));
    screen.pixelHeight = static_cast<int>(std::min(w, h));
    screen.pixelsPerUnit = screen.pixelHeight / kContentShortSide;
    return screen;
}

WebBackend::WebBackend() : state_(std::make_unique<State>()) {}

WebBackend::~WebBackend() {
    if (currentBackend == this) currentBackend = nullptr;
}

WebBackend* WebBackend::current() {
    return currentBackend;
}

void WebBackend::attach(Platform& platform) {
    State& s = *state_;
    s.platform = &platform;
    s.start = emscripten_get_now();
    currentBackend = this;
    auto audio = std::make_unique<WebAudioDriver>();
    s.audio = audio.get();
    platform.install(std::make_shared<Audio>(platform, std::move(audio)));
    platform.get<Alerts>().setPresenter(std::make_unique<AlertCardPresenter>());
    auto presenter = std::make_unique<OverlayPresenter>();
    s.webViews = presenter.get();
    platform.get<WebViews>().setPresenter(std::move(presenter));
    if (!host::isSecure()) platform.get<MotionStatus>().set(MotionState::Insecure);
    // Where the browser asks the user before it gives motion events, it asks inside a tap:
    // the first tap in the app (the one that also starts the sound) asks.
    host::requestMotionPermission();
    s.renderer = std::make_unique<Renderer>(platform);
    s.measure();
}

void WebBackend::detach(Platform&) {
    State& s = *state_;
    for (int channel = 1; channel <= Audio::kChannels; ++channel)
        host::soundStop(channel);
    if (s.motionOn) host::motionStop();
    s.renderer.reset();
    s.audio = nullptr;
    if (currentBackend == this) currentBackend = nullptr;
}

double WebBackend::loopTimeNow() const {
    const State& s = *state_;
    return std::max(s.lastFrame, emscripten_get_now() - s.start + s.skew);
}

double WebBackend::nextFrameTime(Platform&) {
    State& s = *state_;
    double page = emscripten_get_now() - s.start;
    double time;
    if (pageFrame_) {
        time = std::max(page + s.skew, s.lastFrame);
        pageFrame_ = false;
    } else {
        // A frame served in a row with others (a script's tap or drag): one frame period on.
        time = s.lastFrame + kFramePeriod;
        s.skew = std::max(s.skew, time - page);
    }
    s.lastFrame = time;
    return time;
}

void WebBackend::pollInput(Platform& platform) {
    State& s = *state_;
    // Served from a second buffer, so that both keep their room from frame to frame.
    std::vector<Event>& events = s.serving;
    events.clear();
    events.swap(s.events);
    Input& input = platform.get<Input>();
    AlertCards& cards = platform.get<AlertCards>();
    for (Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Touch: {
                Point at = s.toContent(e.x, e.y);
                auto id = static_cast<std::uint64_t>(e.id);
                auto onAlert = std::find(s.touchesOnAlert.begin(), s.touchesOnAlert.end(), id);
                if (e.phase == 0 && cards.pointerDown(at)) {
                    s.touchesOnAlert.push_back(id);
                    break;
                }
                if (onAlert != s.touchesOnAlert.end()) {
                    if (e.phase >= 2) {
                        if (e.phase == 2) cards.pointerUp(at);
                        s.touchesOnAlert.erase(onAlert);
                    }
                    break;
                }
                static constexpr TouchPhase kPhases[] = {TouchPhase::Began, TouchPhase::Moved,
                                                         TouchPhase::Ended, TouchPhase::Cancelled};
                input.queueTouch(kPhases[std::clamp(e.phase, 0, 3)], id, at.x, at.y);
                break;
            }
            case Event::Kind::Key: {
                std::string name = keyName(e.key);
                if (name.empty()) break;
                if (e.flag && cards.key(name)) break;
                input.queueKey(name, e.flag ? KeyPhase::Down : KeyPhase::Up);
                break;
            }
            case Event::Kind::Visibility:
                if (e.flag == !s.hidden) break;
                s.hidden = !e.flag;
                if (s.hidden) host::suspendAudio();
                platform.get<SystemEvents>().dispatch(s.hidden ? SystemEvent::ApplicationSuspend
                                                               : SystemEvent::ApplicationResume);
                if (!s.hidden) host::resumeAudio();
                break;
            case Event::Kind::Resize:
                s.measure();
                break;
        }
    }
    // The page listens to the sensor only while someone reads it (a run is measuring), and
    // keeps the screen awake as long: a phone lying on a manikin is not touched. While the page
    // is hidden no events come; the first after it carries a time stamp that spans the spell.
    bool wanted = platform.accelerometer().hasSubscribers() && !s.hidden;
    if (wanted != s.motionOn) {
        s.motionOn = wanted;
        if (wanted) {
            host::motionStart();
        } else {
            host::motionStop();
        }
        host::wakeLock(wanted);
    }
}

void WebBackend::present(Platform&) {
    State& s = *state_;
    if (!s.renderer) return;
    s.renderer->drawFrame(s.viewport);
    OverlayPresenter& views = *s.webViews;
    if (views.showing) {
        Rect local = views.showing->localBounds();
        // The view's box on the canvas, in CSS pixels.
        Affine world = Affine::local(*views.showing);
        for (const DisplayObject* p = views.showing->parent(); p; p = p->parent())
            world = Affine::local(*p) * world;
        world = s.viewport.transform() * world;
        Point a = world.apply({local.xMin, local.yMin}), b = world.apply({local.xMax, local.yMax});
        Rect box{std::min(a.x, b.x) / s.ratio, std::min(a.y, b.y) / s.ratio,
                 std::max(a.x, b.x) / s.ratio, std::max(a.y, b.y) / s.ratio};
        if (views.opened) {
            host::webViewOpen(views.pending, box);
            views.opened = false;
            views.box = box;
        } else if (box.xMin != views.box.xMin || box.yMin != views.box.yMin ||
                   box.xMax != views.box.xMax || box.yMax != views.box.yMax) {
            host::webViewMove(box);
            views.box = box;
        }
    }
}

void WebBackend::touch(int id, int phase, double cssX, double cssY) {
    state_->events.push_back({Event::Kind::Touch, id, phase, cssX, cssY, {}, false});
}

void WebBackend::key(const std::string& name, bool down) {
    state_->events.push_back({Event::Kind::Key, 0, 0, 0, 0, name, down});
}

void WebBackend::visibility(bool visible) {
    state_->events.push_back({Event::Kind::Visibility, 0, 0, 0, 0, {}, visible});
}

void WebBackend::resized() {
    state_->events.push_back({Event::Kind::Resize, 0, 0, 0, 0, {}, false});
}

// The exports' access to what they feed.
struct WebBackendAccess {
    static WebBackend::State& state(WebBackend& b) { return *b.state_; }
};

}  // namespace plat::web

using plat::web::WebBackend;

// The page's calls (HOST.md, "The exports"): each only queues, for the next frame.
extern "C" {

EMSCRIPTEN_KEEPALIVE void* cpr_alloc(int length) {
    return std::malloc(static_cast<std::size_t>(std::max(1, length)));
}

EMSCRIPTEN_KEEPALIVE void cpr_free(void* p) {
    std::free(p);
}

EMSCRIPTEN_KEEPALIVE void cpr_touch(double id, int phase, double x, double y) {
    if (auto* b = WebBackend::current()) b->touch(static_cast<int>(id), phase, x, y);
}

EMSCRIPTEN_KEEPALIVE void cpr_key(const char* name, int down) {
    if (auto* b = WebBackend::current()) b->key(name ? name : "", down != 0);
}

EMSCRIPTEN_KEEPALIVE void cpr_visibility(int visible) {
    auto* b = WebBackend::current();
    if (!b) return;
    b->visibility(visible != 0);
    // A hidden page gets no animation frames, so the notice would wait until the page shows
    // again: it is served at once, in a frame of its own.
    b->beginPageFrame();
    plat::web::WebBackendAccess::state(*b).platform->frame();
}

EMSCRIPTEN_KEEPALIVE void cpr_resize() {
    if (auto* b = WebBackend::current()) b->resized();
}

EMSCRIPTEN_KEEPALIVE void cpr_sound_ended(int channel, double play) {
    auto* b = WebBackend::current();
    if (!b) return;
    auto* s = &plat::web::WebBackendAccess::state(*b);
    auto id = static_cast<std::uint64_t>(play);
    // Heard on the loop, in the completion phase, as every driver's report is.
    s->platform->loop().post([s, channel, id] {
        if (s->audio && s->audio->playedOut) s->audio->playedOut(channel, id);
    });
}

EMSCRIPTEN_KEEPALIVE void cpr_sound_loaded(int, int, double) {}

EMSCRIPTEN_KEEPALIVE void cpr_image_loaded(int id, int ok, double, double) {
    auto* b = WebBackend::current();
    if (!b) return;
    auto& s = plat::web::WebBackendAccess::state(*b);
    if (s.renderer) s.renderer->imageLoaded(id, ok != 0);
}

EMSCRIPTEN_KEEPALIVE void cpr_motion(double x, double y, double z, int hasGravity, double interval,
                                     double timeStamp) {
    auto* b = WebBackend::current();
    if (!b) return;
    auto& s = plat::web::WebBackendAccess::state(*b);
    if (!s.motionOn) return;
    plat::web::MotionEvent event{x, y, z, hasGravity != 0, interval, timeStamp};
    s.platform->accelerometer().feed(plat::web::motionReading(event, b->loopTimeNow()));
}

EMSCRIPTEN_KEEPALIVE void cpr_motion_permission(int state) {
    auto* b = WebBackend::current();
    if (!b || state != 0) return;
    plat::web::WebBackendAccess::state(*b).platform->get<plat::MotionStatus>().set(
        plat::MotionState::Refused);
}

EMSCRIPTEN_KEEPALIVE void cpr_webview_closed() {
    auto* b = WebBackend::current();
    if (!b) return;
    auto& s = plat::web::WebBackendAccess::state(*b);
    if (s.webViews) s.webViews->showing = nullptr;
}

}  // extern "C"
