// A recorded motion fed to the accelerometer in real time, as the device would deliver it:
// each reading at its own time after the first, with its own interval. The feed starts from the
// recording's beginning whenever the accelerometer gains a subscriber (a meter run starts),
// stops when the last one leaves, and ends with a console line when the recording runs out.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/EventLoop.hpp"
#include "platform/core/Sensor.hpp"

namespace plat {
class Platform;
}

namespace plat::sdl {

class MotionFeed {
  public:
    // `readings`: `time` is ms after the recording's first reading, `interval` seconds since
    // the one before; x, y, z in g.
    MotionFeed(Platform& platform, std::vector<AccelReading> readings);
    ~MotionFeed();
    MotionFeed(const MotionFeed&) = delete;
    MotionFeed& operator=(const MotionFeed&) = delete;

    bool running() const { return running_; }

  private:
    void step(double now);

    Platform& platform_;
    std::vector<AccelReading> readings_;
    ListenerId listener_ = 0;
    bool running_ = false;
    bool finished_ = false;
    double startedAt_ = 0.0;  // loop time of the first reading, ms
    std::size_t next_ = 0;
};

}  // namespace plat::sdl
