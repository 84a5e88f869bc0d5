// Headless backend: a virtual clock, no window. Frame n is served at exactly n × 1000/60 ms,
// so a run repeats exactly and a minute of app time takes milliseconds. It runs on the
// desktop's drivers (fonts, sound files, HTTP... from the machine's libraries).
#pragma once

#include <cstdint>

#include "platform/core/Backend.hpp"
#include "platform/core/DrawList.hpp"
#include "platform/display/DrawListBuilder.hpp"

namespace plat {

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend();
    const char* name() const override { return "headless"; }
    bool headless() const override { return true; }
    double nextFrameTime(Platform& platform) override;

    // The current frame as a renderer of `pixelWidth` x `pixelHeight` pixels (the device's
    // screen by default) is handed it, without the overlays a window adds: what tests print
    // (DrawList::describe) and hash. No picture is decoded here, so only opaque rectangles
    // are known to hide what lies below them.
    const DrawList& frameList(Platform& platform, int pixelWidth = 0, int pixelHeight = 0);

  private:
    std::uint64_t frames_ = 0;
    DrawList list_;
    DrawListBuilder builder_;
    OpaqueImage noOpaqueImages_;
};

}  // namespace plat
