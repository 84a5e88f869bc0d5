#include "app/trainer/Startup.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/core/GeneralSetting.hpp"
#include "app/measure/Recording.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/backends/sdl/MotionFeed.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/core/Files.hpp"
#include "platform/script/Script.hpp"

namespace cpr {

namespace {

// The desktop's language from the usual environment variables ("zh_TW.UTF-8" -> "zh_TW").
std::string desktopLanguage() {
    // The variables are tried in order of precedence, and empty ones are passed over. "C" or
    // "POSIX" ends the search instead of moving on, because a later variable must not override an
    // earlier one that is set; the result is then en_US.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string tag(value);
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag == "C" || tag == "POSIX") break;
        return tag;
    }
    return "en_US";
}

constexpr const char* kWindowIcon = "Images/Common/app_icon.png";
constexpr double kDefaultHeadlessRun = 5000.0;  // ms of virtual time without a script

// The assets delivered with the program: installed beside it (the install's data folder,
// CPR_INSTALLED_ASSETS from the program's folder), else the source tree it was built from.
std::filesystem::path deliveredAssets() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = program.parent_path() / CPR_INSTALLED_ASSETS;
        if (std::filesystem::is_regular_file(installed / kSettingsFileName, error)) {
            return installed.lexically_normal();
        }
    }
    return CPR_ASSETS_DIR;
}

std::filesystem::path resourcesFor(const Options& o) {
    return o.resourceDir.empty() ? deliveredAssets() : std::filesystem::path(o.resourceDir);
}

// --version: the name and the version the settings give, read without starting a platform
// (no window, no sound), so it answers at once wherever it is asked.
int printVersion(const Options& o) {
    const std::filesystem::path file = o.settings.empty() ? resourcesFor(o) / kSettingsFileName
                                                          : std::filesystem::path(o.settings);
    Result<plat::TablePtr> read = GeneralSetting::readFile(file);
    if (!read) {
        std::cerr << "cpr-trainer: " << read.error().message << "\n";
        return 2;
    }
    const GeneralSetting settings(std::move(read).value());
    std::cout << plat::DeviceInfo().appName << " " << settings.text("APP_DISPLAY_VERSION") << "\n";
    return 0;
}

// --motion: the recording as sensor readings, times from its first reading.
bool readMotion(const std::string& file, std::vector<plat::AccelReading>& out) {
    RecordingResult result;
    if (file == "-") {
        std::string text(std::istreambuf_iterator<char>(std::cin), {});
        result = parseRecording(text, "<stdin>");
    } else if (auto text = plat::Files::readWhole(file)) {
        result = parseRecording(*text, file);
    } else {
        result.error = file + ": cannot read the file";
    }
    // A recording that parses but holds no readings is refused too, so a true result means that
    // out has received at least one reading.
    if (!result.recording || result.recording->readings.empty()) {
        std::string why = result.error.empty() ? file + ": no readings" : result.error;
        std::cerr << "cpr-trainer: " << why << "\n";
        return false;
    }
    const auto& readings = result.recording->readings;
    double first = readings.front().t;
    // The first reading's interval is taken from the second, as a running sensor would have it.
    double previous = readings.size() > 1 ? 2 * first - readings[1].t : first;
    // For times 10.00, 10.02 and 10.05, previous starts at 9.98. The intervals are then 0.02, 0.02
    // and 0.03, and the offsets from the first reading 0, 20 and 50. A lone reading gets the
    // interval 0.
    for (const RecordedReading& r : readings) {
        out.push_back({r.x, r.y, r.z, r.t - previous, (r.t - first) * 1000.0});
        previous = r.t;
    }
    return true;
}

// --screenshot: the frame at --after ms, rendered off screen; 0 when it was written.
int takeScreenshot(plat::Platform& platform, const std::string& file) {
    std::string error;
    if (!plat::sdl::writeScreenshot(platform, file, error)) {
        std::cerr << "cpr-trainer: " << error << "\n";
        return 1;
    }
    platform.console().line("Screenshot " + file);
    return 0;
}

}  // namespace

plat::PlatformOptions platformOptions(const Options& o) {
    const std::filesystem::path resources = resourcesFor(o);
    plat::PlatformOptions options = o.dataDir.empty()
                                        ? plat::PlatformOptions::desktopDefaults(resources)
                                        : plat::PlatformOptions::withDataDir(resources, o.dataDir);
    plat::setLanguageTag(options.device, o.locale.empty() ? desktopLanguage() : o.locale);
    if (!o.platform.empty()) options.device.platform = o.platform;
    if (!o.environment.empty()) options.device.environment = o.environment;
    // A recording stands in for the device's sensor, so the meter takes the device's path.
    if (!o.motion.empty()) options.device.environment = "device";
    options.device.screenWidth = o.windowWidth;
    options.device.screenHeight = o.windowHeight;
    return options;
}

std::unique_ptr<plat::Backend> makeBackend(const Options& o) {
    if (!o.headless) {
        std::string why;
        if (plat::sdl::SdlBackend::displayReachable(why)) {
            plat::sdl::WindowOptions window;
            window.width = o.windowWidth;
            window.height = o.windowHeight;
            window.icon = kWindowIcon;
            return std::make_unique<plat::sdl::SdlBackend>(window);
        }
        std::cerr << "cpr-trainer: no display reachable (" << why << "); running headless\n";
    }
    return std::make_unique<plat::HeadlessBackend>();
}

int runTrainer(const Options& o) {
    // Both answer before any platform starts: nothing else is said, no window opens.
    if (o.help) {
        std::cout << usage();
        return 0;
    }
    if (o.version) return printVersion(o);
    std::vector<plat::AccelReading> motion;
    if (!o.motion.empty() && !readMotion(o.motion, motion)) return 2;
    plat::Platform platform(makeBackend(o), platformOptions(o));
    plat::sdl::addShotCommand(platform);
    std::optional<plat::sdl::MotionFeed> motionFeed;
    if (!motion.empty()) motionFeed.emplace(platform, std::move(motion));
    AppOptions appOptions;
    appOptions.settingsFile = o.settings;
    App app(platform, appOptions);

    GeneralSetting& settings = app.settings();
    if (Result<void> loaded = settings.fileLoad(); !loaded) {
        std::cerr << "cpr-trainer: " << loaded.error().message << "\n";
        return 2;
    }
    if (!o.trace.empty() && !platform.console().enableTraces(o.trace)) {
        std::cerr << "cpr-trainer: --trace takes a list of scene, sound, touch, timer, net\n";
        return 2;
    }
    if (platform.backend().headless()) platform.console().setTimePrefix(&platform.loop());

    startUp(app);

    if (!o.script.empty()) return plat::ScriptRunner(platform).runFile(o.script);
    if (platform.backend().headless()) {
        platform.advance(o.after >= 0 ? o.after : kDefaultHeadlessRun);
        if (!o.screenshot.empty() && !platform.exitRequested()) {
            return takeScreenshot(platform, o.screenshot);
        }
        return platform.exitRequested() ? platform.exitStatus() : 0;
    }
    if (!o.screenshot.empty()) {
        // In the window the shot ends the run: it is for looking at a scene, not for using it.
        platform.loop().performWithDelay(std::max(0.0, o.after), [&](const plat::TimerEvent&) {
            platform.requestExit(takeScreenshot(platform, o.screenshot));
        });
    }
    return platform.run();
}

}  // namespace cpr
