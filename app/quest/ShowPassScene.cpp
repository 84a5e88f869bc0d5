/*
 * Shows the outcome of a finished quest and offers the ways on from it. Creation unpacks the
 * result, picks the picture by comparing the correct count with the pass mark, places both counts
 * relative to that picture, then lays out the finish and review buttons according to whether there
 * were wrong answers. The event's params travel on untouched to the review, which can return here
 * with them.
 */
#include "app/quest/ShowPassScene.hpp"

#include <algorithm>

#include "app/quest/CPRQuestionScene.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

constexpr double kPictureWidth = 0.3;   // of the content width
constexpr double kPictureLeft = 0.1;    // of the content width, left of the group's origin
constexpr double kCountSize = 48.0;     // units
constexpr double kButtonWidth = 200.0;  // units
constexpr const char* kReviewScene = "Scene.ReviewAnswerScene";

std::string questImage(const char* name) {
    return std::string(kQuestionImageDir) + name;
}

}  // namespace

ShowPassScene::ShowPassScene(App& app) : app_(app) {
    scene_ = connectQuestScene(app, *this);
}

void ShowPassScene::createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event) {
    result_ = questResultFrom(event.params);
    plat::Value handedOn = event.params;
    plat::Group& view = *scene.view();
    QuestFrame frame = buildQuestFrame(app_, view);
    setQuestTitle(app_, frame, kTitle);

    auto& images = app_.require<DisplayUtility>();
    auto& texts = app_.require<GlobalFunction>();
    const double W = app_.platform().content().width, H = app_.platform().content().height;

    const bool passed = result_.correct >= kPassMark;
    plat::DisplayPtr picture =
        images.loadImageWithWidth({.parent = frame.content.get(),
                                   .path = questImage(passed ? "passRabbit.png" : "failPig.png"),
                                   .side = kPictureWidth * std::min(W, kQuestWidestSizing * H)});
    // The counts take their position from the picture's size, so without a picture they are left
    // out as well.
    if (picture) {
        picture->x = -kPictureLeft * W;
        picture->name = passed ? "pass" : "fail";
        // For a picture 200 wide and 160 high with W 640, x is -64, both counts stand at x 86, and
        // their y values are -40 for correct and 40 for wrong.
        const double countX = picture->x + 0.75 * picture->width();
        const double quarter = 0.25 * picture->height();
        for (auto [count, y, name] : {std::tuple{result_.correct, -quarter, "correctCount"},
                                      std::tuple{result_.wrong, quarter, "wrongCount"}}) {
            NewTextOptions o;
            o.parent = frame.content.get();
            o.text = count;
            o.x = countX;
            o.y = y;
            o.fontSize = kCountSize;
            texts.newText(o)->name = name;
        }
    }

    finish_ = images.loadImageWithWidth(
        {.parent = &view, .path = questImage("selectedBtn.png"), .side = kButtonWidth});
    review_ = images.loadImageWithWidth(
        {.parent = &view, .path = questImage("reviewAnswerBtn.png"), .side = kButtonWidth});
    if (finish_) {
        // Finish is centred when it stands alone, otherwise it moves half its width right to make
        // room for the review button. With W 640 and both buttons 200 wide, they stand at 420 and
        // 220.
        finish_->x = W / 2.0 + (result_.wrong == 0 ? 0.0 : finish_->width() / 2.0);
        finish_->y = kQuestButtonY * H;
        finish_->name = "finish";
        finish_->onTouch = [this](const plat::TouchEvent& e) {
            if (e.phase == plat::TouchPhase::Ended) openLeaveAlert(app_);
            return true;
        };
    }
    if (review_) {
        review_->x = W / 2.0 - review_->width() / 2.0;
        review_->y = kQuestButtonY * H;
        review_->name = "review";
        review_->isVisible = result_.wrong != 0;
        // Without wrong answers the button is hidden and also gets no handler, so it cannot open
        // an empty review.
        if (result_.wrong != 0) {
            // handedOn is captured by value because the tap comes after this function has returned
            // and its locals are gone.
            review_->onTouch = [this, handedOn](const plat::TouchEvent& e) {
                if (e.phase == plat::TouchPhase::Ended) {
                    app_.platform().get<plat::SceneManager>().gotoScene(
                        kReviewScene, questTransition(app_, true, handedOn));
                }
                return true;
            };
        }
    }
}

}  // namespace cpr
