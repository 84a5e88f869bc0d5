/*
 * Reads the system clock unless a second is fixed, and draws integers from a generator seeded at
 * construction from std::random_device.
 */
#include "platform/system/WallClock.hpp"

#include <chrono>

namespace plat {

std::int64_t WallClock::seconds() const {
    if (fixed_) return *fixed_;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

RandomSource::RandomSource(Platform&) : engine_(std::random_device{}()) {}

int RandomSource::uniform(int lo, int hi) {
    // The distribution requires lo <= hi, so a reversed range gives lo.
    if (hi < lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

}  // namespace plat
