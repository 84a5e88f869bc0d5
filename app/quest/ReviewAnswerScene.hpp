// The review screen ("Scene.ReviewAnswerScene"): pages through the wrong-answer records of
// the quest result, each drawn in review mode (the user's choice, the correct options marked,
// the others grey). Next goes on, and after the last page returns to the pass screen with the
// same result; Back, shown from page 2 on, goes one page back. Every visit starts at page 1.
#pragma once

#include "app/core/App.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionDetails.hpp"

namespace cpr {

class ReviewAnswerScene {
  public:
    static constexpr const char* kModuleName = "Scene/ReviewAnswerScene";
    static constexpr const char* kIdentifier = "Scene.ReviewAnswerScene";
    static constexpr const char* kName = "ReviewAnswerScene";

    explicit ReviewAnswerScene(App& app);
    void createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    const SceneObjectPtr& scene() const { return scene_; }

    // The wrong answer shown, counted from 0.
    std::size_t page() const { return page_; }
    const QuestionViewPtr& currentView() const { return view_; }
    const plat::GroupPtr& nextButton() const { return next_; }
    const plat::GroupPtr& backButton() const { return back_; }

  private:
    plat::GroupPtr makeButton(plat::Group& view, const char* textKey, const char* name);
    void showPage(bool fromFields);
    void next();
    void back();

    App& app_;
    SceneObjectPtr scene_;
    QuestResult result_;
    plat::Value handedOn_;
    QuestFrame frame_;
    std::size_t page_ = 0;
    double nextStartX_ = 0.0;
    plat::GroupPtr next_, back_;
    QuestionViewPtr view_;
};

}  // namespace cpr
