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
    next_ = 0;
}

void Resampler::emit(double t, double x, double y, double z, double dt) {
    if (sink_) sink_({t, x, y, z, dt});
}

void Resampler::event(double t, double x, double y, double z) {
    if (!std::isfinite(t)) return;
    if (!started_) {
        started_ = true;
        originT_ = t;
        next_ = 1;
        emit(t, x, y, z, period_);
    } else {
        if (!(t > lastT_)) return;
        if (t - lastT_ > maxGap_) {
            // Not bridged: the chain sees the gap and starts again from this event.
            emit(t, x, y, z, t - lastT_);
            originT_ = t;
            next_ = 1;
        } else {
            const double span = t - lastT_;
            for (double at = originT_ + static_cast<double>(next_) * period_; at <= t;
                 at = originT_ + static_cast<double>(++next_) * period_) {
                const double f = (at - lastT_) / span;
                emit(at, lastX_ + (x - lastX_) * f, lastY_ + (y - lastY_) * f,
                     lastZ_ + (z - lastZ_) * f, period_);
            }
        }
    }
    lastT_ = t;
    lastX_ = x;
    lastY_ = y;
    lastZ_ = z;
}

}  // namespace cpr
