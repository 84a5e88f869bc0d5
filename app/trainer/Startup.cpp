#include "app/trainer/Startup.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/core/AppDefaultSetting.hpp"
#include "app/core/Debug.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/measure/Recording.hpp"
#include "app/net/ErrorReport.hpp"
#include "app/net/HandleForPush.hpp"
#include "app/net/NetworkFunction.hpp"
#include "app/net/NetworkHandler.hpp"
#include "app/scenes/SceneRegistry.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/shell/SystemLayer.hpp"
#include "app/store/SaveData.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "app/ui/KivSolanButtonObject.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/backends/sdl/MotionFeed.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/core/Files.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/script/Script.hpp"

namespace cpr {

namespace {

// The desktop's language from the usual environment variables ("zh_TW.UTF-8" -> "zh_TW").
std::string desktopLanguage() {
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

constexpr double kDefaultHeadlessRun = 5000.0;  // ms of virtual time without a script
constexpr const char* kAppBackground = "Images/Common/qel_app_background.jpg";
constexpr const char* kBackgroundMusic = "Sounds/QEL_BG.mp3";
constexpr double kBackgroundVolume = 0.2;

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
    if (!result.recording || result.recording->readings.empty()) {
        std::string why = result.error.empty() ? file + ": no readings" : result.error;
        std::cerr << "cpr-trainer: " << why << "\n";
        return false;
    }
    const auto& readings = result.recording->readings;
    double first = readings.front().t;
    // The first reading's interval is taken from the second, as a running sensor would have it.
    double previous = readings.size() > 1 ? 2 * first - readings[1].t : first;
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
    std::filesystem::path resources = o.resourceDir.empty() ? CPR_ASSETS_DIR : o.resourceDir;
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
            return std::make_unique<plat::sdl::SdlBackend>(window);
        }
        std::cerr << "cpr-trainer: no display reachable (" << why << "); running headless\n";
    }
    return std::make_unique<plat::HeadlessBackend>();
}

void startUp(App& app) {
    plat::Platform& platform = app.platform();
    auto& scenes = platform.get<plat::SceneManager>();
    app.settings();
    // The debug module: the request handler, the log switches, the store, the error reports.
    app.require<NetworkHandler>();
    app.debug();
    app.require<SaveData>();
    app.require<ErrorReport>();
    app.require<Localization>();
    app.require<GlobalData>();
    app.require<NetworkFunction>();
    app.require<DisplayUtility>();
    app.require<GlobalFunction>();
    app.require<KivSolanButtonObject>();
    app.require<HandleForPush>();
    app.require<AppDefaultSetting>();
    // The store and the languages are loaded again here in the sequence; being loaded already,
    // they do nothing, so they are not asked for twice.
    app.require<SystemLayer>();
    app.require<HardwareButtonHandler>();
    app.require<SceneHandler>();

    platform.get<plat::StatusBar>().setHidden(true);
    if (auto background = plat::Image::create(platform, kAppBackground)) {
        background->anchorX = background->anchorY = 0.0;
        app.require<SystemLayer>().systemBgLayer->insert(background);
    }
    auto& audio = platform.get<plat::Audio>();
    audio.setVolume(kBackgroundVolume, GlobalData::BG_SOUND_CHANNEL);
    plat::PlayOptions music;
    music.channel = GlobalData::BG_SOUND_CHANNEL;
    music.loops = -1;
    music.fadeIn = GlobalData::FADE_IN_SECOND;
    audio.play(audio.loadSound(kBackgroundMusic), music);

    registerScenes(app);
    scenes.gotoScene("Scene.splashScreen");
}

int runTrainer(const Options& o) {
    if (o.help) {
        std::cout << usage();
        return 0;
    }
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
    if (!settings.loadedFromFile()) {
        std::cerr << "cpr-trainer: " << settings.loadError() << "\n";
        return 2;
    }
    if (o.version) {
        std::cout << platform.device().appName << " " << settings.text("APP_DISPLAY_VERSION")
                  << "\n";
        return 0;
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
