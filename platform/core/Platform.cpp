/*
 * Chooses the app's directories and content size, then ties a backend to the event loop. Each call
 * of frame asks the backend for the time, lets it collect input, serves the loop and has the
 * result presented; run and advanceTo repeat this until an exit is requested or the target time is
 * reached.
 */
#include "platform/core/Platform.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plat {

namespace fs = std::filesystem;

// The short side is always 400 units and the long side follows the screen's shape: 1920 by 1080
// gives about 711 by 400, and so does 1080 by 1920. The lower bound of 1 prevents division by
// zero.
ContentArea ContentArea::forScreen(int pixelWidth, int pixelHeight) {
    double longSide = std::max(pixelWidth, pixelHeight);
    double shortSide = std::max(1, std::min(pixelWidth, pixelHeight));
    return {400.0 * longSide / shortSide, 400.0};
}

PlatformOptions PlatformOptions::withDataDir(const fs::path& resources, const fs::path& dataDir) {
    PlatformOptions options;
    options.resourceDir = resources;
    options.documentDir = dataDir / "Documents";
    options.temporaryDir = dataDir / "Temporary";
    return options;
}

PlatformOptions PlatformOptions::desktopDefaults(const fs::path& resources) {
    auto fromEnv = [](const char* name, const fs::path& fallback) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return value && *value ? fs::path(value) : fallback;
    };
    const char* home = std::getenv("HOME");
    fs::path homeDir = home && *home ? fs::path(home) : fs::temp_directory_path();
    PlatformOptions options;
    options.resourceDir = resources;
    options.documentDir = fromEnv("XDG_DATA_HOME", homeDir / ".local/share") / "cpr-trainer";
    options.temporaryDir = fromEnv("XDG_CACHE_HOME", homeDir / ".cache") / "cpr-trainer";
    return options;
}

Platform::Platform(std::unique_ptr<Backend> backend, PlatformOptions options)
    : backend_(std::move(backend)),
      device_(std::move(options.device)),
      content_(ContentArea::forScreen(device_.screenWidth, device_.screenHeight)),
      files_(options.resourceDir, options.documentDir, options.temporaryDir),
      tweens_(loop_),
      accelerometer_(loop_),
      stage_(std::make_shared<Group>()) {
    stage_->name = "stage";
    loop_.setTimerObserver([this](const TimerEvent& e) {
        if (!console_.tracing(Trace::Timer)) return;
        console_.line("timer " + std::to_string(e.id) + " fired " + std::to_string(e.count));
    });
    backend_->attach(*this);
}

Platform::~Platform() {
    backend_->detach(*this);
    services_.clear();
    // The map's references are dropped first, then services are released newest first, so a later
    // one can still use those made before it.
    while (!creationOrder_.empty())
        creationOrder_.pop_back();
}

void Platform::remember(std::type_index type, std::shared_ptr<void> service) {
    services_[type] = service;
    creationOrder_.push_back(std::move(service));
}

void Platform::frame() {
    double time = backend_->nextFrameTime(*this);
    backend_->pollInput(*this);
    loop_.runFrame(time);
    backend_->present(*this);
    if (afterFrame_) afterFrame_();
}

void Platform::advance(double ms) {
    advanceTo(loop_.now() + ms);
}

void Platform::advanceTo(double time) {
    // Runs whole frames, so the clock may end past the requested time.
    while (loop_.now() < time && !exitRequested_)
        frame();
}

int Platform::run() {
    while (!exitRequested_)
        frame();
    return exitStatus_;
}

void Platform::requestExit(int status) {
    // The first request decides the status; later ones do not change it.
    if (!exitRequested_) exitStatus_ = status;
    exitRequested_ = true;
}

}  // namespace plat
