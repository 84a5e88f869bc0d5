#include "app/measure/SimRecording.hpp"

#include <cmath>

namespace cpr {

namespace {

constexpr SimSample kPassData[] = {
#include "app/measure/SimDataSamples.inc"
};

// Timer and frame times are sums of fractional periods; a sample due exactly at a tick must
// not slip to the next one by rounding.
constexpr double kDueSlack = 1e-6;  // periods

}  // namespace

SimRecording passRecording() {
    return SimRecording(kPassData);
}

void ReplaySchedule::start(double nowMs, double rate) {
    startMs_ = nowMs;
    period_ = 1000.0 / rate;
    replayed_ = 0;
}

std::uint64_t ReplaySchedule::pending(double nowMs) const {
    const auto due =
        static_cast<std::uint64_t>(std::floor((nowMs - startMs_) / period_ + kDueSlack));
    return due > replayed_ ? due - replayed_ : 0;
}

}  // namespace cpr
