// In the browser the file system lives in memory until it is handed to IndexedDB: the page
// flushes it after each change (HOST.md, "persist").
#include <emscripten.h>

#include "platform/core/Durable.hpp"

namespace plat {

// clang-format off
EM_JS(void, hostPersist, (), {
    if (globalThis.cprHost && cprHost.persist) cprHost.persist();
});
// clang-format on

void persistFileChanges() {
    hostPersist();
}

}  // namespace plat
