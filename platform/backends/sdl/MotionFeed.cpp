#include "platform/backends/sdl/MotionFeed.hpp"

#include "platform/core/Platform.hpp"

namespace plat::sdl {

MotionFeed::MotionFeed(Platform& platform, std::vector<AccelReading> readings)
    : platform_(platform), readings_(std::move(readings)) {
    listener_ = platform_.loop().addFrameListener([this](const FrameEvent& e) { step(e.time); });
}

MotionFeed::~MotionFeed() {
    platform_.loop().removeFrameListener(listener_);
}

void MotionFeed::step(double now) {
    Accelerometer& sensor = platform_.accelerometer();
    if (!sensor.hasSubscribers()) {
        if (running_) sensor.clearPending();
        running_ = finished_ = false;
        return;
    }
    if (finished_) return;
    if (!running_) {
        running_ = true;
        next_ = 0;
        // The first reading arrives with the next frame.
        startedAt_ = now + EventLoop::kFramePeriod;
    }
    // Readings are queued a frame ahead; each is delivered in the first frame at its time.
    double horizon = now + EventLoop::kFramePeriod;
    while (next_ < readings_.size() && startedAt_ + readings_[next_].time <= horizon) {
        AccelReading reading = readings_[next_++];
        reading.time += startedAt_;
        sensor.feed(reading);
    }
    if (next_ == readings_.size()) {
        finished_ = true;
        platform_.console().line("Motion recording ended");
    }
}

}  // namespace plat::sdl
