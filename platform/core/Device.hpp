// What the device and the app report about themselves. Every field can be set by command-line
// options and by tests; the defaults describe the desktop, which counts as the simulator.
#pragma once

#include <string>

namespace plat {

struct DeviceInfo {
    std::string platform = "linux";           // "android", "ios", or the desktop's name
    std::string platformVersion;              // empty: the running system's own release
    std::string environment = "simulator";    // "simulator" or "device"
    std::string locale = "en_US";             // locale identifier, Android style (zh_HK)
    std::string preferredLanguage = "en-US";  // preferred interface language (zh-Hant-HK)
    std::string deviceId = "desktop-0000";
    std::string manufacturer = "Desktop";
    std::string model = "Simulator";
    std::string appName = "CPR Trainer";
    std::string appVersion = "1.0";
    double contentScale = 1.0;  // device pixels per content unit
    int screenWidth = 1280;     // pixels, landscape
    int screenHeight = 720;

    bool isSimulator() const { return environment == "simulator"; }
    bool isAndroid() const { return platform == "android"; }
};

// Sets locale and preferred language from one tag ("zh-Hant-HK", "zh_HK", "en").
void setLanguageTag(DeviceInfo& info, const std::string& tag);

}  // namespace plat
