// Runs the meter's measurement over a recording, or over the simulator's sequence, and
// collects what the reports show. A recording's readings are resampled onto the chain's rate
// by the device path's Resampler, then pass the signal chain's step (with its interval guard)
// and the analyser exactly as on a device; the analyser's clock is each reading's time.
//
// A recording is read once. Its units and axis direction are known only when the whole file
// has been seen, so a MeterSession fed the file's own readings measures every way the file
// can be read (g or m/s², as it is or turned round) side by side, and finish() keeps the one
// the reader's decision names; one made for a single way measures that way alone, as it
// would among all (analyseFile picks it from the file's beginning). Nothing grows with the file's
// length but the analyser's half-waves (the run's record) and, with a chart, a trace of bounded
// size.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/measure/Analyser.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/Recording.hpp"
#include "app/measure/Resampler.hpp"
#include "app/measure/SignalChain.hpp"

namespace cpr::meter {

// The shortest run the app scores: it offers End only after this much measured span.
constexpr double kMinScoredSeconds = 60;  // s

struct MeterOptions {
    std::string platform = "android";  // "android" or "ios": the depth constants differ
    double rate = 100;                 // readings per second the chain runs at
    long checkInterval = 0;            // live checks after every N-th accepted reading; 0: none
    bool keepTrace = false;            // keep the displacement trace (for the chart)
    bool keepHalfWaves = true;         // copy the half-waves into the run
};

struct LiveCheck {
    std::size_t readingIndex;  // 1-based, among the recording's readings
    RateCheck rate;
    bool depth;
};

// The displacement trace in bounded memory: every value while they fit in kMaxBuckets, then
// the lowest and the highest value of each of kMaxBuckets / 2 to kMaxBuckets equal spans of
// time, which a chart of any width draws as it would draw every value, to within a column.
class ChartTrace {
  public:
    static constexpr std::size_t kMaxBuckets = 1 << 16;

    struct Bucket {
        double lo, loT, hi, hiT;  // displacement units, ms
        std::size_t count;
    };
    void add(double time, double displacement);
    const std::vector<Bucket>& buckets() const { return buckets_; }
    bool empty() const { return buckets_.empty(); }
    double firstTime() const { return first_; }
    double lastTime() const { return last_; }
    double bucketWidth() const { return width_; }  // ms; 0 while every value is kept

  private:
    void coarsen();
    std::size_t index(double time) const;

    std::vector<Bucket> buckets_;
    double first_ = 0, last_ = 0;
    double width_ = 0;
};

// The chart's columns, at most two points per pixel column: the lowest and the highest value
// of the column, in the order they came.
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

// What the input was, as the reports state it.
struct InputFacts {
    std::string format;  // recording format, or "simulator"
    bool metresPerSecondSquared = false;
    bool turnedRound = false;
    std::size_t readings = 0;      // the file's readings
    double firstTime = 0;          // s, of the first reading
    double lastTime = 0;           // s, of the last reading
    double readingsPerSecond = 0;  // the file's mean rate; 0 with fewer than two readings
    std::size_t resampled = 0;     // readings at the chain's rate handed to the chain
    std::size_t accepted = 0;      // of those, the chain's interval guard let through
    double chainRate = 0;          // readings per second
};

struct MeterRun {
    std::string source;
    std::string platform;
    InputFacts input;
    bool anyValid = false;
    DetailResult detail;
    ResultSceneParams result;
    ResultFigures figures;
    ResultVerdict passes;
    bool longEnough = false;  // the measured span reaches kMinScoredSeconds
    bool overall = false;     // every figure passes and the run is long enough
    std::size_t halfWaveCount = 0;
    std::vector<double> halfWaveSums;  // with keepHalfWaves
    std::vector<HalfWave> halfWaves;   // with keepHalfWaves
    double pulseMinDepth = 0, pulseMaxDepth = 0;
    double depthPerCm = 0;
    std::vector<LiveCheck> checks;
    std::optional<ChartTrace> trace;  // with keepTrace
};

// One recording's readings, one at a time, in file order.
class MeterSession {
  public:
    // With `converted` false, readings come in the file's own units and direction and every
    // reading of them is measured; with true, they are already in g and in the meter's
    // direction.
    explicit MeterSession(const MeterOptions& options, bool converted = false);
    // One way of reading: readings in the file's own units and direction, which `scale` (a
    // RecordingUnits::scale) turns into g in the meter's direction, exactly as the way of that
    // scale measures them among all.
    MeterSession(const MeterOptions& options, double scale);
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    void reading(const RecordedReading& r);
    void readings(std::span<const RecordedReading> batch);
    // The run, summed up, as `units` (the reader's decision) reads the file; a session of one
    // way of reading must have been made with `units`' scale.
    MeterRun finish(const RecordingUnits& units);

  private:
    MeterSession(const MeterOptions& options, const std::vector<double>& scales);
    // One way of reading the file. A track turned round from another (`mirrorOf`) takes that
    // track's values negated, which is what its own chain would give (SignalChain::turnRound),
    // until a reading with z exactly 0 breaks the symmetry: from then on it runs its own chain.
    struct Track {
        double scale;
        int mirrorOf = -1;
        SignalChain chain;
        Analyser analyser;
        std::size_t accepted = 0;
        std::vector<LiveCheck> checks;
        std::optional<ChartTrace> trace;
    };
    void resampled(const ResampledReading& r);
    void measure(const ResampledReading& r, std::size_t readingIndex, bool metres);
    static void accepted(Track& track, const MeterOptions& options, double displacement,
                         double nowMs, std::size_t readingIndex);
    static MeterRun collect(Track& track, const MeterOptions& options);
    friend MeterRun simulate(double seconds, const MeterOptions& options);

    static constexpr std::size_t kTracks = 4;  // g or m/s², as it is or turned round

    MeterOptions options_;
    std::vector<Track> tracks_;
    Resampler resampler_;
    InputFacts input_;
};

MeterRun analyse(const Recording& recording, const MeterOptions& options);
MeterRun simulate(double seconds, const MeterOptions& options);

}  // namespace cpr::meter
