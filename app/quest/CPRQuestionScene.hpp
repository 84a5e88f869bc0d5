// The quest screen ("Scene.CPRQuestionScene"): the 26 questions of the bank in order, one a
// page, each marked when Confirm is released. After the 26th it opens the pass screen with the
// quest result. Every visit starts a new quest at question 1 with zero counts; the home button
// leaves for the main menu after the leave alert ("Cancel" keeps the page and its choice).
//
// The bank is built once, when the module loads, with the texts of the language then chosen.
// The frame the three quest screens share (window, title, home button, content group) is
// buildQuestFrame; openLeaveAlert is their leave alert.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "platform/core/Value.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

constexpr double kQuestWindowSize = 0.9;   // of the content width and height
constexpr double kQuestWindowAlpha = 0.7;  // opacity
constexpr double kQuestWindowDrop = 20.0;  // units, the picture below its group's origin
constexpr double kQuestTitleY = 0.12;      // of the content height
constexpr double kQuestHomeSize = 0.1;     // of the content width (the picture's height)
constexpr double kQuestButtonY = 0.85;     // of the content height
// Buttons sized by the width grow no further than at 16:9 (width / height).
constexpr double kQuestWidestSizing = 16.0 / 9.0;

struct QuestFrame {
    plat::GroupPtr window;          // the window group
    plat::GroupPtr titleContainer;  // holds the current title group
    plat::GroupPtr content;         // at the window group's place
    plat::DisplayPtr home;
};

// Builds the shared frame into `view`.
QuestFrame buildQuestFrame(App& app, plat::Group& view);
// Replaces the title with createTitleGroup of `title`.
void setQuestTitle(App& app, QuestFrame& frame, const std::string& title);
// The leave alert: "Ok" goes to the main menu, "Cancel" closes it.
void openLeaveAlert(App& app);
// A slide transition record carrying `params`.
plat::Value questTransition(App& app, bool slideRight, const plat::Value& params);

// Connects a quest screen module to the scene frame (connectScene: bars on, images of
// "Images/Question/").
template <class M>
SceneObjectPtr connectQuestScene(App& app, M& module) {
    return connectScene(app, module, {.RES_DIR = "Images/Common/", .CURR_DIR = kQuestionImageDir});
}

class CPRQuestionScene {
  public:
    static constexpr const char* kModuleName = "Scene/CPRQuestionScene";
    static constexpr const char* kIdentifier = "Scene.CPRQuestionScene";
    static constexpr const char* kName = "CPRQuestion";

    explicit CPRQuestionScene(App& app);
    void createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    const SceneObjectPtr& scene() const { return scene_; }

    const std::vector<Question>& bank() const { return bank_; }
    int questionNumber() const { return number_; }
    const QuestionViewPtr& currentView() const { return view_; }
    const plat::DisplayPtr& confirmButton() const { return selected_; }
    const QuestFrame& frame() const { return frame_; }

  private:
    void showQuestion(bool reset);
    void confirm();

    App& app_;
    QuestionDetails& details_;
    std::vector<Question> bank_;
    SceneObjectPtr scene_;
    int number_ = 1;
    QuestFrame frame_;
    plat::DisplayPtr selected_;  // the Confirm picture that reacts
    QuestionViewPtr view_;
};

}  // namespace cpr
