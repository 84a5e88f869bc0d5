// Runs the meter's measurement code over a recording, or over the simulator's sequence, and
// collects what the reports show. Readings pass the signal chain's step (with its interval
// guard) and the analyser exactly as on a device; the analyser's clock is each reading's time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/measure/CPRDataHandler.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/Recording.hpp"

namespace cpr::meter {

struct MeterOptions {
    std::string platform = "android";  // "android" or "ios": the depth constants differ
    double rate = 100;                 // readings per second
    long checkInterval = 0;            // live checks after every N-th accepted reading; 0: none
    bool keepTrace = false;            // keep the displacement trace (for the chart)
};

struct LiveCheck {
    std::size_t readingIndex;  // 1-based, among the recording's readings
    RateCheck rate;
    bool depth;
};

struct TracePoint {
    double time;          // ms
    double displacement;  // displacement units
};

struct MeterRun {
    std::string source;
    std::string format;  // recording format, or "simulator"
    bool metresPerSecondSquared = false;
    bool turnedRound = false;
    std::size_t readings = 0;
    std::size_t accepted = 0;
    bool anyValid = false;
    DetailResult detail;
    ResultSceneParams result;
    ResultFigures figures;
    ResultVerdict passes;
    std::vector<double> halfWaveSums;
    std::vector<HalfWave> halfWaves;
    double pulseMinDepth = 0, pulseMaxDepth = 0;
    std::vector<LiveCheck> checks;
    std::vector<TracePoint> trace;
};

MeterRun analyse(const Recording& recording, const MeterOptions& options);
MeterRun simulate(double seconds, const MeterOptions& options);

}  // namespace cpr::meter
