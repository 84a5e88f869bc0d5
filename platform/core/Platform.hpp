// The platform: one instance per app run, owning the loop, the display root and every
// service the app uses. Nothing in it is process-wide, so tests build a fresh one per case.
//
// Core services are members. Further services (scene manager, sound, alerts, HTTP, ...) live in
// a typed registry: get<S>() builds S from the platform on first use and keeps it until the
// platform ends; services are destroyed in the reverse order of their creation. A backend may
// install() a service or a driver before first use to replace the default.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Backend.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Device.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Sensor.hpp"
#include "platform/core/Tween.hpp"

namespace plat {

// The logical screen: 400 units on the short side, the long side following the screen's
// aspect ratio; landscape, so the width is the long side.
struct ContentArea {
    double width = 711.1111111111111;
    double height = 400.0;
    static ContentArea forScreen(int pixelWidth, int pixelHeight);
};

struct PlatformOptions {
    DeviceInfo device;
    std::filesystem::path resourceDir;
    std::filesystem::path documentDir;
    std::filesystem::path temporaryDir;
    // Directories under one root (DIR/Documents, DIR/Temporary): --data-dir and tests.
    static PlatformOptions withDataDir(const std::filesystem::path& resources,
                                       const std::filesystem::path& dataDir);
    // The desktop's XDG data and cache directories.
    static PlatformOptions desktopDefaults(const std::filesystem::path& resources);
};

class Platform {
  public:
    Platform(std::unique_ptr<Backend> backend, PlatformOptions options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    EventLoop& loop() { return loop_; }
    Tweens& tweens() { return tweens_; }
    Files& files() { return files_; }
    Console& console() { return console_; }
    Accelerometer& accelerometer() { return accelerometer_; }
    DeviceInfo& device() { return device_; }
    const ContentArea& content() const { return content_; }
    // Root of the display: everything on screen hangs below it.
    Group& stage() { return *stage_; }
    const GroupPtr& stagePtr() const { return stage_; }
    Backend& backend() { return *backend_; }
    double now() const { return loop_.now(); }

    // Service registry.
    template <class S>
    S& get() {
        if (S* found = find<S>()) return *found;
        auto owned = std::make_shared<S>(*this);
        S& ref = *owned;
        remember(std::type_index(typeid(S)), std::move(owned));
        return ref;
    }
    template <class S>
    S* find() const {
        auto it = services_.find(std::type_index(typeid(S)));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    template <class S>
    S& install(std::shared_ptr<S> service) {
        S& ref = *service;
        remember(std::type_index(typeid(S)), std::move(service));
        return ref;
    }

    // Frames.
    void frame();                  // serve one frame from the backend
    void advance(double ms);       // serve frames until the clock has moved on by ms
    void advanceTo(double time);   // serve frames until the clock reaches time
    int run();                     // serve frames until exit is requested; returns its status
    void requestExit(int status);  // ends run() after the current frame
    bool exitRequested() const { return exitRequested_; }
    int exitStatus() const { return exitStatus_; }
    // Called at the end of every frame, after the backend presented it.
    void setAfterFrame(std::function<void()> fn) { afterFrame_ = std::move(fn); }

  private:
    void remember(std::type_index type, std::shared_ptr<void> service);

    std::unique_ptr<Backend> backend_;
    DeviceInfo device_;
    ContentArea content_;
    EventLoop loop_;
    Console console_;
    Files files_;
    Tweens tweens_;
    Accelerometer accelerometer_;
    GroupPtr stage_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<void>> creationOrder_;
    std::function<void()> afterFrame_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
};

}  // namespace plat
