/*
 * Builds the four shared transition records when the module loads, each a table of an effect name
 * and the common time.
 */
#include "app/core/GlobalData.hpp"

namespace cpr {

namespace {

plat::TablePtr transition(const char* effect) {
    return plat::Table::object({{"effect", effect}, {"time", GlobalData::kTransitionTime}});
}

}  // namespace

GlobalData::GlobalData(App&)
    : SLIDE_LEFT(transition("slideLeft")),
      SLIDE_RIGHT(transition("slideRight")),
      CROSS_FADE(transition("crossFade")),
      FADE(transition("fade")) {}

}  // namespace cpr
