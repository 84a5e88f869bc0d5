// Command-line options of cpr-trainer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cpr {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string script;       // --script FILE: drive the app headless from a script
    std::string settings;     // --settings FILE: replaces the delivered settings file
    std::string locale;       // --locale TAG: the device's language
    std::string platform;     // --platform android|ios
    std::string environment;  // --environment simulator|device
    std::string dataDir;      // --data-dir DIR: document and temporary directories below DIR
    std::string resourceDir;  // --resources DIR: the assets (default: the delivered ones)
    std::string trace;        // --trace scene,sound,touch,timer,net
    int windowWidth = 1280;   // --window WxH
    int windowHeight = 720;
    std::string motion;      // --motion FILE: a recording fed to the accelerometer
    std::string screenshot;  // --screenshot FILE.png, taken --after MS
    double after = -1.0;     // ms; also how long a headless run without a script lasts
};

// Parses argv; on a bad option answers nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace cpr
