#include "platform/backends/headless/HeadlessBackend.hpp"

#include "platform/backends/desktop/DesktopDrivers.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat {

HeadlessBackend::HeadlessBackend() {
    installDesktopDrivers();
}

double HeadlessBackend::nextFrameTime(Platform&) {
    ++frames_;
    return static_cast<double>(frames_) * 1000.0 / EventLoop::kFramesPerSecond;
}

}  // namespace plat
