// In the browser the file system lives in memory until it is handed to IndexedDB: the page
// flushes it after each change (HOST.md, "persist").
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Platform.hpp"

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

// The page's word that its flushes keep failing (tried again and again, HOST.md "persist"): a
// warning in the trainer's own log, so that it stands beside the app's lines.
// The reason comes as bytes the page handed in, which are ours to free.
extern "C" EMSCRIPTEN_KEEPALIVE void cpr_saves_failed(char* reason, int length) {
    std::string text(reason ? reason : "", reason ? static_cast<std::size_t>(length) : 0);
    std::free(reason);
    auto* backend = plat::web::WebBackend::current();
    if (!backend) return;
    plat::Platform& platform = backend->platform();
    platform.loop().post([&platform, text] {
        platform.console().line(
            "WARNING: the saved files could not be written to the browser's storage: " + text);
    });
}
