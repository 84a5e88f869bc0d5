// The compression analyser as an app module: owns the run state from one startCPR to the next,
// feeds Analyser with each value of CPRDetect and the time its reading was taken (which comes
// with the value: on a device the sensor's time line, not the value's arrival, so a page too
// busy to take the events as they come still times each compression as the sensor took it),
// and saves the half-waves as "rawData.txt" in the document directory through the save-data
// store when the run is summed up.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/core/App.hpp"
#include "app/measure/Analyser.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

constexpr std::string_view kRawDataFile = "rawData.txt";

class CPRDataHandler {
  public:
    static constexpr const char* kModuleName = "ProjectObject/CPRDataHandler";
    using Callback = std::function<void(double, std::optional<double>)>;

    explicit CPRDataHandler(App& app);

    void startCPR(Callback callback);
    void stopCPR();

    std::pair<std::optional<double>, std::optional<double>> getCPRStartStopTime() const {
        return {analyser_.startTime(), analyser_.stopTime()};
    }
    RateCheck latestRate() const { return analyser_.latestRate(); }
    bool latestDepthOutOfBand() const { return analyser_.latestDepthOutOfBand(); }
    // The summary; also saves "rawData.txt" (its outcome does not change the result).
    DetailResult getDetailResult();
    // The summary alone.
    DetailResult summarise() const { return analyser_.summarise(); }
    // The half-waves as "rawData.txt" holds them.
    plat::Value rawData() const;

    // The analysis itself: its lists, and the setters of its constants.
    Analyser& analyser() { return analyser_; }
    const Analyser& analyser() const { return analyser_; }

    // The per-sample function that the chain calls: the value, its reading's time (ms) and
    // interval.
    void handleSample(double x, double time, std::optional<double> interval);

  private:
    App& app_;
    Callback callback_;
    Analyser analyser_;
};

}  // namespace cpr
