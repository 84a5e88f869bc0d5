#include "app/measure/MotionNormaliser.hpp"

#include <algorithm>
#include <cmath>

#include "app/measure/SignalChain.hpp"

namespace cpr {

namespace {

constexpr double kRounding = 1e-6;  // ms

}  // namespace

double MotionNormaliser::stampOf(const RawMotion& reading) {
    if (!reading.hasStamp || !std::isfinite(reading.stamp)) return reading.arrival;
    // The sensor's clock is put onto the loop's once, by the run's first event: the stamps'
    // differences are the sensor's own, and a mapping that moved later would move the events
    // already timed against those after them.
    if (!offsetKnown_) {
        offset_ = reading.arrival - reading.stamp;
        offsetKnown_ = true;
    }
    return reading.stamp + offset_;
}

std::optional<double> MotionNormaliser::intervalMs(const RawMotion& reading) {
    const double interval = reading.interval;
    if (!(interval > 0) || !std::isfinite(interval)) return std::nullopt;
    switch (reading.intervalUnit) {
        case MotionIntervalUnit::Seconds:
            return interval * 1000.0;
        case MotionIntervalUnit::Milliseconds:
            return interval;
        case MotionIntervalUnit::Judged:
            break;
    }
    if (!intervalUnitKnown_) {
        intervalUnitKnown_ = true;
        milliseconds_ = interval >= 1.0;
    }
    return milliseconds_ ? interval : interval * 1000.0;
}

double MotionNormaliser::spacing() const {
    return groupEvents_ > 0 ? groupGaps_ / groupEvents_ : kFirstPeriod;
}

void MotionNormaliser::newGroup(double gap) {
    // The group just over: a gap longer than a stall's is lost time, not spacing.
    if (group_.events > 0 && group_.gap > 0 && group_.gap / group_.events <= kStallGap) {
        Group& slot = groups_[static_cast<std::size_t>(groupNext_)];
        groupGaps_ += group_.gap - slot.gap;
        groupEvents_ += group_.events - slot.events;
        slot = group_;
        groupNext_ = (groupNext_ + 1) % kSpacingGroups;
    }
    group_ = {gap, 1};
}

// An event comes some time after the sensor took it, never before: its stamp less the reported
// interval's count is lowest for the events that came on time. The lowest of the first
// kSpacingSample events and of the last kSpacingSample before kSpacingBaseline lie on the
// sensor's own clock, and the slope between them is what the interval misses.
void MotionNormaliser::judgeSpacing(double stamp, double reported) {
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
    if (ratio > 0.8 && ratio < 1.25 && std::abs(ratio - 1) > 0.02) {
        spacing_ = spacing;
        // The events so far were timed by the wrong interval: the time line makes it up bit
        // by bit (a jump would be a gap in the readings).
        behind_ = (spacing - reported) * k;
    }
}

bool MotionNormaliser::gravityInWindow(double x, double y, double z) {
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

double MotionNormaliser::stepOf(const RawMotion& reading) const {
    const double interval = reading.interval;
    if (!(interval > 0) || !std::isfinite(interval)) return spacing();
    if (spacing_ > 0) return spacing_;
    switch (reading.intervalUnit) {
        case MotionIntervalUnit::Seconds:
            return interval * 1000.0;
        case MotionIntervalUnit::Milliseconds:
            return interval;
        case MotionIntervalUnit::Judged:
            break;
    }
    return milliseconds_ || (!intervalUnitKnown_ && interval >= 1.0) ? interval : interval * 1000.0;
}

double MotionNormaliser::mapped(const RawMotion& reading) const {
    if (!reading.hasStamp || !std::isfinite(reading.stamp) || !offsetKnown_) return reading.arrival;
    return reading.stamp + offset_;
}

// Each event handed over after this one in the frame was taken at least its step after it and
// no later than its own stamp: the lowest of those stamps less the steps before them is the
// latest this one can have been taken. (A browser stamps an event when it dispatches it; a
// loaded page's events of one frame are stamped milliseconds apart, the last soon after the
// sensor took it.)
MotionNormaliser::Bound MotionNormaliser::boundOf(double stamp,
                                                  std::span<const RawMotion> following,
                                                  bool all) const {
    double bound = stamp, rest = 0;
    for (const RawMotion& next : following) {
        const double step = stepOf(next);
        // An absurd interval says nothing of when the events before it were taken.
        if (!(step <= kStallGap)) return {bound, rest, false};
        rest += step;
        bound = std::min(bound, mapped(next) - rest);
    }
    return {bound, rest, all};
}

NormalisedMotion MotionNormaliser::add(const RawMotion& reading,
                                       std::span<const RawMotion> following, bool all) {
    const double stamp = stampOf(reading);
    const std::optional<double> interval = intervalMs(reading);
    // When it was taken, by the events handed over after it. When they are not all known, it
    // is only known to be no later.
    const Bound bound = boundOf(stamp, following, all);
    const double own = bound.at;
    const bool lastOfFrame = following.empty() && all;
    double time = own;
    bool exact = false;
    if (started_) {
        // A frame's events were taken in the time since the frame before (its last stamp).
        if (frameEnded_) {
            newGroup(stamp - lastStamp_);
            frameFrom_ = lastStamp_;
            frameSteps_ = 0;
        } else {
            ++group_.events;
            if (group_.gap > 0) group_.gap += std::max(0.0, stamp - lastStamp_);
        }
        if (interval && !spacingJudged_) {
            if (*interval != firstReported_) {
                spacingJudged_ = true;  // an interval that changes is the sensor's own
            } else {
                judgeSpacing(stamp, *interval);
            }
        }
        double step = interval ? (spacing_ > 0 ? spacing_ : *interval) : spacing();
        if (behind_ != 0) {
            const double catchUp = std::clamp(behind_, -kCatchUp * step, kCatchUp * step);
            step += catchUp;
            behind_ -= catchUp;
        }
        // (A step that reaches past the stamp only by the rounding of the sums is on time.)
        const double stepped = time_ + step;
        time = stepped <= own + kRounding ? stepped : own;
        // A frame whose stamps came much later after the frame before than its events fill:
        // the events between were dropped (a stalled page), and the gap is real. A page late
        // in handing events over hands over those that came meanwhile with them, and they fill
        // the time; it stamps each as it dispatches it, the last up to the whole frame's
        // dispatching after it was taken, which can never take as long as the sensor took over
        // them (a page that slow never catches up). (The time line's own lag behind the stamps,
        // an interval that is not the spacing, is no gap: the spacing makes it up.)
        frameSteps_ += step;
        const double elapsed = own - frameFrom_;
        if (bound.tight && elapsed - frameSteps_ > frameSteps_ + bound.rest + kDropMargin) {
            time = own;
            // The spacing is judged on events that follow each other: afresh after a gap.
            if (!spacingJudged_) {
                spaced_ = 0;
                first_ = last_ = {};
            }
        }
        if (bound.tight) time = std::max(time, own - kMaxBehind);
        time = std::max(time, time_);
        exact = interval && spacing_ == 0 && time == time_ + *interval;
    } else {
        started_ = true;
        group_ = {0, 1};
        frameFrom_ = stamp;
        if (interval) firstReported_ = *interval;
    }
    const bool afterDelivered = previousDelivered_;
    time_ = time;
    lastStamp_ = std::max(lastStamp_, stamp);
    frameEnded_ = lastOfFrame;
    previousDelivered_ = false;

    NormalisedMotion out;
    out.time = time;
    const double scale =
        reading.unit == MotionUnit::MetresPerSecondSquared ? 1.0 / kStandardGravityMs2 : 1.0;
    const double x = reading.x * scale, y = reading.y * scale, z = reading.z * scale;
    if (!reading.hasValues || (x == 0 && y == 0 && z == 0)) {
        ++empty_;
        ++emptyCount_;
        out.kind = NormalisedMotion::Kind::Empty;
        return out;
    }
    if (!plausibleReading(x, y, z, 0.0)) {
        ++implausibleCount_;
        out.kind = NormalisedMotion::Kind::Implausible;
        return out;
    }
    empty_ = 0;
    if (!gravityInWindow(x, y, z)) {
        noGravityWindow_ = true;
        ++withoutGravityCount_;
        out.kind = NormalisedMotion::Kind::WithoutGravity;
        return out;
    }
    noGravityWindow_ = false;
    gravitySeen_ = true;
    if (!directionKept_) {
        direction_.add(z);
        turnedRound_ = direction_.turnedRound();
        directionKept_ = direction_.clear(kJudgedAfter);
    }
    const double sign = turnedRound_ ? -1.0 : 1.0;
    out.x = sign * x;
    out.y = sign * y;
    out.z = sign * z;
    if (!delivered_) {
        out.dt = (interval ? *interval : spacing()) / 1000.0;
    } else if (exact && afterDelivered) {
        // The interval as the sensor reported it, so that readings at the chain's rate pass
        // through bit for bit.
        out.dt = reading.intervalUnit == MotionIntervalUnit::Seconds ||
                         (reading.intervalUnit == MotionIntervalUnit::Judged && !milliseconds_)
                     ? reading.interval
                     : reading.interval / 1000.0;
    } else {
        out.dt = (time - deliveredTime_) / 1000.0;
    }
    delivered_ = true;
    deliveredTime_ = time;
    previousDelivered_ = true;
    return out;
}

}  // namespace cpr
