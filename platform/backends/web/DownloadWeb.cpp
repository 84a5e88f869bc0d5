// In the browser a file for the user is a download: the browser saves it where its user keeps
// downloads, and the screen names the file.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "platform/backends/web/WebBackend.hpp"
#include "platform/core/Platform.hpp"
#include "platform/system/UserExport.hpp"

namespace plat::web {

namespace {

// clang-format off
EM_JS(int, hostDownload, (const char* name, const char* data, int length), {
    return cprHost.download(UTF8ToString(name), data, length) ? 1 : 0;
});
// clang-format on

}  // namespace

void offerDownloads(Platform& platform) {
    platform.get<UserExport>().setDelivery([](std::string_view name, std::string_view content) {
        const std::string file(name);
        const bool offered =
            hostDownload(file.c_str(), content.data(), static_cast<int>(content.size())) != 0;
        return Exported{offered, file, offered ? "" : "the browser offered no download"};
    });
}

}  // namespace plat::web
