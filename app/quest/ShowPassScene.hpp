// The pass screen ("Scene.showPassScene"): the quest's score with the pass picture (13 or
// more correct of 26) or the fail picture, the correct and wrong counts, a finish button that
// opens the leave alert, and the review of the wrong answers (hidden when there are none).
// It takes the quest result as its parameter and hands it on unchanged to the review.
#pragma once

#include "app/core/App.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestResult.hpp"

namespace cpr {

class ShowPassScene {
  public:
    static constexpr const char* kModuleName = "Scene/showPassScene";
    static constexpr const char* kIdentifier = "Scene.showPassScene";
    static constexpr const char* kName = "showPassScene";
    static constexpr const char* kTitle = "TOTAL SCORE";

    explicit ShowPassScene(App& app);
    void createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    const SceneObjectPtr& scene() const { return scene_; }

    const QuestResult& result() const { return result_; }
    const plat::DisplayPtr& finishButton() const { return finish_; }
    const plat::DisplayPtr& reviewButton() const { return review_; }

  private:
    App& app_;
    SceneObjectPtr scene_;
    QuestResult result_;
    plat::DisplayPtr finish_, review_;
};

}  // namespace cpr
