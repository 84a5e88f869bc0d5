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
    static constexpr double kFadeInTime = 1500.0;  // ms

    explicit SplashScreen(App& app);
    const SceneObjectPtr& scene() const { return scene_; }

  private:
    void create(plat::Group& view);

    App& app_;
    SceneObjectPtr scene_;
    SceneInfo info_;
};

}  // namespace cpr
