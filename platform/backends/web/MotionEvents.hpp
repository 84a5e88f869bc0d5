// The browser's devicemotion events as the platform's accelerometer readings, as the browser
// gives them: accelerationIncludingGravity in m/s² (or no values when it is null or not
// numbers), `interval` in whatever unit the browser uses (seconds or milliseconds), and the
// event's time stamp on the page's clock. Browsers differ in the direction of the axes, the
// unit of the interval, whether they give one, and how their events are spaced; the meter
// judges each from the readings (app/measure/MotionNormaliser), as cpr-meter does from files.
#pragma once

#include "platform/core/Sensor.hpp"

namespace plat::web {

struct MotionEvent {
    double x = 0, y = 0, z = 0;  // m/s², as the browser gives them
    bool hasGravity = true;      // false: accelerationIncludingGravity was null
    double interval = 0;         // as the browser gives it: s or ms; 0 when absent
    double timeStamp = 0;        // ms, the event's time stamp
};

// The reading for an event arriving at loop time `loopTime` (ms).
AccelReading motionReading(const MotionEvent& event, double loopTime);

}  // namespace plat::web
