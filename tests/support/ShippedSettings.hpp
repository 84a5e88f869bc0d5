// What a test gives a fresh app in place of the settings file and the phone: the shipped store
// settings, and a device in an environment ("device", "simulator") on a platform.
#pragma once

#include <string>

#include "platform/core/Device.hpp"
#include "platform/core/Value.hpp"

namespace testing_support {

inline plat::TablePtr shippedSettings() {
    return plat::Table::object({{"SAVE_DATA_DEFAULT_CIPHER", "aes-256-cbc"},
                                {"SAVE_DATA_DEFAULT_KEY", "9B1F6A2C5E07"},
                                {"SAVE_DATA_FALLBACK_KEY", "9B1F6A2C5E07"},
                                {"SAVE_DATA_SIMULATOR_NOT_ENCRYPT", true}});
}

inline plat::DeviceInfo device(const std::string& environment,
                               const std::string& platform = "android") {
    plat::DeviceInfo info;
    info.environment = environment;
    info.platform = platform;
    return info;
}

}  // namespace testing_support
