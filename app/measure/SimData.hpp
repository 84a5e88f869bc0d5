// The recorded motion sequence that stands in for the accelerometer in the simulator.
//
// A recording is a list of samples in g with the interval at which each was taken (`timne`,
// s; the replay does not read it). `passData` is a run of good compressions, phone lying
// screen-up, 100 samples a second; its first 1000 samples hold a whole number of compression
// cycles so that the replay, which loops over them, is seamless. It is made by
// tools/simdata/generate.py. `recording()` yields entry `testDataIdx` (from 1) of `simData`.
#pragma once

#include <span>
#include <vector>

#include "app/core/App.hpp"

namespace cpr {

struct SimSample {
    double x, y, z;  // g
    double timne;    // s
};

class SimData {
  public:
    static constexpr const char* kModuleName = "ProjectObject/SimData";
    using Recording = std::span<const SimSample>;

    explicit SimData(App& app);

    static Recording passData();

    int testDataIdx = 1;
    std::vector<Recording> simData;

    Recording recording() const { return simData.at(static_cast<std::size_t>(testDataIdx - 1)); }
};

}  // namespace cpr
