/*
 * Turns unevenly spaced samples into evenly spaced ones and hands each to a callback. Both entry
 * points reduce an event to a span since the last one, event() by subtracting times and
 * eventAfter() by advancing the clock itself. after() then passes the event on, interpolates or
 * restarts. ahead_ carries the position of the output grid from one span to the next.
 */
#include "app/measure/Resampler.hpp"

#include <cmath>

namespace cpr {

Resampler::Resampler(Sink sink, double rate)
    : sink_(std::move(sink)),
      rate_(rate),
      period_(1.0 / rate),
      maxGap_(kMaxIntervalPeriods / rate) {}

void Resampler::reset() {
    started_ = false;
}

void Resampler::emit(double t, double x, double y, double z, double dt) {
    if (sink_) sink_({t, x, y, z, dt});
}

void Resampler::event(double t, double x, double y, double z) {
    if (!std::isfinite(t)) return;
    if (!started_) {
        first(t, x, y, z, period_);
        return;
    }
    if (!(t > lastT_)) return;
    const double span = t - lastT_;
    lastT_ = t;
    after(span, x, y, z);
}

void Resampler::eventAfter(double interval, double x, double y, double z) {
    if (!std::isfinite(interval)) return;
    if (!started_) {
        // Intervals alone give no absolute time, so this clock starts at 0 and later times are
        // sums of intervals.
        first(0, x, y, z, interval);
        return;
    }
    if (!(interval > 0)) return;
    lastT_ += interval;
    after(interval, x, y, z);
}

void Resampler::first(double t, double x, double y, double z, double dt) {
    started_ = true;
    lastT_ = t;
    ahead_ = period_;
    onEvent_ = true;
    emit(t, x, y, z, dt);
    lastX_ = x;
    lastY_ = y;
    lastZ_ = z;
}

// lastT_ is already the new event's time.
void Resampler::after(double span, double x, double y, double z) {
    const double from = lastT_ - span;
    if (span > maxGap_) {
        // Not bridged: the chain sees the gap and starts again from this event.
        emit(lastT_, x, y, z, span);
        ahead_ = period_;
        onEvent_ = true;
    } else if (onEvent_ && std::abs(span - period_) <= kOnEvent) {
        emit(lastT_, x, y, z, span);
        ahead_ = period_;
    } else {
        // With a 10 ms period, ahead_ at 10 ms and a span of 16 ms, one reading goes out at f =
        // 0.625, at ends at 20 and ahead_ becomes 4 ms.
        double at = ahead_;
        onEvent_ = false;
        for (; at <= span + kOnEvent; at += period_) {
            if (span - at <= kOnEvent) {
                emit(lastT_, x, y, z, period_);
                onEvent_ = true;
                // Snaps to the event, so the loop's increment leaves ahead_ at one period.
                at = span;
            } else {
                const double f = at / span;
                emit(from + at, lastX_ + (x - lastX_) * f, lastY_ + (y - lastY_) * f,
                     lastZ_ + (z - lastZ_) * f, period_);
            }
        }
        ahead_ = at - span;
    }
    lastX_ = x;
    lastY_ = y;
    lastZ_ = z;
}

}  // namespace cpr
