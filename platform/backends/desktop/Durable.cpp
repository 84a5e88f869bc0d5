#include "platform/backends/desktop/DesktopDriverSet.hpp"

namespace plat::desktop {

namespace {

// Files::writeAtomically has synced the file and its folder already.
class SyncedFiles : public DurabilityDriver {
  public:
    void persist() override {}
};

}  // namespace

DurabilityDriver& durability() {
    static SyncedFiles files;
    return files;
}

}  // namespace plat::desktop
