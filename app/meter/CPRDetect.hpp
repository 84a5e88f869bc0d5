// The motion signal chain as an app module: feeds SignalChain from the accelerometer on a
// device, or from the simulator's recorded sequence replayed by a timer, and hands each value
// at once to a single consumer.
//
// On a device the sensor's raw readings are made the meter's own by a MotionNormaliser (units,
// axes, the time line, readings without values or gravity) and then go through a Resampler,
// so that the chain gets readings at exactly its rate however fast and evenly the sensor
// delivers; readings that already come at the rate pass through both unchanged. A reading the
// normaliser sets aside (no values, none a sensor could give, no gravity) is counted, and the
// next one comes after the whole gap, so a long gap is one the chain and the analyser see. Each
// value goes to the consumer with the time the sensor took it. Whether the readings carry
// gravity is judged here from the run's readings and told through plat::MotionStatus; each
// run judges afresh.
//
// The replay timer fires at most once per display frame; each tick runs every sample that has
// come due since the start, taking the sample whose position equals the write slot, with
// dt = 1 / rate, timed by the loop clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "app/core/App.hpp"
#include "app/measure/MotionNormaliser.hpp"
#include "app/measure/Resampler.hpp"
#include "app/measure/SignalChain.hpp"
#include "app/measure/SimRecording.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Sensor.hpp"

namespace cpr {

class CPRDetect {
  public:
    static constexpr const char* kModuleName = "ProjectObject/CPRDetect";
    // (high-passed displacement, the time its reading was taken in ms on the loop clock, the
    // reading's interval in s; none on the replay path)
    using Callback = std::function<void(double, double, std::optional<double>)>;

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

    // One reading from the sensor, through the normaliser and the resampler: each reading
    // the resampler makes runs the step with dt of one period (or, passed through, the
    // reading's own interval). `following` are the readings delivered after it in the frame.
    void feed(const plat::AccelReading& reading,
              std::span<const plat::AccelReading> following = {});
    // The step for one reading taken at `time` (ms); `reported` is what the callback receives
    // as the interval.
    void step(double x, double y, double z, double dt, double time, std::optional<double> reported);

    const SignalChain& chain() const { return chain_; }
    const MotionNormaliser& normaliser() const { return normaliser_; }
    // Readings of this run dropped because no sensor could have given them.
    std::uint64_t droppedReadings() const {
        return chain_.implausibleReadings() + normaliser_.implausibleCount();
    }
    // Events of this run that carried no reading.
    std::uint64_t emptyReadings() const { return normaliser_.emptyCount(); }

  private:
    void release();  // stop() without its log line
    void startReplay();
    void replayDue(double now);
    void tellMotionState(const NormalisedMotion& reading);

    App& app_;
    bool running_ = false;
    Callback callback_;
    SignalChain chain_;
    MotionNormaliser normaliser_;
    // The readings after the one being fed, as the normaliser takes them (a busy page's frame
    // of events: two seconds of them at 120 a second).
    std::array<RawMotion, 256> following_{};
    Resampler resampler_;
    std::optional<double> firstTime_;  // ms: when the run's first reading was taken

    std::optional<plat::TimerId> replayTimer_;
    SimRecording replay_;
    ReplaySchedule schedule_;
    std::optional<std::uint64_t> sensorSubscription_;
};

}  // namespace cpr
