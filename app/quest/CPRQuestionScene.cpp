/*
 * Runs the quest from its first page to the handover of its result, and builds the frame, title
 * and leave alert that quest screens share. createSceneFnc resets the quest, lays out the frame
 * and the Confirm pictures, and shows page one. From then on confirm drives the flow: the current
 * view marks itself, then the next bank entry is shown or the result is recorded and the scene
 * changes. number_, view_ and selected_ move together: the number picks the question, the view is
 * its page, and selected_ is lent to each page's card so that a choice can reveal it.
 */
#include "app/quest/CPRQuestionScene.hpp"

#include <algorithm>

#include "app/core/GlobalData.hpp"
#include "app/history/History.hpp"
#include "app/l10n/Localization.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Alerts.hpp"

namespace cpr {

namespace {

constexpr const char* kHome = "Images/Common/home.png";
constexpr const char* kWindow = "mcWindow.png";
constexpr const char* kConfirmInert = "unselectedBtn.png";
constexpr const char* kConfirm = "selectedBtn.png";
constexpr double kConfirmWidth = 0.3;             // of the content width
constexpr double kConfirmAspect = 400.0 / 112.0;  // the picture's; a fingertip high at least
constexpr const char* kPassScene = "Scene.showPassScene";

std::string questImage(const char* name) {
    return std::string(kQuestionImageDir) + name;
}

// The action runs on Ended alone, so a touch that ends in another way does nothing. Each phase
// still returns true, which keeps the touch from objects underneath.
plat::TouchHandler onRelease(std::function<void()> action) {
    return [action = std::move(action)](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended) action();
        return true;
    };
}

}  // namespace

// ---- the shared frame ---------------------------------------------------------------------

QuestFrame buildQuestFrame(App& app, plat::Group& view) {
    plat::Platform& platform = app.platform();
    auto& images = app.require<DisplayUtility>();
    const double W = platform.content().width, H = platform.content().height;
    const double cx = W / 2.0, cy = H / 2.0;
    QuestFrame frame;

    frame.window = plat::Group::create(&view);
    frame.window->x = cx;
    frame.window->y = 0.8 * cy + 20.0;
    if (auto picture = images.loadImageWithHeight({.parent = frame.window.get(),
                                                   .path = questImage(kWindow),
                                                   .side = kQuestWindowSize * H})) {
        // Loading by height settles only that side. The width is then stretched to its own share
        // of the content, so the picture gives up its proportions: at 1600 by 1000 it is asked for
        // at 900 high and made 1440 wide.
        picture->setSize(kQuestWindowSize * W, picture->height());
        picture->alpha = kQuestWindowAlpha;
        picture->y = kQuestWindowDrop;
    }

    frame.titleContainer = plat::Group::create(&view);
    frame.titleContainer->x = cx;
    frame.titleContainer->y = kQuestTitleY * H;

    frame.home =
        images.loadImageWithHeight({.parent = &view, .path = kHome, .side = kQuestHomeSize * W});
    if (frame.home) {
        frame.home->x = 0.95 * W;
        frame.home->y = 0.15 * H;
        frame.home->name = "home";
        frame.home->onTouch = onRelease([&app] { openLeaveAlert(app); });
    }

    frame.content = plat::Group::create(&view);
    frame.content->x = frame.window->x;
    frame.content->y = frame.window->y;
    return frame;
}

void setQuestTitle(App& app, QuestFrame& frame, const std::string& title) {
    // Removing a child moves the next one to place 0, so taking place 0 until none is left empties
    // the group; a rising index would step over children.
    while (frame.titleContainer->numChildren() > 0)
        frame.titleContainer->childAt(0)->removeSelf();
    frame.titleContainer->insert(app.require<QuestionDetails>().createTitleGroup(title));
}

void openLeaveAlert(App& app) {
    auto& loc = app.require<Localization>();
    app.platform().get<plat::Alerts>().show(
        loc.text("notice_alert_title"), loc.text("notice_alert_content"),
        {loc.text("OK"), loc.text("Cancel")}, [&app](const plat::AlertEvent& event) {
            // Buttons count from 1 in the order of the list above, so 1 is OK. An alert closed
            // without a choice counts as staying.
            if (event.cancelled || event.index != 1) return;
            app.platform().get<plat::SceneManager>().gotoScene(
                "Scene.MainScene", plat::Value(app.require<GlobalData>().SLIDE_RIGHT));
        });
}

