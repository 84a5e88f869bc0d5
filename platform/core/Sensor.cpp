/*
 * Readings wait in queue_, where head_ marks the next one, until the loop's sensor phase calls
 * deliver() with the frame's time. Each due reading goes to the live subscribers in subscription
 * order before the next is taken. Delivery stops at the first reading not yet due, so feed()
 * relies on readings arriving in time order.
 */
#include "platform/core/Sensor.hpp"

#include <algorithm>

#include "platform/core/EventLoop.hpp"

namespace plat {

Accelerometer::Accelerometer(EventLoop& loop) : loop_(loop) {
    queue_.reserve(1024);
    listeners_.reserve(8);
    service_ =
        loop_.addPhaseService(FramePhase::Sensor, [this](const FrameEvent& e) { deliver(e.time); });
}

Accelerometer::~Accelerometer() {
    loop_.removePhaseService(service_);
}

void Accelerometer::setRate(double perSecond) {
    rate_ = std::clamp(perSecond, kMinRate, kMaxRate);
}

std::uint64_t Accelerometer::subscribe(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener), false});
    return nextId_++;
}

void Accelerometer::unsubscribe(std::uint64_t id) {
    for (auto& subscriber : listeners_) {
        if (subscriber.id == id) subscriber.dead = true;
    }
    // During delivery the entry is only marked, which keeps deliver()'s indices valid; deliver()
    // erases it after the current reading.
    if (!delivering_) std::erase_if(listeners_, [](const auto& s) { return s.dead; });
}

bool Accelerometer::hasSubscribers() const {
    return std::any_of(listeners_.begin(), listeners_.end(), [](const auto& s) { return !s.dead; });
}

void Accelerometer::feed(const AccelReading& reading) {
    if (head_ > 0 && head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
    queue_.push_back(reading);
}

void Accelerometer::clearPending() {
    queue_.clear();
    head_ = 0;
}

std::span<const AccelReading> Accelerometer::following() const {
    if (!delivering_) return {};
    std::size_t end = head_;
    // With readings at 10, 20 and 40 in a frame at 32, the listener served 10 sees just 20.
    while (end < queue_.size() && queue_[end].time <= deliveringUntil_)
        ++end;
    return {queue_.data() + head_, end - head_};
}

void Accelerometer::deliver(double now) {
    deliveringUntil_ = now;
    while (head_ < queue_.size() && queue_[head_].time <= now) {
        // Copied, because a listener may call feed() or clearPending() and change queue_.
        const AccelReading reading = queue_[head_++];
        // Listeners may unsubscribe (and subscribe) while they are served.
        delivering_ = true;
        // A listener added during this reading starts with the next one.
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (listeners_[i].dead) continue;
            loop_.guarded([&] { listeners_[i].fn(reading); });
        }
        delivering_ = false;
        std::erase_if(listeners_, [](const auto& s) { return s.dead; });
    }
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
}

}  // namespace plat
