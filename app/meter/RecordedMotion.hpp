// A recording as the platform's accelerometer readings, for replaying it through the sensor.
#pragma once

#include <vector>

#include "app/measure/Recording.hpp"
#include "platform/core/Sensor.hpp"

namespace cpr {

// The readings arriving from `startMs` on the loop clock: each reading's arrival is its time
// in ms after the first row's, its interval the time since the row before (the first row's is
// 1 / rate).
std::vector<plat::AccelReading> toReadings(const Recording& recording, double rate, double startMs);

}  // namespace cpr
