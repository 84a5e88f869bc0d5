/*
 * Exposes the compiled-in sample table as a span, the first entry of simData.
 */
#include "app/measure/SimData.hpp"

namespace cpr {

namespace {

constexpr SimSample kPassData[] = {
#include "app/measure/SimDataSamples.inc"
};

}  // namespace

SimData::SimData(App&) : simData{passData()} {}

SimData::Recording SimData::passData() {
    return Recording(kPassData);
}

}  // namespace cpr
