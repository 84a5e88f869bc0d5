/*
 * Leaves Enter and back to the card's handlers; other keys count as taken while an alert is open.
 */
#include "platform/backends/web/WebAlerts.hpp"

namespace plat::web {

bool AlertCards::key(const std::string& name) {
    if (name == "enter") return confirmKey();
    if (name == "back") return backKey();
    return current() != nullptr;
}

}  // namespace plat::web
