// The simulator's recorded sequences as an app module. `recording()` yields entry
// `testDataIdx` (from 1, as the deployment numbers it) of `simData`.
#pragma once

#include <vector>

#include "app/core/App.hpp"
#include "app/measure/SimRecording.hpp"

namespace cpr {

class SimData {
  public:
    static constexpr const char* kModuleName = "ProjectObject/SimData";
    using Recording = SimRecording;

    explicit SimData(App& app);

    static Recording passData() { return passRecording(); }

    int testDataIdx = 1;
    std::vector<Recording> simData;

    Recording recording() const { return simData.at(static_cast<std::size_t>(testDataIdx - 1)); }
};

}  // namespace cpr
