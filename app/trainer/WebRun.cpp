#include "app/trainer/WebRun.hpp"

#include <memory>

#include "app/class/ClassLink.hpp"
#include "app/core/App.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/l10n/Localization.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/backends/web/BrowserLanguage.hpp"
#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/backends/web/WebScript.hpp"
#include "platform/core/AssetIndex.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

constexpr const char* kDataDir = "/data";  // mounted on IndexedDB by the page

// What lives as long as the page.
struct WebRun {
    std::unique_ptr<plat::Platform> platform;
    // Borrowed from the platform, which owns the backend; kept under its web type so that tick can
    // call beginPageFrame.
    plat::web::WebBackend* backend = nullptr;
    std::unique_ptr<App> app;
    std::unique_ptr<plat::web::WebScript> script;
    bool stopped = false;
};
WebRun* run = nullptr;

void tick() {
    WebRun& r = *run;
    if (r.stopped) return;
    r.backend->beginPageFrame();
    r.platform->frame();
    if (r.script) r.script->step();
    if (r.platform->exitRequested() && (!r.script || r.script->ended())) {
        // The page has nothing to return to: the last frame stays on the canvas.
        r.stopped = true;
        plat::web::stopPageFrames();
    }
}

}  // namespace

Options webOptions(const std::string& scriptFile) {
    namespace host = plat::web::host;
    Options o;
    o.locale = host::param("locale");
    o.platform = host::param("platform");
    // The browser always measures the device it runs on: a page address cannot turn it into
    // the simulator (whose replayed run would pass without a compression) nor change the
    // error reports that the environment decides.
    if (!host::param("environment").empty()) {
        host::consoleLine(
            "cpr-trainer: ?environment= is not a page parameter; the browser measures the device");
    }
    o.trace = host::param("trace");
    if (!host::param("script").empty()) o.script = scriptFile;
    return o;
}

int startWebTrainer(const Options& o) {
    namespace host = plat::web::host;
    plat::PlatformOptions options =
        plat::PlatformOptions::withDataDir(plat::AssetIndex::kWebResourceDir, kDataDir);
    plat::setLanguageTag(options.device, o.locale.empty()
                                             ? plat::web::deviceLanguageTag(host::languages())
                                             : o.locale);
    // ?platform= picks the depth constants of another phone: only the two there are.
    const std::string own = host::isIOS() ? "ios" : "android";
    if (!o.platform.empty() && o.platform != "android" && o.platform != "ios") {
        host::consoleLine("cpr-trainer: ?platform= takes android or ios; this browser's own (" +
                          own + ") is used");
    }
    options.device.platform = o.platform == "android" || o.platform == "ios" ? o.platform : own;
    // A phone in the browser measures its own movement.
    options.device.environment = "device";
    options.device.manufacturer = "Browser";
    options.device.model = options.device.platform == "ios" ? "iPhone" : "Android";
    // Each browser its own identifier, so that two phones' reports never share one; the
    // system's own release in a browser is Emscripten's, so the browser's word is taken.
    const std::string deviceId = host::deviceId();
    options.device.deviceId = deviceId.empty() ? "web-0000" : deviceId;
    const std::string version = host::platformVersion();
    options.device.platformVersion = version.empty() ? "unknown" : version;
    plat::web::ScreenAtStart screen = plat::web::screenAtStart();
    options.device.screenWidth = screen.pixelWidth;
    options.device.screenHeight = screen.pixelHeight;
    options.device.contentScale = screen.pixelsPerUnit;

    run = new WebRun;  // lives as long as the page
    auto backend = std::make_unique<plat::web::WebBackend>();
    run->backend = backend.get();
    run->platform = std::make_unique<plat::Platform>(std::move(backend), std::move(options));
    plat::Platform& platform = *run->platform;
    platform.console().setSink([](std::string_view line) { host::consoleLine(std::string(line)); });
    platform.console().setTimePrefix(&platform.loop());
    if (!o.trace.empty() && !platform.console().enableTraces(o.trace)) {
        platform.console().line(
            "cpr-trainer: ?trace= takes a list of scene, sound, touch, timer, net");
    }
    run->app = std::make_unique<App>(platform);
    GeneralSetting& settings = run->app->settings();
    if (Result<void> loaded = settings.fileLoad(); !loaded) {
        platform.console().line("cpr-trainer: " + loaded.error().message);
        return 2;
    }
    startUp(*run->app);
    // A phone opened from the instructor's page (?class=CODE) joins that class; without it
    // nothing is opened and nothing sent.
    joinClass(*run->app, host::param("class"), host::pageOrigin());
    // The page's own words (the turn-your-phone hint, the web view's close button, its notices)
    // and its choice of Chinese fonts follow the language the app chose for its texts, so that
    // the browser's tag is judged by one rule only.
    host::appLanguage(run->app->require<Localization>().getLocale());
    if (!o.script.empty() && !settings.scriptedRunsAllowed()) {
        // A link must not drive a trainer people rely on: only builds meant for testing run
        // scripts.
        platform.console().line(
            "script: refused: this build's settings do not allow scripted runs "
            "(ALLOW_SCRIPTED_RUNS)");
        platform.console().line("script ended with status 1");
    } else if (!o.script.empty()) {
        auto text = plat::Files::readWhole(o.script);
        if (!text) {
            platform.console().line("script: cannot read " + host::param("script"));
            platform.console().line("script ended with status 1");
        } else {
            run->script = std::make_unique<plat::web::WebScript>(platform, std::move(*text));
        }
    }
    plat::web::runPageFrames(tick);
    return 0;
}

}  // namespace cpr
