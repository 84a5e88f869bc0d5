#include "platform/backends/web/MotionEvents.hpp"

#include <algorithm>
#include <cmath>

namespace plat::web {

namespace {

constexpr double kFallbackInterval = 1.0 / 60.0;  // s, before two events have come
constexpr double kClearZ = 0.5;                   // g of mean z that tells the direction

}  // namespace

void MotionConverter::reset() {
    *this = MotionConverter{};
}

void MotionConverter::resumeSameRun() {
    const double last = lastReadingAt_;
    reset();
    lastReadingAt_ = last;
    spanGap_ = last >= 0;
}

double MotionConverter::intervalSeconds(const MotionEvent& event) {
    const bool stamped = lastStamp_ >= 0;
    double sinceLast = stamped ? (event.timeStamp - lastStamp_) / 1000.0 : 0.0;
    lastStamp_ = event.timeStamp;
    if (event.interval > 0 && std::isfinite(event.interval)) {
        if (!unitKnown_) {
            unitKnown_ = true;
            milliseconds_ = event.interval >= 1.0;
            firstReported_ = event.interval;
        }
        const double reported = milliseconds_ ? event.interval / 1000.0 : event.interval;
        if (!spacingJudged_) {
            if (event.interval != firstReported_) {
                spacingJudged_ = true;  // an interval that changes is the sensor's own
            } else {
                judgeSpacing(event.timeStamp / 1000.0, reported);
            }
        }
        return spacing_ > 0 ? spacing_ : reported;
    }
    return sinceLast > 0 ? sinceLast : kFallbackInterval;
}

// An event comes some time after the sensor took it, never before: the time stamp less the
// reported interval's count is lowest for the events that came on time. The lowest of the
// first kSpacingSample events and of the last kSpacingSample before kSpacingBaseline lie on
// the sensor's own clock, and the slope between them is what the interval misses.
void MotionConverter::judgeSpacing(double stamp, double reported) {
    const int k = spaced_++;
    const double residual = stamp - k * reported;
    Lowest& chunk = k < kSpacingSample ? first_ : last_;
    if (k < kSpacingSample || k >= kSpacingBaseline - kSpacingSample) {
        if (chunk.at < 0 || residual < chunk.residual) chunk = {k, residual};
    }
    if (k < kSpacingBaseline - 1) return;
    spacingJudged_ = true;
    const double spacing = reported + (last_.residual - first_.residual) / (last_.at - first_.at);
    const double ratio = spacing / reported;
    if (ratio > 0.8 && ratio < 1.25 && std::abs(ratio - 1) > 0.02) spacing_ = spacing;
}

bool MotionConverter::gravityInWindow(double x, double y, double z) {
    window_[static_cast<std::size_t>(windowNext_)] = {x, y, z};
    windowNext_ = (windowNext_ + 1) % kGravityWindow;
    windowFilled_ = std::min(windowFilled_ + 1, kGravityWindow);
    if (windowFilled_ < kGravityWindow) return true;
    double sx = 0, sy = 0, sz = 0;
    for (const auto& v : window_) {
        sx += v[0];
        sy += v[1];
        sz += v[2];
    }
    return std::sqrt(sx * sx + sy * sy + sz * sz) / kGravityWindow >= kNoGravityBelow;
}

std::optional<AccelReading> MotionConverter::convert(const MotionEvent& event, double loopTime) {
    double interval = intervalSeconds(event);
    double x = event.x / kStandardGravity, y = event.y / kStandardGravity,
           z = event.z / kStandardGravity;
    bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    if (!event.hasGravity || !finite || (x == 0 && y == 0 && z == 0)) {
        if (++withoutGravity_ >= kNoGravityAfter) state_ = MotionState::NoGravity;
        return std::nullopt;
    }
    withoutGravity_ = 0;
    if (!gravityInWindow(x, y, z)) {
        state_ = MotionState::NoGravity;
        return std::nullopt;
    }
    state_ = MotionState::Delivering;
    if (!directionKept_) {
        zSum_ += z;
        ++judged_;
        double meanZ = zSum_ / judged_;
        turnedRound_ = meanZ > 0;
        if (judged_ >= kJudgedAfter && std::abs(meanZ) >= kClearZ) directionKept_ = true;
    }
    double sign = turnedRound_ ? -1.0 : 1.0;
    if (spanGap_) interval = std::max(interval, (loopTime - lastReadingAt_) / 1000.0);
    spanGap_ = false;
    lastReadingAt_ = loopTime;
    return AccelReading{sign * x, sign * y, sign * z, interval, loopTime};
}

}  // namespace plat::web
