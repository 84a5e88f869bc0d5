// Accelerometer recordings made with sensor-logging apps, read into the meter's terms: time in
// seconds, axes in g, z near -1 g with the phone lying screen-up at rest.
//
// Formats, told apart by the header: the native CSV "t,x,y,z"; phyphox ("Time (s)",
// "Acceleration x (m/s^2)"... or "Time (s)","X (m/s^2)"...; comma, tab or semicolon separated,
// decimal comma with semicolons); Sensor Logger ("time,seconds_elapsed,z,y,x", seconds_elapsed
// is used); Physics Toolbox ("time,gFx,gFy,gFz,...", time in seconds or as hh:mm:ss:SSS).
// Units and direction are read from the data: a median magnitude near 9.8 means m/s², near 1
// means g; a positive median z means the axes point the other way and are turned round. A
// recording whose magnitude is near 0 holds acceleration without gravity and is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Sensor.hpp"

namespace cpr {

constexpr double STANDARD_GRAVITY = 9.80665;  // m/s² per g

struct RecordedReading {
    double t;        // s
    double x, y, z;  // g
};

struct Recording {
    std::string format;                   // "native", "phyphox", "sensor-logger", "physics-toolbox"
    bool metresPerSecondSquared = false;  // the file was in m/s²
    bool turnedRound = false;             // the file's axes pointed the other way
    std::vector<RecordedReading> readings;
};

struct RecordingResult {
    std::optional<Recording> recording;
    std::string error;  // "FILE:LINE: what" (or "FILE: what" for the whole file)
};

// `source` names the file in messages.
RecordingResult parseRecording(std::string_view text, std::string_view source);
// Reads the file ("-" is standard input) and parses it.
RecordingResult readRecording(const std::string& path);

// The recording as sensor readings arriving from `startMs` on the loop clock: each reading's
// arrival is its time in ms after the first row's, its interval the time since the row
// before (the first row's is 1 / rate). For feeding the accelerometer (--motion).
std::vector<plat::AccelReading> toReadings(const Recording& recording, double rate, double startMs);

}  // namespace cpr
