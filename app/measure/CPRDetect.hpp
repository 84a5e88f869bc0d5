// The motion signal chain: accelerometer readings in, one high-passed displacement value per
// accepted reading out, handed at once to a single consumer.
//
// Per reading: the signed magnitude r (negative when z < 0), a gravity low-pass, the dynamic
// acceleration r - gravity in thousandths of g, trapezoidal integration to velocity, a
// high-pass, integration to displacement, a second high-pass. Downward movement of a phone
// lying screen-up gives positive displacement. A reading whose interval exceeds
// CPR_MAX_INTERVAL_PERIODS sampling periods is dropped. The state is a fixed ring of
// CPR_RING_SIZE slots; nothing is allocated per reading.
//
// Sources: on a device the accelerometer at the sampling rate; in the simulator the recorded
// sequence of SimData, replayed at the sampling rate by a timer: each tick runs every sample
// that has come due since the start (timers fire at most once per display frame), taking the
// sample whose position equals the write slot, with dt = 1 / rate.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "app/core/App.hpp"
#include "app/measure/SimData.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Sensor.hpp"

namespace cpr {

constexpr double CPR_DEFAULT_FREQ = 100.0;        // readings per second
constexpr double CPR_MIN_FREQ = 10.0;             // readings per second
constexpr double CPR_MAX_FREQ = 100.0;            // readings per second
constexpr double CPR_DEFAULT_BETA = 0.01;         // gravity weight
constexpr double CPR_DEFAULT_ALPHA_VEL = 0.9;     // velocity high-pass coefficient
constexpr double CPR_DEFAULT_ALPHA_DISP = 0.9;    // displacement high-pass coefficient
constexpr double CPR_ACCEL_SCALE = 1000.0;        // g -> thousandths of g
constexpr int CPR_RING_SIZE = 1000;               // slots
constexpr double CPR_MAX_INTERVAL_PERIODS = 4.0;  // sampling periods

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
    double freq() const { return freq_; }
    void setBeta(double beta);
    void setAlphaVel(double alpha);
    void setAlphaDisp(double alpha);

    // One reading from a source: runs the step with its raw axes and its reported interval.
    void feed(const plat::AccelReading& reading) {
        step(reading.x, reading.y, reading.z, reading.interval, reading.interval);
    }
    // The step for one reading; `reported` is what the callback receives as the interval.
    void step(double x, double y, double z, double dt, std::optional<double> reported);

    int writeSlot() const { return writeSlot_; }        // 1..CPR_RING_SIZE
    int previousSlot() const { return previousSlot_; }  // 0 before the first reading of a run
    // The high-passed displacement stored in a slot (1..CPR_RING_SIZE).
    double highDisplacementAt(int slot) const { return highDisp_[slot - 1]; }

  private:
    void startReplay();
    void replayDue(double now);

    App& app_;
    bool running_ = false;
    Callback callback_;
    double freq_ = CPR_DEFAULT_FREQ;
    double beta_ = CPR_DEFAULT_BETA;
    double alphaVel_ = CPR_DEFAULT_ALPHA_VEL;
    double alphaDisp_ = CPR_DEFAULT_ALPHA_DISP;
    double maxInterval_ = CPR_MAX_INTERVAL_PERIODS / CPR_DEFAULT_FREQ;  // s

    int writeSlot_ = 1;
    int previousSlot_ = 0;
    using Series = std::array<double, CPR_RING_SIZE>;
    Series rawX_{}, rawY_{}, rawZ_{}, gravity_{}, dynamic_{}, velocity_{}, highVel_{}, disp_{},
        highDisp_{};

    std::optional<plat::TimerId> replayTimer_;
    std::span<const SimSample> replay_;
    std::optional<std::uint64_t> sensorSubscription_;
    double replayStart_ = 0.0;    // ms
    std::uint64_t replayed_ = 0;  // samples replayed in this run
};

}  // namespace cpr
