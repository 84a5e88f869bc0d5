// In the browser the file system lives in memory until it is handed to IndexedDB: the page
// flushes it after each change (HOST.md, "persist").
#include <emscripten.h>

#include "platform/backends/web/WebDriverSet.hpp"

namespace plat::web {

namespace {

// clang-format off
EM_JS(void, hostPersist, (), {
    if (globalThis.cprHost && cprHost.persist) cprHost.persist();
});
// clang-format on

class IndexedDbFiles : public DurabilityDriver {
  public:
    void persist() override { hostPersist(); }
};

}  // namespace

DurabilityDriver& durability() {
    static IndexedDbFiles files;
    return files;
}

}  // namespace plat::web
