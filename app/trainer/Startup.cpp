#include "app/trainer/Startup.hpp"

#include "app/core/AppDefaultSetting.hpp"
#include "app/core/Debug.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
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
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/SystemUi.hpp"

namespace cpr {

namespace {

constexpr const char* kAppBackground = "Images/Common/qel_app_background.jpg";
constexpr double kBackgroundVolume = 0.2;

}  // namespace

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
    // The music itself starts as the splash ends (GlobalFunction::startBgMusic).
    audio.setVolume(kBackgroundVolume, GlobalData::BG_SOUND_CHANNEL);

    registerScenes(app);
    scenes.gotoScene("Scene.splashScreen");
}

}  // namespace cpr
