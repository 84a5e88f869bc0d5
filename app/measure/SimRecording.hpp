// The recorded motion sequence that stands in for the accelerometer in the simulator, and the
// schedule of its replay.
//
// A recording is a list of samples in g with the interval at which each was taken (s; the
// generated file calls it `timne`; the replay does not read it). The pass sequence is a run of good
// compressions, phone lying screen-up, 100 samples a second; its first 1000 samples hold a whole
// number of compression cycles so that the replay, which loops over them, is seamless. It is made
// by tools/simdata/generate.py.
#pragma once

#include <cstdint>
#include <span>

namespace cpr {

struct SimSample {
    double x, y, z;   // g
    double interval;  // s
};

using SimRecording = std::span<const SimSample>;

SimRecording passRecording();

// The replay runs at the sampling rate off a timer that fires at most once per display frame:
// each tick runs every sample that has come due since the start. The sample taken is the one
// whose position equals the chain's write slot, with dt = 1 / rate.
class ReplaySchedule {
  public:
    void start(double nowMs, double rate);
    // How many more samples are due at `nowMs` (call take() for each one run).
    std::uint64_t pending(double nowMs) const;
    void take() { ++replayed_; }
    double period() const { return period_; }  // ms

  private:
    double startMs_ = 0;
    double period_ = 10;  // ms
    std::uint64_t replayed_ = 0;
};

}  // namespace cpr
