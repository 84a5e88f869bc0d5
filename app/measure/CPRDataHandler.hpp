// The compression analyser: cuts the displacement signal into half-waves, pairs them into
// compressions (a negative half-wave right after a positive one), answers the live rate and
// depth checks, and sums a run up.
//
// A value is valid when its magnitude exceeds DATA_VALID_THRES. A half-wave opens at its first
// valid value and closes when the signal comes back inside the band; its sum holds the last
// in-band value before the excursion and every value beyond the band. Times are the analyser's
// clock at arrival (the platform clock in ms, or the clock a tool sets).
//
// The live checks look only at the newest PULSE_COUNT_FOR_LATEST_RATE + 1 and
// PULSE_COUNT_FOR_LATEST_DEPTH pulses, through an index of the complete pulses, so their cost
// does not grow with the run. The per-sample path allocates only when the lists outgrow their
// reserve. getDetailResult also saves the half-waves as "rawData.txt" in the document
// directory through the save-data store.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

constexpr double DATA_VALID_THRES = 0.5;            // displacement units
constexpr double PULSE_COUNT_FOR_LATEST_RATE = 5;   // pulses
constexpr double PULSE_MIN_AVERAGE_PERIOD = 500;    // ms
constexpr double PULSE_MAX_AVERAGE_PERIOD = 600;    // ms
constexpr double PULSE_COUNT_FOR_LATEST_DEPTH = 5;  // pulses
constexpr double PULSE_MIN_DEPTH_IOS = 19;          // depth measure
constexpr double PULSE_MIN_DEPTH_OTHER = 17;        // depth measure
constexpr double PULSE_MAX_DEPTH = 27.5;            // depth measure
constexpr double RECOIL_MAX_DIFF = 4;               // depth measure
constexpr double PAUSE_MIN_GAP = 3000;              // ms
constexpr double DEPTH_CM_DIVISOR_IOS = 6.8;        // depth measure per cm
constexpr double DEPTH_CM_DIVISOR_OTHER = 5.8;      // depth measure per cm
constexpr double DEPTH_CM_OFFSET = -2;              // cm
constexpr std::string_view kRawDataFile = "rawData.txt";
constexpr std::size_t kHalfWaveReserve = 8192;  // records: over half an hour of compressions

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

struct RateCheck {
    int code = 0;                  // 1 too slow, -1 too fast, 0 in range or unknown
    std::optional<double> period;  // ms, mean over the latest pulses
};

class CPRDataHandler {
  public:
    static constexpr const char* kModuleName = "ProjectObject/CPRDataHandler";
    using Callback = std::function<void(double, std::optional<double>)>;
    using Clock = std::function<double()>;

    explicit CPRDataHandler(App& app);

    void startCPR(Callback callback);
    void stopCPR();

    std::pair<std::optional<double>, std::optional<double>> getCPRStartStopTime() const {
        return {startTime_, stopTime_};
    }
    struct WaveResult {
        const std::vector<double>& sums;
        const std::vector<HalfWave>& records;
        std::size_t next;  // count of closed half-waves + 1
    };
    WaveResult getWaveResult() const { return {sums_, records_, sums_.size() + 1}; }
    RateCheck getLastestPulseRate() const;
    bool isLatestdepthInRange() const;
    // The summary; also saves "rawData.txt" (its outcome does not change the result).
    DetailResult getDetailResult();
    // The summary alone.
    DetailResult summarise() const;
    // The half-waves as "rawData.txt" holds them.
    plat::Value rawData() const;

    void setValdThres(double v) { validThres_ = v; }
    void setPulseCountRate(double v) { pulseCountRate_ = v; }
    void setPulseMinAverPeriod(double v) { minAveragePeriod_ = v; }
    void setPulseMaxAverPeriod(double v) { maxAveragePeriod_ = v; }
    void setPluseCountDepth(double v) { pulseCountDepth_ = v; }
    void setPulseMinDepth(double v) { minDepth_ = v; }
    void setPulseMaxDepth(double v) { maxDepth_ = v; }
    void setMaxDiff(double v) { recoilMaxDiff_ = v; }

    double pulseMinDepth() const { return minDepth_; }
    double depthCmDivisor() const { return depthCmDivisor_; }

    // The per-sample function that the chain calls.
    void handleSample(double x, std::optional<double> interval);
    // Replaces the platform clock (tools replaying recordings with their own times).
    void setClock(Clock clock) { clock_ = std::move(clock); }

  private:
    void segment(double x, double now);
    void closeHalfWave(double now);

    App& app_;
    Clock clock_;
    Callback callback_;

    double validThres_ = DATA_VALID_THRES;
    double pulseCountRate_ = PULSE_COUNT_FOR_LATEST_RATE;
    double minAveragePeriod_ = PULSE_MIN_AVERAGE_PERIOD;
    double maxAveragePeriod_ = PULSE_MAX_AVERAGE_PERIOD;
    double pulseCountDepth_ = PULSE_COUNT_FOR_LATEST_DEPTH;
    double minDepth_;
    double maxDepth_ = PULSE_MAX_DEPTH;
    double recoilMaxDiff_ = RECOIL_MAX_DIFF;
    double depthCmDivisor_;

    std::optional<double> startTime_, stopTime_, openTime_;
    double runningSum_ = 0;
    std::vector<double> sums_;
    std::vector<HalfWave> records_;
    std::vector<std::size_t> pulses_;  // 1-based indices of the complete-pulse records
};

}  // namespace cpr
