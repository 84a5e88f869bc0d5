/*
 * Converts recorded rows, timed in seconds, into timed sensor readings.
 */
#include "app/meter/RecordedMotion.hpp"

namespace cpr {

std::vector<plat::AccelReading> toReadings(const Recording& recording, double rate,
                                           double startMs) {
    std::vector<plat::AccelReading> out;
    out.reserve(recording.readings.size());
    const auto& rows = recording.readings;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double interval = i == 0 ? 1.0 / rate : rows[i].t - rows[i - 1].t;
        // With startMs 5000, a row 0.02 s after the first arrives at 5020. An empty recording
        // never reaches front().
        out.push_back({rows[i].x, rows[i].y, rows[i].z, interval,
                       startMs + (rows[i].t - rows.front().t) * 1000.0});
    }
    return out;
}

}  // namespace cpr
