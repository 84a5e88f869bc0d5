/*
 * Turns one browser motion event into an accelerometer reading, copying the axes only when the
 * event has them.
 */
#include "platform/backends/web/MotionEvents.hpp"

#include <cmath>

namespace plat::web {

AccelReading motionReading(const MotionEvent& event, double loopTime) {
    AccelReading r;
    r.hasValues = event.hasGravity;
    if (r.hasValues) {
        r.x = event.x;
        r.y = event.y;
        r.z = event.z;
    }
    r.unit = AccelUnit::MetresPerSecondSquared;
    r.interval = event.interval;
    r.intervalUnit = IntervalUnit::Unknown;
    r.time = loopTime;
    // A NaN, infinite, zero or negative stamp counts as absent and is stored as 0.
    r.hasStamp = std::isfinite(event.timeStamp) && event.timeStamp > 0;
    r.stamp = r.hasStamp ? event.timeStamp : 0;
    return r;
}

}  // namespace plat::web
