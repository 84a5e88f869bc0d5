// The terms and conditions ("Scene.TncScene"): the terms as a vertically scrolling text column
// beside the animated medic, with a home icon back to the main menu. No background of its own:
// the app background shows around its panel.
#pragma once

#include <memory>

#include "app/core/App.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace cpr {

class TncScene {
  public:
    static constexpr const char* kModuleName = "Scene/TncScene";
    static constexpr const char* kIdentifier = "Scene.TncScene";
    static constexpr const char* kName = "TncScene";

    explicit TncScene(App& app);
    const SceneObjectPtr& scene() const { return scene_; }

    // The scene's notices (connectScene).
    void createSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void willExitSceneFnc(SceneObject& scene, const plat::SceneEvent& event);

    // Fixed when the module loads.
    const double ANIMATION_TIME;
    const double TNC_WIDTH;  // content units: the text column and its wrap width

    const std::shared_ptr<plat::ScrollView>& scrollArea() const { return scrollArea_; }
    const GlowTextPtr& tncContent() const { return tncContent_; }
    plat::TimerId figureTimer() const { return figureTimer_; }

  private:
    void create(plat::Group& view);

    App& app_;
    SceneInfo info_{.NAME = kName, .RES_DIR = "Images/Common/"};
    SceneObjectPtr scene_;
    plat::TimerId figureTimer_ = 0;
    std::shared_ptr<plat::ScrollView> scrollArea_;
    GlowTextPtr tncContent_;
};

}  // namespace cpr