plat::Value questTransition(App& app, bool slideRight, const plat::Value& params) {
    GlobalData& data = app.require<GlobalData>();
    // The slide records in GlobalData are shared by other transitions. Setting params on the
    // record itself would leave this call's data in it, hence the deep copy.
    plat::Value transition =
        plat::deepCopy(plat::Value(slideRight ? data.SLIDE_RIGHT : data.SLIDE_LEFT));
    transition.asTable()->set("params", params);
    return transition;
}

// ---- the quest ----------------------------------------------------------------------------

CPRQuestionScene::CPRQuestionScene(App& app)
    : app_(app),
      details_(app.require<QuestionDetails>()),
      bank_(buildQuestionBank(app.require<Localization>())) {
    // Connected last, because the scene frame is handed this object and the bank has to be built
    // by then.
    scene_ = connectQuestScene(app, *this);
}

void CPRQuestionScene::createSceneFnc(plat::Scene& scene, const plat::SceneEvent&) {
    number_ = 1;
    // This zeroes the counts only; the wrong-answer list is cleared by showQuestion(true) below. A
    // new quest needs both.
    details_.initData();
    plat::Group& view = *scene.view();
    frame_ = buildQuestFrame(app_, view);
    setQuestTitle(app_, frame_, bank_.front().title);

    auto& images = app_.require<DisplayUtility>();
    const double W = app_.platform().content().width, H = app_.platform().content().height;
    // Order matters: selected_ ends as the last picture loaded, so the reacting one comes second.
    // Both share one centre and width, so the inert picture shows whenever the other is hidden.
    for (const char* file : {kConfirmInert, kConfirm}) {
        // The width follows the content up to 16:9 and never drops below what keeps the button a
        // fingertip high. At 2400 by 1080 the sizing width is capped at 1920, giving 576 instead
        // of 720, or about 161 high.
        plat::DisplayPtr button = images.loadImageWithWidth(
            {.parent = &view,
             .path = questImage(file),
             .side = std::max(kConfirmWidth * std::min(W, kQuestWidestSizing * H),
                              TOUCH_TARGET_MIN * kConfirmAspect)});
        if (!button) continue;
        button->x = W / 2.0;
        button->y = kQuestButtonY * H;
        button->name = file;
        // The plain picture does nothing, but keeps taps from reaching what lies under it.
        button->onTouch = [](const plat::TouchEvent&) { return true; };
        selected_ = button;
    }
    if (selected_) {
        selected_->isVisible = false;
        selected_->onTouch = onRelease([this] { confirm(); });
    }
    // Forgets the page of an earlier visit, so that showQuestion does not try to remove it from a
    // scene it no longer belongs to.
    view_.reset();
    showQuestion(true);
}

void CPRQuestionScene::showQuestion(bool reset) {
    // number_ counts from 1 and the bank from 0, so number_ must be 1 to 26 here.
    const Question& question = bank_[static_cast<std::size_t>(number_ - 1)];
    // A new page starts with nothing chosen, so Confirm is hidden until a tap on an option shows
    // it again through the card.
    if (selected_) selected_->isVisible = false;
    if (view_) view_->removeSelf();
    view_ = details_.getQuestionType(cardOf(question, selected_), false, reset);
    view_->name = "question" + std::to_string(number_);
    frame_.content->insert(view_);
}

void CPRQuestionScene::confirm() {
    // Marking fails only when nothing is chosen, and then the page stays. A wrong answer moves on
    // just like a right one.
    if (!view_ || !view_->checkCorrectFnc()) return;
    ++number_;
    // Tested before the bank is read again: after question 26 the number is 27, and bank_[26]
    // would lie past the last entry.
    if (number_ > kQuestionCount) {
        // Gathered after the last page is marked, so the list and both counts include question 26.
        QuestResult result{details_.getWrongAnswer(), view_->getCorrectIndex(),
                           view_->getWrongIndex()};
        app_.require<History>().recordQuiz(quizFigures(result));
        app_.platform().get<plat::SceneManager>().gotoScene(
            kPassScene, questTransition(app_, true, toValue(result)));
        return;
    }
    setQuestTitle(app_, frame_, bank_[static_cast<std::size_t>(number_ - 1)].title);
    showQuestion(false);
}

}  // namespace cpr
