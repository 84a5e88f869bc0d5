// Shared by the fuzz targets: one headless platform for the whole run, its data directory on
// a memory file system when there is one (the store syncs every write), and the fuzzer's
// bytes as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "TestPlatform.hpp"

namespace fuzz_support {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The data directory of the run, removed when the run ends.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::error_code ignored;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base = std::filesystem::is_directory(memory, ignored)
                                               ? memory
                                               : std::filesystem::temp_directory_path();
        path = base / ("cpr-fuzz-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(path, ignored);
    }
    ~DataDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A platform whose console is silent (a log line per input would be most of the work).
inline plat::Platform& platform() {
    static DataDir dir;
    static std::unique_ptr<plat::Platform> made = [] {
        auto options = plat::PlatformOptions::withDataDir(testing_support::assetsDir(), dir.path);
        auto p = std::make_unique<plat::Platform>(std::make_unique<plat::HeadlessBackend>(),
                                                  std::move(options));
        p->console().setSink([](std::string_view) {});
        return p;
    }();
    return *made;
}

}  // namespace fuzz_support
