/*
 * Builds the simulated recording from a table of samples that is included at compile time.
 */
#include "ProjectObject/SimData.hpp"

namespace cpr {

namespace {

constexpr SimSample kPassData[] = {
#include "ProjectObject/SimDataSamples.inc"
};

}  // namespace

SimData::SimData(App&) : simData{passData()} {}

SimData::Recording SimData::passData() {
    return Recording(kPassData);
}

}  // namespace cpr
