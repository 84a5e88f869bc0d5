// The save-data store's read path over any file content, with the shipped key (which
// enciphers on a device) and with the empty key (plain only): no crash, a record or a
// refusal, and a file that yields no record is left as it was.
#include <cstdlib>
#include <string>

#include "FuzzSupport.hpp"
#include "app/core/App.hpp"
#include "app/store/SaveData.hpp"
#include "platform/core/Files.hpp"

namespace {

plat::TablePtr deviceSettings() {
    return plat::Table::object({
        {"SERVER_ENVIRONMENT", "uat"},
        {"SAVE_DATA_DEFAULT_CIPHER", "aes-256-cbc"},
        {"SAVE_DATA_DEFAULT_KEY", "9B1F6A2C5E07"},
        {"SAVE_DATA_FALLBACK_KEY", "9B1F6A2C5E07"},
        {"SAVE_DATA_SIMULATOR_NOT_ENCRYPT", false},
    });
}

cpr::SaveData& store() {
    static cpr::App app(fuzz_support::platform(), cpr::AppOptions{{}, deviceSettings()});
    return app.require<cpr::SaveData>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cpr::SaveData& saveData = store();
    plat::Files& files = fuzz_support::platform().files();
    const std::string_view content = fuzz_support::text(data, size);
    for (const cpr::SaveData::Key& key : {cpr::SaveData::Key(), cpr::SaveData::Key("")}) {
        if (!files.write("fuzz.dat", plat::Directory::Document, content).ok) std::abort();
        const cpr::SaveData::LoadResult loaded =
            saveData.load("fuzz.dat", plat::Directory::Document, key);
        if (loaded.fault() == cpr::Fault::NotFound) std::abort();
        if (!loaded) {
            if (files.read("fuzz.dat", plat::Directory::Document) != content) std::abort();
            continue;
        }
        if (!loaded->isTable()) std::abort();
        // What was read saves and reads back the same.
        if (!saveData.save("again.dat", *loaded, key)) std::abort();
        const cpr::SaveData::LoadResult again =
            saveData.load("again.dat", plat::Directory::Document, key);
        if (!again || plat::toJson(*again) != plat::toJson(*loaded)) std::abort();
    }
    return 0;
}
