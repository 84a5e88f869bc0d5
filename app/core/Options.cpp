/*
 * Turns the command-line arguments into an Options record and holds the help text. parseOptions
 * walks the arguments once from left to right, taking the following argument where an option needs
 * a value, and hands times and window sizes to two helpers that accept a text only if it is
 * consumed whole. The first bad argument ends the parse with no Options and a message in error.
 * Nothing is printed here; help and version are flags for the caller to act on.
 */
#include "app/core/Options.hpp"

#include <fast_float/fast_float.h>

#include <charconv>

namespace cpr {

namespace {

// Trailing text is refused, so 250 passes and 250ms does not. Refusing negative numbers keeps -1
// free in Options::after to mean that no time was given. out may already be written when the
// answer is false.
bool parseNumber(const std::string& text, double& out) {
    auto [end, ec] = fast_float::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// For 1280x720 the first x is at index 4, so the width is read from 1280 and the height from 720.
// A second x, a space or a plus sign leaves text unread and fails, as does a size under 160 by
// 120.
bool parseWindow(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto [e1, c1] = std::from_chars(text.data(), text.data() + x, w);
    auto [e2, c2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    return c1 == std::errc() && c2 == std::errc() && e1 == text.data() + x &&
           e2 == text.data() + text.size() && w >= 160 && h >= 120;
}

}  // namespace

// The option names and the window default are repeated here by hand, so a change to parseOptions
// or Options has to be made in this text too.
std::string usage() {
    return R"(Usage: cpr-trainer [OPTIONS]

The CPR trainer: a CPR meter, a teaching guide and a picture quiz.

Options:
  --headless                 run without a window, on the virtual clock
  --script FILE              drive the app from a script (implies --headless)
  --trace LIST               add events to the console: scene,sound,touch,timer,net
  --settings FILE            use FILE instead of the delivered deployment settings
  --locale TAG               the device's language (en, zh-Hant-HK, zh_CN, ...)
  --platform android|ios     the platform the device reports
  --environment simulator|device
                             the run environment the device reports
  --data-dir DIR             keep documents and temporary files below DIR
  --resources DIR            read the app's assets from DIR
  --window WxH               window size in pixels (default 1280x720)
  --motion FILE              feed a recorded accelerometer file to the meter
  --screenshot FILE.png      write a screenshot of the frame at --after MS
  --after MS                 when to take the screenshot; how long a headless run lasts
  --version                  print the app name and version
  --help                     print this help
)";
}

// args must not include the program name, since element 0 is parsed like the rest. A repeated
// option overwrites its earlier value.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps i past the value, so the loop does not read it as an option. Whatever follows is
        // taken, even text that starts with dashes: --locale --help makes --help the locale.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--script") {
            if (!value(o.script)) return std::nullopt;
            o.headless = true;
        } else if (arg == "--settings") {
            if (!value(o.settings)) return std::nullopt;
        } else if (arg == "--locale") {
            if (!value(o.locale)) return std::nullopt;
        } else if (arg == "--platform") {
            if (!value(o.platform)) return std::nullopt;
            if (o.platform != "android" && o.platform != "ios") {
                error = "--platform takes android or ios";
                return std::nullopt;
            }
        } else if (arg == "--environment") {
            if (!value(o.environment)) return std::nullopt;
            if (o.environment != "simulator" && o.environment != "device") {
                error = "--environment takes simulator or device";
                return std::nullopt;
            }
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (arg == "--resources") {
            if (!value(o.resourceDir)) return std::nullopt;
        } else if (arg == "--trace") {
            // The list is stored as given; its names are not checked here.
            if (!value(o.trace)) return std::nullopt;
        } else if (arg == "--window") {
            if (!value(text)) return std::nullopt;
            if (!parseWindow(text, o.windowWidth, o.windowHeight)) {
                error = "--window takes WIDTHxHEIGHT, for example 1280x720";
                return std::nullopt;
            }
        } else if (arg == "--motion") {
            if (!value(o.motion)) return std::nullopt;
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (arg == "--after") {
            if (!value(text)) return std::nullopt;
            if (!parseNumber(text, o.after)) {
                error = "--after takes a time in milliseconds";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace cpr
