// Headless backend: a virtual clock, no window. Frame n is served at exactly n × 1000/60 ms,
// so a run repeats exactly and a minute of app time takes milliseconds.
#pragma once

#include <cstdint>

#include "platform/core/Backend.hpp"

namespace plat {

class HeadlessBackend : public Backend {
  public:
    const char* name() const override { return "headless"; }
    bool headless() const override { return true; }
    double nextFrameTime(Platform& platform) override;

  private:
    std::uint64_t frames_ = 0;
};

}  // namespace plat
