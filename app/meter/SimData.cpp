/*
 * Fills the list with one recording, picked by index 1.
 */
#include "app/meter/SimData.hpp"

namespace cpr {

SimData::SimData(App&) : simData{passRecording()} {}

}  // namespace cpr
