// The motion signal chain as an app module: feeds SignalChain from the accelerometer on a
// device, or from the simulator's recorded sequence replayed by a timer, and hands each value
// at once to a single consumer.
//
// On a device the readings go through a Resampler, so that the chain gets readings at exactly
// its rate however fast and evenly the sensor delivers; readings that already come at the rate
// pass through it unchanged.
//
// The replay timer fires at most once per display frame; each tick runs every sample that has
// come due since the start, taking the sample whose position equals the write slot, with
// dt = 1 / rate. A reading that no sensor can give (not finite, or beyond kMaxPlausibleG) is
// dropped and counted, so that one bad event cannot stop the run; on a device it is dropped
// before the resampler, which would otherwise spread it over the readings around it, and its
// interval is kept so that the next reading still comes at its true time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/core/App.hpp"
#include "app/measure/Resampler.hpp"
#include "app/measure/SignalChain.hpp"
#include "app/measure/SimRecording.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Sensor.hpp"

namespace cpr {

class CPRDetect {
  public:
    static constexpr const char* kModuleName = "ProjectObject/CPRDetect";
    // (high-passed displacement, reported interval in s; none on the replay path)
    using Callback = std::function<void(double, std::optional<double>)>;

    explicit CPRDetect(App& app);
    ~CPRDetect();
    CPRDetect(const CPRDetect&) = delete;
    CPRDetect& operator=(const CPRDetect&) = delete;

    // False, changing nothing, while a run is on.
    bool start(Callback callback);
    void stop();
    bool running() const { return running_; }

    // The new rate, or nothing when refused (during a run, or outside 10..100).
    std::optional<double> setFreq(double rate);
    double freq() const { return chain_.rate(); }
    void setBeta(double beta);
    void setAlphaVel(double alpha);
    void setAlphaDisp(double alpha);

    // One reading from the sensor, through the resampler: each reading it makes runs the step
    // with dt of one period (or, passed through, the reading's own interval).
    void feed(const plat::AccelReading& reading);
    // The step for one reading; `reported` is what the callback receives as the interval.
    void step(double x, double y, double z, double dt, std::optional<double> reported);

    // The time of the reading being handed on (ms on the loop clock). On a device it is the
    // readings' own time line: the arrival of the run's first reading, then the sum of their
    // intervals, so that a page too busy to take the events as they come (a burst after a
    // stall) still times each compression as the sensor took it. On the replay path, the
    // loop clock.
    double readingTime() const;

    const SignalChain& chain() const { return chain_; }
    // Readings of this run dropped because no sensor could have given them.
    std::uint64_t droppedReadings() const {
        return chain_.implausibleReadings() + implausibleEvents_;
    }

  private:
    void startReplay();
    void replayDue(double now);

    App& app_;
    bool running_ = false;
    Callback callback_;
    SignalChain chain_;
    Resampler resampler_;
    double carriedInterval_ = 0;          // s of dropped sensor readings, added to the next one
    std::optional<double> firstArrival_;  // ms: the loop time of the run's first reading
    std::optional<double> readingTime_;   // ms: of the reading being handed on (device)
    std::uint64_t implausibleEvents_ = 0;

    std::optional<plat::TimerId> replayTimer_;
    SimRecording replay_;
    ReplaySchedule schedule_;
    std::optional<std::uint64_t> sensorSubscription_;
};

}  // namespace cpr
