// The splash ("Scene.splashScreen"): the title picture fades in over 1500 ms on white, then the
// app moves on to the main menu with a 400 ms fade. It takes no touches and cannot be skipped.
#pragma once

#include "app/core/App.hpp"
#include "app/shell/SceneFooterFile.hpp"

namespace cpr {

class SplashScreen {
  public:
    static constexpr const char* kModuleName = "Scene/splashScreen";
    static constexpr const char* kIdentifier = "Scene.splashScreen";
    static constexpr const char* kName = "splashScreen";
    static constexpr double kFadeInTime = 1500.0;  // ms

    explicit SplashScreen(App& app);
    const SceneObjectPtr& scene() const { return scene_; }

    // The scene's notices (connectScene).
    void createSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void willEnterSceneFnc(SceneObject& scene, const plat::SceneEvent& event);

  private:
    void create(plat::Group& view);

    App& app_;
    SceneInfo info_{.NAME = kName, .RES_DIR = "Images/Splash/"};
    SceneObjectPtr scene_;
};

}  // namespace cpr
