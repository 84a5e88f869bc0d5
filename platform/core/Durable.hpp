// After the files changed (an atomic write, a removal, a new folder): makes the change
// durable where the file system itself does not. On the desktop the write has already been
// flushed and this does nothing; in the browser it hands the changed file system to
// IndexedDB, so that a closed tab loses nothing.
#pragma once

namespace plat {

class DurabilityDriver {
  public:
    static constexpr const char* kDriverName = "DurabilityDriver";
    virtual ~DurabilityDriver() = default;
    virtual void persist() = 0;
};

void persistFileChanges();

}  // namespace plat
