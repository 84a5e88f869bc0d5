#include "platform/backends/sdl/SdlBackend.hpp"

#include <SDL.h>

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/backends/desktop/DesktopDrivers.hpp"
#include "platform/backends/sdl/EventTranslator.hpp"
#include "platform/backends/sdl/MixerAudio.hpp"
#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/WebView.hpp"
#include "platform/system/UserExport.hpp"

namespace plat::sdl {

namespace {

constexpr double kFramePeriod = 1000.0 / 60.0;  // ms
constexpr double kSyncMargin = 2.0;             // ms before the due time that a synced frame starts
constexpr double kVsyncEvidence = 4.0;          // ms: a present this long waited for the display
constexpr double kNoWait = 1.0;                 // ms: a present this short did not
constexpr int kUnsyncedAfter = 30;              // presents in a row that did not wait

// Events after which the window no longer shows what was last presented.
bool losesPicture(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

struct SdlBackend::State {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Renderer> drawing;
    std::unique_ptr<EventTranslator> events;
    MixerAudioDriver* audio = nullptr;  // owned by the sound service
    bool vsync = false;
    Uint64 start = 0;
    int iconWidth = 0, iconHeight = 0;
    double lastFrame = -kFramePeriod;
    int shortPresents = 0;
    // An unchanged frame is not drawn nor presented: the window keeps showing the last one
    // until it loses it (exposed, resized, the renderer's textures reset).
    bool redraw = true;
    bool presented = false;  // the last frame was presented (and so paced by the sync)
    int drawnWidth = 0, drawnHeight = 0;
    std::uint64_t served = 0, drawn = 0;

    double wallMs() const {
        return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }
};

SdlBackend::SdlBackend(WindowOptions options) : state_(std::make_unique<State>()) {
    installDesktopDrivers();
    state_->options = std::move(options);
}

SdlBackend::~SdlBackend() = default;

bool SdlBackend::driverShowsWindows(const char* driver, const char* asked) {
    const std::string_view name = driver ? driver : "";
    if (!sameName(name, "offscreen") && !sameName(name, "dummy")) return !name.empty();
    std::string_view list = asked ? asked : "";
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (sameName(list.substr(0, comma), name)) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

bool SdlBackend::displayReachable(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!driverShowsWindows(driver.c_str(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        why = "no display server answers; SDL has only its " + driver + " driver";
        return false;
    }
    return true;
}

int SdlBackend::iconWidth() const {
    return state_->iconWidth;
}
int SdlBackend::iconHeight() const {
    return state_->iconHeight;
}

void SdlBackend::attach(Platform& platform) {
    State& s = *state_;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Pictures are drawn smoothly at any scale (the content is antialiased on the phone too).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cpr-trainer: cannot start SDL video: %s\n", SDL_GetError());
        return;
    }
    s.window = SDL_CreateWindow(s.options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, s.options.width, s.options.height,
                                SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!s.window) {
        std::fprintf(stderr, "cpr-trainer: cannot open a window: %s\n", SDL_GetError());
        return;
    }
    if (!s.options.icon.empty()) {
        const std::string file =
            platform.files().pathFor(s.options.icon, Directory::Resource).string();
        if (SDL_Surface* icon = IMG_Load(file.c_str())) {
            SDL_SetWindowIcon(s.window, icon);
            s.iconWidth = icon->w;
            s.iconHeight = icon->h;
            SDL_FreeSurface(icon);
        } else {
            // A window without its icon still serves: said once, not fatal.
            std::fprintf(stderr, "cpr-trainer: no window icon (%s)\n", IMG_GetError());
        }
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (s.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    s.renderer = SDL_CreateRenderer(s.window, -1, flags);
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        std::fprintf(stderr, "cpr-trainer: cannot create a renderer: %s\n", SDL_GetError());
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s.renderer, &info) == 0) {
        s.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(s.renderer, &pixelWidth, &pixelHeight);
    platform.device().contentScale = pixelHeight / std::max(1.0, platform.content().height);
    s.drawing = std::make_unique<Renderer>(s.renderer, platform);
    s.events = std::make_unique<EventTranslator>(platform);
    installServices(platform);
    s.start = SDL_GetPerformanceCounter();
}

void SdlBackend::installServices(Platform& platform) {
    std::string why;
    if (auto driver = MixerAudioDriver::open(platform.loop(), why)) {
        state_->audio = driver.get();
        platform.install(std::make_shared<Audio>(platform, std::move(driver)));
    } else {
        std::fprintf(stderr, "cpr-trainer: no sound (%s)\n", why.c_str());
    }
    platform.get<Alerts>().setPresenter(std::make_unique<AlertCardPresenter>());
    platform.get<UserExport>().setDelivery([](std::string_view name, std::string_view content) {
        return UserExport::toFolder(UserExport::documentsFolder(), name, content);
    });
    platform.get<WebViews>().setPresenter(
        std::make_unique<BrowserPresenter>([](const std::string& address) {
            if (SDL_OpenURL(address.c_str()) != 0) {
                std::fprintf(stderr, "cpr-trainer: cannot open %s: %s\n", address.c_str(),
                             SDL_GetError());
            }
        }));
}

void SdlBackend::detach(Platform&) {
    State& s = *state_;
    // The app's sound callbacks must not run while it closes: silence without notices.
    if (s.audio) s.audio->shutdown();
    s.audio = nullptr;
    s.events.reset();
    s.drawing.reset();
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

double SdlBackend::nextFrameTime(Platform&) {
    State& s = *state_;
    double now = s.wallMs();
    // With the display's sync the present waits for the screen; sleeping only to shortly
    // before the frame is due keeps a faster screen at 60 frames a second. Without it (or
    // with a sync that never waits) the frame is paced by sleeping alone.
    bool synced = s.vsync && s.shortPresents < kUnsyncedAfter && s.presented;
    double due = s.lastFrame + kFramePeriod - (synced ? kSyncMargin : 0.0);
    if (now < due) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(due - now));
        now = s.wallMs();
    }
    // The loop clock never runs backwards.
    now = std::max(now, s.lastFrame);
    s.lastFrame = now;
    return now;
}

void SdlBackend::pollInput(Platform&) {
    State& s = *state_;
    if (!s.events) return;
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    if (s.window) SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
    if (s.renderer) SDL_GetRendererOutputSize(s.renderer, &pixelWidth, &pixelHeight);
    s.events->setGeometry(windowWidth, windowHeight, pixelWidth, pixelHeight);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (losesPicture(event)) s.redraw = true;
        s.events->handle(event);
    }
}

void SdlBackend::present(Platform& platform) {
    State& s = *state_;
    if (!s.renderer || !s.drawing) return;
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(s.renderer, &pixelWidth, &pixelHeight);
    ++s.served;
    bool resized = pixelWidth != s.drawnWidth || pixelHeight != s.drawnHeight;
    s.presented = s.drawing->drawChanged(Viewport::fit(platform.content(), pixelWidth, pixelHeight),
                                         s.redraw || resized);
    if (!s.presented) return;
    s.redraw = false;
    s.drawnWidth = pixelWidth;
    s.drawnHeight = pixelHeight;
    ++s.drawn;
    double before = s.wallMs();
    SDL_RenderPresent(s.renderer);
    double waited = s.wallMs() - before;
    // Presents that never wait mean the display does not pace us (a hidden window, some
    // virtual displays): after a run of them nextFrameTime paces alone.
    if (waited > kVsyncEvidence) {
        s.shortPresents = 0;
    } else if (waited < kNoWait) {
        s.shortPresents = std::min(s.shortPresents + 1, kUnsyncedAfter);
    }
}

std::uint64_t SdlBackend::framesServed() const {
    return state_->served;
}

std::uint64_t SdlBackend::framesDrawn() const {
    return state_->drawn;
}

}  // namespace plat::sdl
