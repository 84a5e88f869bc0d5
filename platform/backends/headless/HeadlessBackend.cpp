/*
 * Derives each frame's time from a frame count alone, without waiting.
 */
#include "HeadlessBackend.hpp"

#include "platform/core/EventLoop.hpp"

namespace plat {

double HeadlessBackend::nextFrameTime(Platform&) {
    // Counted first, so the first frame falls at 1000/60 ms, not 0.
    ++frames_;
    return static_cast<double>(frames_) * 1000.0 / EventLoop::kFramesPerSecond;
}

}  // namespace plat
