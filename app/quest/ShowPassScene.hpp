// The pass screen ("Scene.showPassScene"): the quest's score with the pass picture (13 or
// more correct of 26) or the fail picture, the Pass or Fail word, the score out of the
// question count with the pass mark under it and the wrong count, a finish button that opens
// the leave alert, and the review of the wrong answers (hidden when there are none).
// It takes the quest result as its parameter and hands it on unchanged to the review.
#pragma once

#include "app/core/App.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestResult.hpp"
#include "platform/core/Display.hpp"

namespace cpr {

// The pass and fail colours of the score's verdict word, the meter result's own.
const plat::Color QUEST_PASS_COLOR{28 / 255.0f, 213 / 255.0f, 5 / 255.0f, 1.0f};
const plat::Color QUEST_FAIL_COLOR{228 / 255.0f, 6 / 255.0f, 31 / 255.0f, 1.0f};

class ShowPassScene {
  public:
    static constexpr const char* kModuleName = "Scene/showPassScene";
    static constexpr const char* kIdentifier = "Scene.showPassScene";
    static constexpr const char* kName = "showPassScene";
    static constexpr const char* kTitleKey = "quest_total_score";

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
