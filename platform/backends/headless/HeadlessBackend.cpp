/*
 * Derives frame times from a counter and builds draw lists without a window.
 */
#include "platform/backends/headless/HeadlessBackend.hpp"

#include "platform/backends/desktop/DesktopDrivers.hpp"
#include "platform/backends/headless/ScriptedSockets.hpp"
#include "platform/core/Drivers.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Platform.hpp"

namespace plat {

HeadlessBackend::HeadlessBackend() {
    // Comes first, so that scripted sockets replace the desktop's.
    installDesktopDrivers();
    // A test that plays the peer of the app's sockets keeps them across the platforms it makes.
    if (ScriptedSockets* scripted = ScriptedSockets::active())
        installDriver<MessageSocketDriver>(*scripted);
}

double HeadlessBackend::nextFrameTime(Platform&) {
    // Counted before use, so the first frame is at 16.67 ms, not 0. Multiplying the count keeps
    // rounding errors from adding up.
    ++frames_;
    return static_cast<double>(frames_) * 1000.0 / EventLoop::kFramesPerSecond;
}

const DrawList& HeadlessBackend::frameList(Platform& platform, int pixelWidth, int pixelHeight) {
    // One unusable dimension replaces both.
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        pixelWidth = platform.device().screenWidth;
        pixelHeight = platform.device().screenHeight;
    }
    builder_.beginFrame(list_, platform, Viewport::fit(platform.content(), pixelWidth, pixelHeight),
                        &noOpaqueImages_);
    DrawListBuilder::endFrame(list_);
    // The list is reused: the reference shows the newest frame only.
    return list_;
}

}  // namespace plat
