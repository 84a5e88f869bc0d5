// Headless backend: a virtual clock, no window. Frame n is served at exactly n × 1000/60 ms,
// so a run repeats exactly and a minute of app time takes milliseconds. It runs on the
// desktop's drivers (fonts, sound files, HTTP... from the machine's libraries).
#pragma once

#include <cstdint>

#include "platform/core/Backend.hpp"

namespace plat {

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend();
    const char* name() const override { return "headless"; }
    bool headless() const override { return true; }
    double nextFrameTime(Platform& platform) override;

  private:
    std::uint64_t frames_ = 0;
};

}  // namespace plat
