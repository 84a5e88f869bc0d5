// The deployment settings file, loaded and derived through the app as at start: any content
// is either refused with a readable reason that names the file, or gives settings from which
// the environment derivation runs.
#include <cstdlib>
#include <string>

#include "FuzzSupport.hpp"
#include "app/core/App.hpp"
#include "app/core/GeneralSetting.hpp"
#include "platform/core/Files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Platform& platform = fuzz_support::platform();
    const std::filesystem::path file =
        platform.files().pathFor("GeneralSetting.json", plat::Directory::Temporary);
    if (!platform.files()
             .write("GeneralSetting.json", plat::Directory::Temporary,
                    fuzz_support::text(data, size))
             .ok) {
        std::abort();
    }
    cpr::App app(platform, cpr::AppOptions{file, nullptr});
    cpr::GeneralSetting& settings = app.settings();
    const cpr::Result<void> loaded = settings.fileLoad();
    if (loaded) {
        if (!settings.get("ERROR_REPORT_URL").isString()) std::abort();
        if (!settings.get("SERVER_API_BASE_LIST").isTable()) std::abort();
        if (settings.isSet("APP_VERSION_SUFFIX")) std::abort();
    } else if (loaded.error().message.find(file.string()) == std::string::npos ||
               loaded.error().message.size() > file.string().size() + 300) {
        std::abort();
    }
    return 0;
}
