#include "platform/core/Durable.hpp"

namespace plat {

// Files::writeAtomically has synced the file and its folder already.
void persistFileChanges() {}

}  // namespace plat
