/*
 * Forwards to the installed DurabilityDriver; with none installed, driver<D>() ends the program.
 */
#include "platform/core/Durable.hpp"

#include "platform/core/Drivers.hpp"

namespace plat {

void persistFileChanges() {
    driver<DurabilityDriver>().persist();
}

}  // namespace plat
