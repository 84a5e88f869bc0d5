// The compression analyser: cuts the displacement signal into half-waves, pairs them into
// compressions (a negative half-wave right after a positive one), answers the live rate and
// depth checks, and sums a run up.
//
// A value is valid when its magnitude exceeds kValidThreshold. A half-wave opens at its first
// valid value and closes when the signal comes back inside the band; its sum holds the last
// in-band value before the excursion and every value beyond the band. Times are given with
// each value (ms); the analyser keeps no clock.
//
// The live checks look only at the newest kPulsesForRate + 1 and kPulsesForDepth pulses,
// through an index of the complete pulses, so their cost does not grow with the run. The lists
// grow by about two records per compression for the whole run, as the half-waves are the run's
// record; add() allocates only when they outgrow their reserve.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace cpr {

constexpr double kValidThreshold = 0.5;         // displacement units
constexpr double kPulsesForRate = 5;            // pulses
constexpr double kMinMeanPeriodMs = 500;        // ms: shorter is too fast
constexpr double kMaxMeanPeriodMs = 600;        // ms: longer is too slow
constexpr double kPulsesForDepth = 5;           // pulses
constexpr double kMinDepthIos = 19;             // depth measure
constexpr double kMinDepthOther = 17;           // depth measure
constexpr double kMaxDepth = 27.5;              // depth measure
constexpr double kRecoilMaxDiff = 4;            // depth measure
constexpr double kPauseMinGapMs = 3000;         // ms
constexpr double kDepthPerCmIos = 6.8;          // depth measure per cm
constexpr double kDepthPerCmOther = 5.8;        // depth measure per cm
constexpr double kDepthCmOffset = -2;           // cm
constexpr std::size_t kHalfWaveReserve = 8192;  // records: over half an hour of compressions

// The depth constants differ between iOS and the other platforms.
enum class DevicePlatform { Ios, Other };

struct DetailResult {
    double totalPlayTime = 0;     // ms
    double averagePulseRate = 0;  // ms per pulse
    double fractionTime = 0;      // ms of pause
    int totalPulse = 0;
    int correctDepthCount = 0;
    int correctRecoilCount = 0;
    int tooDeepCount = 0;
    int tooNarrowCount = 0;
    double averageDepth = 0;  // cm
};

struct HalfWave {
    double startTime = 0;  // ms
    double endTime = 0;    // ms
    bool isCompletePulse = false;
};

enum class RateVerdict { InRange, TooSlow, TooFast };

// The numbers the rate check's verdicts stand for where they leave the program (1 too slow,
// -1 too fast, 0 in range or unknown).
constexpr int rateCode(RateVerdict v) {
    return v == RateVerdict::TooSlow ? 1 : v == RateVerdict::TooFast ? -1 : 0;
}

struct RateCheck {
    RateVerdict verdict = RateVerdict::InRange;  // in range also when unknown
    std::optional<double> period;                // ms, mean over the latest pulses
};

class Analyser {
  public:
    explicit Analyser(DevicePlatform platform = DevicePlatform::Other);

    // Begins a run: forgets every half-wave and time.
    void reset();
    // One displacement value arriving at `nowMs`.
    void add(double x, double nowMs);

    // Times of the first and the latest valid value; none before the first.
    std::optional<double> startTime() const { return startTime_; }
    std::optional<double> stopTime() const { return stopTime_; }
    std::span<const double> halfWaveSums() const { return sums_; }
    std::span<const HalfWave> halfWaves() const { return records_; }

    RateCheck latestRate() const;
    // True when the latest kPulsesForDepth pulses all lie outside the depth band (edges
    // count as outside); false with fewer pulses.
    bool latestDepthOutOfBand() const;
    // Whether the latest compression came back fully, as the summary counts recoil; none
    // before the first.
    std::optional<bool> latestRecoilFull() const;
    DetailResult summarise() const;

    void setValidThreshold(double v) { validThreshold_ = v; }
    void setPulsesForRate(double v) { pulsesForRate_ = v; }
    void setMinMeanPeriod(double ms) { minMeanPeriod_ = ms; }
    void setMaxMeanPeriod(double ms) { maxMeanPeriod_ = ms; }
    void setPulsesForDepth(double v) { pulsesForDepth_ = v; }
    void setMinDepth(double v) { minDepth_ = v; }
    void setMaxDepth(double v) { maxDepth_ = v; }
    void setRecoilMaxDiff(double v) { recoilMaxDiff_ = v; }

    double minDepth() const { return minDepth_; }
    double maxDepth() const { return maxDepth_; }
    double depthPerCm() const { return depthPerCm_; }

  private:
    void segment(double x, double now);
    void closeHalfWave(double now);

    double validThreshold_ = kValidThreshold;
    double pulsesForRate_ = kPulsesForRate;
    double minMeanPeriod_ = kMinMeanPeriodMs;
    double maxMeanPeriod_ = kMaxMeanPeriodMs;
    double pulsesForDepth_ = kPulsesForDepth;
    double minDepth_;
    double maxDepth_ = kMaxDepth;
    double recoilMaxDiff_ = kRecoilMaxDiff;
    double depthPerCm_;

    std::optional<double> startTime_, stopTime_, openTime_;
    double runningSum_ = 0;
    std::vector<double> sums_;
    std::vector<HalfWave> records_;
    std::vector<std::size_t> pulses_;  // indices of the complete-pulse records (returns)
};

}  // namespace cpr
