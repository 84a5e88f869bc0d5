// A fresh headless platform (and app) per test: a virtual clock, a temporary data directory
// that is removed afterwards, the delivered assets, and the console captured into lines.
#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/core/Device.hpp"
#include "platform/core/Platform.hpp"

namespace testing_support {

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("cpr-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::filesystem::path assetsDir() {
    return std::filesystem::path(CPR_SOURCE_DIR) / "assets";
}

struct TestPlatform {
    TempDir data;
    std::vector<std::string> lines;
    std::unique_ptr<plat::Platform> platform;

    // `resources` replaces the delivered assets (a test's own copy with files missing or
    // broken).
    explicit TestPlatform(plat::DeviceInfo device = {},
                          const std::filesystem::path& resources = assetsDir()) {
        auto options = plat::PlatformOptions::withDataDir(resources, data.path());
        options.device = std::move(device);
        platform = std::make_unique<plat::Platform>(std::make_unique<plat::HeadlessBackend>(),
                                                    std::move(options));
        platform->console().setSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    plat::Platform& operator*() { return *platform; }
    plat::Platform* operator->() { return platform.get(); }
};

// The screen the screenshot programs draw: 1422 x 800 pixels, the device set to `language`.
inline plat::DeviceInfo screenshotDevice(const std::string& language) {
    plat::DeviceInfo device;
    device.screenWidth = 1422;
    device.screenHeight = 800;
    plat::setLanguageTag(device, language);
    return device;
}

}  // namespace testing_support
