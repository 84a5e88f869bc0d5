/*
 * Runs recursive filters and trapezoidal integrals over a ring in which nine series share one slot
 * index. step computes a slot from the reading and the slot before it, then moves the index on.
 * start must come before a run, and after setRate if the new rate is to count.
 */
#include "app/measure/SignalChain.hpp"

#include <cmath>

namespace cpr {

namespace {

double signedResultant(double x, double y, double z) {
    double r = std::sqrt(x * x + y * y + z * z);
    return z < 0 ? -r : r;
}

}  // namespace

bool plausibleReading(double x, double y, double z, double dt) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(dt)) {
        return false;
    }
    // Squares of huge axes overflow to infinity, which fails the comparison as it should.
    return x * x + y * y + z * z <= kMaxPlausibleG * kMaxPlausibleG;
}

void SignalChain::start() {
    writeSlot_ = 0;
    previousSlot_ = -1;
    implausible_ = 0;
    // Worked out here, so a rate set during a run changes the guard at the next start. At 100
    // readings a second it is 0.04 s.
    maxInterval_ = kMaxIntervalPeriods / rate_;
}

std::optional<double> SignalChain::setRate(double rate) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(rate >= kMinRate && rate <= kMaxRate)) return std::nullopt;
    rate_ = rate;
    return rate_;
}

// Negates the whole ring, not just the previous slot, because highDisplacementAt can read older
// ones.
void SignalChain::turnRound() {
    for (Series* series : {&rawX_, &rawY_, &rawZ_, &gravity_, &dynamic_, &velocity_, &highVel_,
                           &disp_, &highDisp_}) {
        for (double& v : *series)
            v = -v;
    }
}

std::optional<double> SignalChain::step(double x, double y, double z, double dt) {
    if (!plausibleReading(x, y, z, dt)) {
        ++implausible_;
        return std::nullopt;
    }
    // A late reading returns before any slot is written and, unlike an implausible one, is not
    // counted.
    if (dt > maxInterval_) return std::nullopt;
    const auto s = static_cast<std::size_t>(writeSlot_);
    rawX_[s] = x;
    rawY_[s] = y;
    rawZ_[s] = z;
    const double r = signedResultant(x, y, z);
    if (previousSlot_ < 0) {
        // Seeding gravity with the first reading makes the dynamic part start at 0 instead of
        // about 1 g.
        gravity_[s] = r;
        dynamic_[s] = velocity_[s] = highVel_[s] = disp_[s] = highDisp_[s] = 0.0;
    } else {
        const auto p = static_cast<std::size_t>(previousSlot_);
        // With beta 0.01, gravity 1 and r 1.1, gravity becomes 1.001, the dynamic part 0.099 and a
        // 99.
        gravity_[s] = (1.0 - beta_) * gravity_[p] + beta_ * r;
        dynamic_[s] = r - gravity_[s];
        const double a = kAccelScale * dynamic_[s];
        const double aPrev = kAccelScale * dynamic_[p];
        velocity_[s] = velocity_[p] + (a + aPrev) * dt / 2.0;
        highVel_[s] = alphaVel_ * (highVel_[p] + velocity_[s] - velocity_[p]);
        disp_[s] = disp_[p] + (highVel_[s] + highVel_[p]) * dt / 2.0;
        highDisp_[s] = alphaDisp_ * (highDisp_[p] + disp_[s] - disp_[p]);
    }
    previousSlot_ = writeSlot_;
    writeSlot_ = writeSlot_ + 1 == kRingSize ? 0 : writeSlot_ + 1;
    return highDisp_[s];
}

}  // namespace cpr
