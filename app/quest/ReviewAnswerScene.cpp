/*
 * Draws one wrong-answer record at a time and lets two buttons move between them. Creation unpacks
 * the quest result, builds the frame and buttons and draws the first page; next and back then
 * change page_, adjust the buttons and redraw through showPage. The raw params are kept beside the
 * unpacked result so that leaving can hand them back.
 */
#include "app/quest/ReviewAnswerScene.hpp"

#include "app/l10n/Localization.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

constexpr double kButtonWidth = 200.0;    // units
constexpr double kButtonTextSize = 16.0;  // units
constexpr const char* kPassScene = "Scene.showPassScene";

}  // namespace

ReviewAnswerScene::ReviewAnswerScene(App& app) : app_(app) {
    scene_ = connectQuestScene(app, *this);
}

plat::GroupPtr ReviewAnswerScene::makeButton(plat::Group& view, const char* textKey,
                                             const char* name) {
    auto button = plat::Group::create(&view);
    button->name = name;
    app_.require<DisplayUtility>().loadImageWithWidth(
        {.parent = button.get(),
         .path = std::string(kQuestionImageDir) + "btnBg.png",
         .side = kButtonWidth});
    NewTextOptions o;
    o.parent = button.get();
    o.text = app_.require<Localization>().text(textKey);
    o.fontSize = kButtonTextSize;
    app_.require<GlobalFunction>().newText(o);
    return button;
}

void ReviewAnswerScene::createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event) {
    result_ = questResultFrom(event.params);
    handedOn_ = event.params;
    page_ = 0;
    // Forgets the view of an earlier visit, so showPage does not try to remove it from a display
    // it no longer belongs to.
    view_.reset();
    plat::Group& view = *scene.view();
    frame_ = buildQuestFrame(app_, view);

    const double W = app_.platform().content().width, H = app_.platform().content().height;
    next_ = makeButton(view, "next_btn", "next");
    back_ = makeButton(view, "back_btn", "back");
    // Next stands alone in the middle on the first page and moves half its width right once Back
    // appears. With W 640 and a width of 200, Next goes from 320 to 420 and Back sits at 220.
    nextStartX_ = W / 2.0;
    next_->x = nextStartX_;
    next_->y = kQuestButtonY * H;
    back_->x = nextStartX_ - next_->width() / 2.0;
    back_->y = kQuestButtonY * H;
    back_->isVisible = false;
    next_->onTouch = [this](const plat::TouchEvent& e) {
        if (e.phase == plat::TouchPhase::Ended) next();
        return true;
    };
    back_->onTouch = [this](const plat::TouchEvent& e) {
        if (e.phase == plat::TouchPhase::Ended && back_->isVisible) back();
        return true;
    };
    showPage(false);
}

// fromFields is false for the drawing at scene creation and true after a page change; it is passed
// on to cardOf.
void ReviewAnswerScene::showPage(bool fromFields) {
    if (view_) view_->removeSelf();
    view_.reset();
    // The pass screen offers the review only after a wrong answer; an empty list shows nothing.
    if (result_.wrongAnswers.empty()) return;
    const WrongAnswer& record = result_.wrongAnswers[page_];
    setQuestTitle(app_, frame_, record.title);
    view_ =
        app_.require<QuestionDetails>().getQuestionType(cardOf(record, fromFields), true, false);
    // Scripts name the pages by their number.
    view_->name = "review" + std::to_string(page_ + 1);
    frame_.content->insert(view_);
}

void ReviewAnswerScene::next() {
    // Adding to page_ instead of subtracting from the unsigned size keeps an empty list from
    // wrapping: 1 >= 0 leaves at once. With three records, page_ 2 gives 3 >= 3 and leaves too.
    if (page_ + 1 >= result_.wrongAnswers.size()) {
        app_.platform().get<plat::SceneManager>().gotoScene(
            kPassScene, questTransition(app_, false, handedOn_));
        return;
    }
    ++page_;
    next_->x = nextStartX_ + next_->width() / 2.0;
    back_->isVisible = true;
    showPage(true);
}

void ReviewAnswerScene::back() {
    // page_ is unsigned, so going below 0 would wrap to a huge index.
    if (page_ == 0) return;
    --page_;
    if (page_ == 0) {
        next_->x = nextStartX_;
        back_->isVisible = false;
    }
    showPage(true);
}

}  // namespace cpr
