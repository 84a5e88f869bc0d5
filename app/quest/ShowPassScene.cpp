#include "app/quest/ShowPassScene.hpp"

#include <algorithm>
#include <cmath>

#include "app/l10n/Localization.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionBank.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

constexpr double kPictureWidth = 0.3;      // of the content width
constexpr double kPictureLeft = 0.1;       // of the content width, left of the group's origin
constexpr double kCountSize = 48.0;        // units
constexpr double kVerdictSize = 34.0;      // units
constexpr double kDetailSize = 18.0;       // units, the pass mark and the wrong count
constexpr double kColumnGap = 16.0;        // units from the picture to the score's column
constexpr double kWindowHalfWidth = 0.45;  // of the content width, the window's right edge
constexpr double kButtonWidth = 200.0;     // units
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
    auto& loc = app_.require<Localization>();
    setQuestTitle(app_, frame, loc.text(kTitleKey));

    auto& images = app_.require<DisplayUtility>();
    auto& texts = app_.require<GlobalFunction>();
    const double W = app_.platform().content().width, H = app_.platform().content().height;

    const bool passed = result_.correct >= kPassMark;
    plat::DisplayPtr picture =
        images.loadImageWithWidth({.parent = frame.content.get(),
                                   .path = questImage(passed ? "passRabbit.png" : "failPig.png"),
                                   .side = kPictureWidth * std::min(W, kQuestWidestSizing * H)});
    if (picture) {
        picture->x = -kPictureLeft * W;
        picture->name = passed ? "pass" : "fail";
        // A bare count says nothing: the score reads as a share of the questions, with the
        // verdict word above it and the mark it was held against under it. The lines stand
        // in a column that starts right of the picture, so that longer words never reach it.
        const double left = picture->x + picture->width() / 2 + kColumnGap;
        const double room = kWindowHalfWidth * W - kColumnGap - left;
        const double quarter = 0.25 * picture->height();
        auto line = [&](const std::string& text, double y, double size, const char* name) {
            NewTextOptions o;
            o.parent = frame.content.get();
            o.text = text;
            o.y = y;
            o.fontSize = size;
            o.font = plat::Font::systemBold();
            auto shown = texts.newText(o);
            if (shown->width() > room) {  // a narrow screen: the line shrinks to the window
                shown->removeSelf();
                o.fontSize = std::floor(size * room / shown->width());
                shown = texts.newText(o);
            }
            shown->x = left + shown->width() / 2;
            shown->name = name;
            return shown;
        };
        line(loc.text(passed ? "quest_pass" : "quest_fail"), -1.6 * quarter, kVerdictSize,
             "verdictWord")
            ->setFillColor(passed ? QUEST_PASS_COLOR : QUEST_FAIL_COLOR);
        line(std::to_string(result_.correct) + " / " + std::to_string(kQuestionCount),
             -0.2 * quarter, kCountSize, "correctCount");
        line(fillIn(loc.text("quest_pass_mark"), {std::to_string(kPassMark)}), 1.0 * quarter,
             kDetailSize, "passMark");
        line(fillIn(loc.text("quest_wrong_count"), {std::to_string(result_.wrong)}), 1.7 * quarter,
             kDetailSize, "wrongCount");
    }

    finish_ = images.loadImageWithWidth(
        {.parent = &view, .path = questImage("selectedBtn.png"), .side = kButtonWidth});
    review_ = images.loadImageWithWidth(
        {.parent = &view, .path = questImage("reviewAnswerBtn.png"), .side = kButtonWidth});
    if (finish_) {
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
        if (result_.wrong != 0) {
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
