// Runs the meter's measurement over a recording, or over the simulator's sequence, and
// collects what the reports show. Readings pass the signal chain's step (with its interval
// guard) and the analyser exactly as on a device; the analyser's clock is each reading's time.
// A recording streams through a MeterSession reading by reading, so its length costs no
// memory beyond the analyser's half-waves. The chart's trace is kept whole, or, when the span
// of the accepted readings is known beforehand, as the lowest and highest value of each of the
// chart's pixel columns.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/measure/Analyser.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/Recording.hpp"
#include "app/measure/SignalChain.hpp"

namespace cpr::meter {

struct MeterOptions {
    std::string platform = "android";  // "android" or "ios": the depth constants differ
    double rate = 100;                 // readings per second
    long checkInterval = 0;            // live checks after every N-th accepted reading; 0: none
    bool keepTrace = false;            // keep the displacement trace (for the chart)
    bool keepHalfWaves = true;         // copy the half-waves into the run
    // With keepTrace: the times (ms) of the first and the last accepted reading, when known
    // before the readings come; the trace is then kept per chart column.
    std::optional<std::pair<double, double>> chartSpan;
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

// The chart's trace, at most two points per pixel column: the lowest and the highest value of
// the column, in the order they came.
class ChartColumns {
  public:
    // `t0` and `t1` (ms): the first and the last time of the trace.
    ChartColumns(double t0, double t1);
    void add(double time, double displacement);

    struct Column {
        double lo, loT, hi, hiT;
        std::size_t count;
    };
    double t0() const { return t0_; }
    double t1() const { return t1_; }
    double width() const { return width_; }  // px
    double xAt(double time) const;
    const std::vector<Column>& columns() const { return columns_; }

  private:
    double t0_, t1_, width_;
    int column_ = 0;
    std::vector<Column> columns_;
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
    std::size_t halfWaveCount = 0;
    std::vector<double> halfWaveSums;  // with keepHalfWaves
    std::vector<HalfWave> halfWaves;   // with keepHalfWaves
    double pulseMinDepth = 0, pulseMaxDepth = 0;
    std::vector<LiveCheck> checks;
    std::vector<TracePoint> trace;           // with keepTrace and no chartSpan
    std::optional<ChartColumns> chartTrace;  // with keepTrace and a chartSpan
};

// One recording's readings, one at a time, in file order.
class MeterSession {
  public:
    explicit MeterSession(const MeterOptions& options);
    void reading(const RecordedReading& r);
    // The run, summed up; `units` describes the file.
    MeterRun finish(const RecordingUnits& units);

  private:
    friend MeterRun simulate(double seconds, const MeterOptions& options);
    void accepted(double displacement, double nowMs, std::size_t readingIndex);
    MeterRun collect();

    MeterOptions options_;
    SignalChain chain_;
    Analyser analyser_;
    MeterRun run_;
    double previousT_ = 0;
};

MeterRun analyse(const Recording& recording, const MeterOptions& options);
MeterRun simulate(double seconds, const MeterOptions& options);

}  // namespace cpr::meter
