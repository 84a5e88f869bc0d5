// Writes screenshots of every quest question, answered (wrongly) and then in review mode, and
// of the pass screen, in a given language, for looking at:
//   quest_shots LANGUAGE OUT_DIR        (e.g. quest_shots zh-Hant /tmp/shots)
// Not a test: it renders the quest scenes headless and off screen, as the device would show
// them.
#include <iostream>
#include <memory>
#include <string>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "app/quest/ReviewAnswerScene.hpp"
#include "app/quest/ShowPassScene.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/shell/SystemLayer.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

constexpr double kSettle = 600.0;  // ms, a transition and a tap's grow and shrink

// Touches the centre of the object's bounds on screen, with a frame after each phase so that press
// and release are handled apart. The caller passes a new id for each touch.
void tap(plat::Platform& p, const plat::DisplayObject& object, std::uint64_t id) {
    const plat::Rect box = object.contentBounds();
    const double x = (box.xMin + box.xMax) / 2, y = (box.yMin + box.yMax) / 2;
    p.get<plat::Input>().dispatchTouch(plat::TouchPhase::Began, id, x, y);
    p.frame();
    p.get<plat::Input>().dispatchTouch(plat::TouchPhase::Ended, id, x, y);
    p.frame();
}

// Pads to two digits, 7 becoming "07", so that the files sort in question order.
std::string two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

// Exits with 2 on wrong arguments, 1 if at least one screenshot could not be written, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quest_shots LANGUAGE OUT_DIR\n";
        return 2;
    }
    const std::string language = argv[1], out = argv[2];
    testing_support::TestPlatform p(testing_support::screenshotDevice(language));
    cpr::App app(*p, cpr::AppOptions{{}, plat::Table::make()});
    auto& layer = app.require<cpr::SystemLayer>();
    // If the picture cannot be created, the shots are still taken, only without a background.
    // Anchors of 0 put its left and top edges at the layer's origin.
    if (auto bg = plat::Image::create(*p, "Images/Common/qel_app_background.jpg",
                                      p->content().width, p->content().height)) {
        bg->anchorX = bg->anchorY = 0.0;
        layer.systemBgLayer->insert(bg);
    }
    cpr::registerSceneModule<cpr::CPRQuestionScene>(app, cpr::CPRQuestionScene::kIdentifier);
    cpr::registerSceneModule<cpr::ShowPassScene>(app, cpr::ShowPassScene::kIdentifier);
    cpr::registerSceneModule<cpr::ReviewAnswerScene>(app, cpr::ReviewAnswerScene::kIdentifier);
    auto& scenes = p->get<plat::SceneManager>();
    std::uint64_t id = 0;
    int failures = 0;
    // A failed write is reported and counted but does not stop the run, so the remaining shots are
    // still made.
    auto shot = [&](const std::string& name) {
        std::string error;
        if (!plat::sdl::writeScreenshot(*p, out + "/" + name, error)) {
            std::cerr << name << ": " << error << "\n";
            ++failures;
        }
    };

    scenes.gotoScene(cpr::CPRQuestionScene::kIdentifier);
    p->advance(kSettle);
    auto& quest = app.require<cpr::CPRQuestionScene>();
    for (int n = 1; n <= cpr::kQuestionCount; ++n) {
        // Option 2 is wrong when the first correct one is 1, otherwise option 1 is. Answering
        // every question wrongly gives the review a page for each of them, which the second loop
        // relies on.
        const std::vector<int>& right = quest.bank()[std::size_t(n - 1)].correctIndex;
        int wrong = right.front() == 1 ? 2 : 1;
        // The current view is fetched anew in each round, because confirming brings up the next
        // question. Nothing is chosen yet, so the answer picture is the visible one to tap.
        tap(*p, *quest.currentView()->options()[std::size_t(wrong - 1)]->answerImage, ++id);
        // Waits until the tapped picture is back at its normal size, otherwise the shot would
        // catch it while growing.
        p->advance(kSettle);
        shot("question" + two(n) + ".png");
        tap(*p, *quest.confirmButton(), ++id);
    }
    p->advance(kSettle);
    shot("pass.png");
    // This button is there to tap because there are wrong answers to review.
    tap(*p, *app.require<cpr::ShowPassScene>().reviewButton(), ++id);
    p->advance(kSettle);
    auto& review = app.require<cpr::ReviewAnswerScene>();
    for (int n = 1; n <= cpr::kQuestionCount; ++n) {
        shot("review" + two(n) + ".png");
        // Comes after the shot, so the tap that leaves the last page no longer affects a picture.
        tap(*p, *review.nextButton(), ++id);
    }
    return failures == 0 ? 0 : 1;
}
