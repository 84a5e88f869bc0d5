// The quest from the first question to the review, on the headless clock.
#include <gtest/gtest.h>

#include "QuestSupport.hpp"
#include "app/history/History.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/ReviewAnswerScene.hpp"
#include "app/quest/ShowPassScene.hpp"
#include "app/shell/SystemLayer.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/script/Script.hpp"

using cpr::CPRQuestionScene;
using cpr::ReviewAnswerScene;
using cpr::ShowPassScene;

namespace {

constexpr double kSettle = 500;  // ms, longer than a transition

// QuestFixture is a base, so p and app exist before the two references below are taken from p.
// Turning it into a member declared after them would break that.
struct Quest : ::testing::Test, QuestFixture {
    plat::SceneManager& scenes = p->get<plat::SceneManager>();
    plat::Alerts& alerts = p->get<plat::Alerts>();

    Quest() {
        // The scenes are registered under their identifiers first, because enterQuest() at the end
        // of this constructor already goes to one of them by name.
        app->require<cpr::SystemLayer>();
        cpr::registerSceneModule<CPRQuestionScene>(*app, CPRQuestionScene::kIdentifier);
        cpr::registerSceneModule<ShowPassScene>(*app, ShowPassScene::kIdentifier);
        cpr::registerSceneModule<ReviewAnswerScene>(*app, ReviewAnswerScene::kIdentifier);
        // The main menu's stand-in goes through the scene frame, which removes hidden views.
        auto menu = std::make_shared<cpr::SceneObject>("Scene.MainScene");
        app->require<cpr::SceneFooterFile>().add(
            menu, cpr::SceneInfo{"MainScene", "Images/Common/", "", "", "", ""},
            cpr::makeSceneKeyCallback("MainScene", [] { return false; }));
        // The factory hands out the same menu object at every call, kept alive by the shared
        // pointer it captured.
        scenes.registerScene("Scene.MainScene", [menu] { return menu; });
        enterQuest();
    }
    // Also used by tests that have gone back to the main menu, where it begins a new quest at
    // question 1. The clock has to run past the transition before anything is tapped.
    void enterQuest() {
        scenes.gotoScene(CPRQuestionScene::kIdentifier);
        p->advance(kSettle);
    }
    CPRQuestionScene& quest() { return app->require<CPRQuestionScene>(); }
    ShowPassScene& pass() { return app->require<ShowPassScene>(); }
    ReviewAnswerScene& review() { return app->require<ReviewAnswerScene>(); }

    std::vector<int> correctChoice() {
        // Question numbers count from 1 and the bank from 0, so question 3 is entry 2. The option
        // numbers in correctIndex count from 1 again.
        return quest().bank().at(std::size_t(quest().questionNumber() - 1)).correctIndex;
    }
    // Gives the lowest option number that is not part of the right answer: 2 for {1}, 1 for {2,
    // 5}. The loop has no upper bound of its own and ends because the right answer is a finite
    // list.
    std::vector<int> wrongChoice() {
        std::vector<int> right = correctChoice();
        for (int k = 1;; ++k) {
            if (std::find(right.begin(), right.end(), k) == right.end()) return {k};
        }
    }
    // Confirm must have become visible through the choice. A failed ASSERT leaves only this
    // function, so the caller goes on with its next step. The next question is there right after
    // the tap, without moving the clock.
    void answer(const std::vector<int>& choice) {
        for (int k : choice)
            tapOption(*quest().currentView(), k);
        ASSERT_TRUE(quest().confirmButton()->isVisible);
        tap(*quest().confirmButton());
    }
    // Answers the whole quest, wrongly on the questions listed.
    void play(const std::vector<int>& wrongOn = {}) {
        for (int n = 1; n <= 26; ++n) {
            // Stops at the first question that did not follow on, since the right and wrong
            // choices are worked out from the current question number and would no longer match
            // wrongOn.
            ASSERT_EQ(quest().questionNumber(), n);
            bool wrong = std::find(wrongOn.begin(), wrongOn.end(), n) != wrongOn.end();
            answer(wrong ? wrongChoice() : correctChoice());
        }
        // Only the last answer changes the scene, so the clock is moved once, after the loop.
        p->advance(kSettle);
    }
    // The name may be the path of a picture or a text on screen; the tests below pass both.
    bool showing(const std::string& name) {
        return !plat::findShowing(p->stage(), name, p->content().width, p->content().height)
                    .empty();
    }
    // The first text found below the title container.
    static std::string titleShown(const plat::DisplayObject& object) {
        // Searches depth first: an object that shows something itself wins over its children, and
        // children are tried in order. An empty string means that nothing was found and lets the
        // search go on with the next child.
        if (!object.shows().empty()) return object.shows();
        if (auto* group = dynamic_cast<const plat::Group*>(&object)) {
            for (const plat::DisplayPtr& child : group->children()) {
                std::string found = titleShown(*child);
                if (!found.empty()) return found;
            }
        }
        return {};
    }
    std::string count(const char* name) {
        for (auto* o : plat::findShowing(p->stage(), "", p->content().width, p->content().height)) {
            if (o->name == name) return o->shows();
        }
        return {};
    }
};

}  // namespace

TEST_F(Quest, APerfectQuestShowsThePassPictureAndNoReview) {
    EXPECT_EQ(scenes.currentSceneId(), CPRQuestionScene::kIdentifier);
    play();
    EXPECT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    EXPECT_EQ(pass().result().correct, 26);
    EXPECT_EQ(pass().result().wrong, 0);
    EXPECT_TRUE(pass().result().wrongAnswers.empty());
    EXPECT_TRUE(showing("Images/Question/passRabbit.png"));
    EXPECT_FALSE(showing("Images/Question/failPig.png"));
    EXPECT_FALSE(pass().reviewButton()->isVisible);
    // With the review button hidden the finish button stands alone in the middle; the next test
    // finds the two 200 units apart.
    EXPECT_DOUBLE_EQ(pass().finishButton()->x, p->content().width / 2);
    EXPECT_TRUE(showing("26 / 26"));
    EXPECT_TRUE(showing("TOTAL SCORE"));
}

TEST_F(Quest, WrongAnswersArePagedThroughAndTheScoreStaysTheSame) {
    // Three wrong answers make three review pages: page 0 holds question 3, page 1 question 12 and
    // page 2 question 20. The score is 26 - 3 = 23.
    play({3, 12, 20});
    ASSERT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    EXPECT_EQ(pass().result().correct, 23);
    EXPECT_EQ(pass().result().wrong, 3);
    ASSERT_EQ(pass().result().wrongAnswers.size(), 3u);
    EXPECT_TRUE(pass().reviewButton()->isVisible);
    EXPECT_DOUBLE_EQ(pass().finishButton()->x - pass().reviewButton()->x, 200.0);

    tap(*pass().reviewButton());
    p->advance(kSettle);
    ASSERT_EQ(scenes.currentSceneId(), ReviewAnswerScene::kIdentifier);
    EXPECT_EQ(review().page(), 0u);
    EXPECT_EQ(review().currentView()->card().questionIndex, 3);
    EXPECT_FALSE(review().backButton()->isVisible);

    // Paging happens within the scene, so these taps need no clock between them, unlike the scene
    // changes before and after.
    tap(*review().nextButton());
    tap(*review().nextButton());
    EXPECT_EQ(review().page(), 2u);
    EXPECT_EQ(review().currentView()->card().questionIndex, 20);
    EXPECT_TRUE(review().backButton()->isVisible);
    // Next makes room for the back button and moves right of the middle; on the first page, where
    // back is hidden, it returns to the middle, as checked further down.
    EXPECT_GT(review().nextButton()->x, p->content().width / 2);

    tap(*review().backButton());
    EXPECT_EQ(review().currentView()->card().questionIndex, 12);
    tap(*review().backButton());
    EXPECT_EQ(review().page(), 0u);
    EXPECT_FALSE(review().backButton()->isVisible);
    EXPECT_DOUBLE_EQ(review().nextButton()->x, p->content().width / 2);

    // From page 0 two taps reach the last page and the third leaves the review for the pass
    // screen.
    for (int i = 0; i < 3; ++i)
        tap(*review().nextButton());
    p->advance(kSettle);
    ASSERT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    // The result has to survive the way through the review and back: neither lost nor counted a
    // second time.
    EXPECT_EQ(pass().result().correct, 23);
    EXPECT_EQ(pass().result().wrong, 3);
    EXPECT_EQ(pass().result().wrongAnswers.size(), 3u);

    tap(*pass().reviewButton());
    p->advance(kSettle);
    // The review was left on its last page, yet a second visit starts on the first.
    EXPECT_EQ(review().page(), 0u);
}

TEST_F(Quest, ThePassMarkIsThirteen) {
    // Exactly on the mark: 13 wrong of 26 leave 13 right, which passes. The second quest adds
    // question 14, and 12 right fail.
    std::vector<int> thirteenWrong{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    play(thirteenWrong);
    EXPECT_EQ(pass().result().correct, 13);
    EXPECT_TRUE(showing("Images/Question/passRabbit.png"));

    // Going through the menu starts a new quest. Counts carried over from the first one would show
    // up below as 13 + 12 = 25 right and 13 + 14 = 27 wrong.
    scenes.gotoScene("Scene.MainScene");
    p->advance(kSettle);
    enterQuest();
    thirteenWrong.push_back(14);
    play(thirteenWrong);
    EXPECT_EQ(pass().result().correct, 12);
    EXPECT_EQ(pass().result().wrong, 14);
    EXPECT_TRUE(showing("Images/Question/failPig.png"));
    EXPECT_FALSE(showing("Images/Question/passRabbit.png"));
}

// A single page is first and last at once: there is no way back, and next leaves the review at
// once. The wrong answer is also the last of the quest, so it must be recorded before the pass
// screen opens.
TEST_F(Quest, OneWrongAnswerReturnsFromTheFirstReviewPage) {
    play({26});
    tap(*pass().reviewButton());
    p->advance(kSettle);
    EXPECT_FALSE(review().backButton()->isVisible);
    tap(*review().nextButton());
    p->advance(kSettle);
    EXPECT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
}

TEST_F(Quest, CancelInTheLeaveAlertKeepsTheQuestionAndItsChoice) {
    answer(correctChoice());
    // Question 1 is confirmed, while on question 2 option 1 is chosen but not confirmed. That
    // half-finished state is what Cancel has to keep.
    tapOption(*quest().currentView(), 1);
    tap(*quest().frame().home);
    ASSERT_EQ(alerts.open().size(), 1u);
    EXPECT_EQ(alerts.open()[0].title, loc->text("notice_alert_title"));
    EXPECT_EQ(alerts.open()[0].buttons, (std::vector<std::string>{"Ok", "Cancel"}));
    // Buttons count from 1 in the order of the list above, so 2 is Cancel and 1 is Ok.
    alerts.answerOldest(2);
    p->advance(kSettle);
    EXPECT_EQ(scenes.currentSceneId(), CPRQuestionScene::kIdentifier);
    EXPECT_EQ(quest().questionNumber(), 2);
    // The choice is held twice, as a number in the details and as the touched mark on the option,
    // and both must agree after the alert. Option 1 is entry 0 of options().
    EXPECT_EQ(details->currentChoice(), (std::vector<int>{1}));
    EXPECT_TRUE(quest().currentView()->options()[0]->isTouched);
    EXPECT_TRUE(quest().confirmButton()->isVisible);

    tap(*quest().frame().home);
    // Ok gives the quest up. The right answer to question 1 had made the count 1, so the 0 below
    // shows that it was reset.
    alerts.answerOldest(1);
    p->advance(kSettle);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");
    enterQuest();
    EXPECT_EQ(quest().questionNumber(), 1);
    EXPECT_EQ(details->correctCount(), 0);
    EXPECT_FALSE(quest().confirmButton()->isVisible);
}

TEST_F(Quest, EachNewQuestionStartsWithConfirmHiddenAndItsOwnTitle) {
    for (int n = 1; n <= 26; ++n) {
        SCOPED_TRACE(n);
        // The answer to the question before had made confirm visible, so this fails if the button
        // is not hidden again for the new question.
        EXPECT_FALSE(quest().confirmButton()->isVisible);
        EXPECT_EQ(titleShown(*quest().frame().titleContainer),
                  quest().bank()[std::size_t(n - 1)].title);
        answer(correctChoice());
    }
}

TEST_F(Quest, ReviewAndPassScreensKeepTheirLeaveAlert) {
    play({2, 4});
    // Finish does not leave directly either but asks first. After Cancel the pass screen must
    // still work, which the tap on review proves.
    tap(*pass().finishButton());
    ASSERT_EQ(alerts.open().size(), 1u);
    alerts.answerOldest(2);
    p->advance(kSettle);
    tap(*pass().reviewButton());
    p->advance(kSettle);
    tap(*review().nextButton());
    ASSERT_EQ(review().page(), 1u);
    // Finds the home button by its picture on the whole stage. Exactly one may be showing, so
    // those of the scenes left behind must not turn up.
    auto homes = plat::findShowing(p->stage(), "Images/Common/home.png", p->content().width,
                                   p->content().height);
    ASSERT_EQ(homes.size(), 1u);
    tap(*homes[0]);
    alerts.answerOldest(2);
    p->advance(kSettle);
    EXPECT_EQ(review().page(), 1u);
    // The same pointer is tapped again after the alert, which relies on Cancel having left the
    // review's objects in place.
    tap(*homes[0]);
    alerts.answerOldest(1);
    p->advance(kSettle);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");
}

TEST_F(Quest, AMarkedQuestIsKeptOnceInTheHistory) {
    play({3, 12, 20});
    ASSERT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    // Through the review and back, the pass screen is built again: still one record.
    tap(*pass().reviewButton());
    p->advance(kSettle);
    for (int i = 0; i < 3; ++i)
        tap(*review().nextButton());
    p->advance(kSettle);
    ASSERT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    auto list = app->require<cpr::History>().load();
    ASSERT_EQ(list.records.size(), 1u);
    const cpr::QuizFigures& quiz = list.records[0].quiz;
    EXPECT_EQ(quiz.score, 23);
    EXPECT_EQ(quiz.questions, 26);
    EXPECT_EQ(quiz.passMark, 13);
    EXPECT_TRUE(quiz.passed);
    // The numbers of the questions are kept in the order they were asked, counting from 1, and not
    // just how many were wrong.
    EXPECT_EQ(quiz.wrongQuestions, (std::vector<int>{3, 12, 20}));
}

namespace {

// The pass screen opened straight from a quest result, in a device language.
struct PassScreen : QuestFixture {
    // Built inside the test body and not as a gtest fixture, because the language comes from the
    // test's parameter. Only the pass scene is registered, as open() goes straight to it.
    explicit PassScreen(const char* language) : QuestFixture(language) {
        app->require<cpr::SystemLayer>();
        cpr::registerSceneModule<ShowPassScene>(*app, ShowPassScene::kIdentifier);
    }
    // The wrong count is filled up to 26, so 21 right give 5 wrong. The result travels to the
    // scene as a value in the transition, the question scene taking no part.
    void open(int correct) {
        cpr::QuestResult result;
        result.correct = correct;
        result.wrong = 26 - correct;
        p->get<plat::SceneManager>().gotoScene(
            ShowPassScene::kIdentifier, cpr::questTransition(*app, true, cpr::toValue(result)));
        p->advance(kSettle);
    }
    // Depth first by name, the object itself included. Visibility is not looked at, so a hidden
    // object is found too and shown() has to check for it.
    static const plat::DisplayObject* find(const plat::DisplayObject& object, const char* name) {
        if (object.name == name) return &object;
        if (auto* group = dynamic_cast<const plat::Group*>(&object)) {
            for (const plat::DisplayPtr& child : group->children()) {
                if (const plat::DisplayObject* found = find(*child, name)) return found;
            }
        }
        return nullptr;
    }
    const plat::DisplayObject* named(const char* name) { return find(p->stage(), name); }
    // What a glowing text says, "" when there is none of that name or it is hidden.
    std::string shown(const char* name) {
        // The cast gives null both for a missing name and for an object that is not a GlowText, so
        // either ends as an empty string.
        auto* text = dynamic_cast<const cpr::GlowText*>(named(name));
        return text && text->isVisible ? text->sharp()->shows() : std::string();
    }
};

// A device language and a number of right answers, followed by the texts the pass screen must show
// for them. The last field decides which of the two verdict colours is expected.
struct ScoreCase {
    const char* language;
    int correct;
    const char* title;
    const char* verdict;
    const char* score;
    const char* passMark;
    const char* wrong;
    bool passes;
};

class ScoreLine : public ::testing::TestWithParam<ScoreCase> {};

}  // namespace

// The score reads as a share of the 26 with its verdict word and the pass mark, in the
// trainee's language; 13 passes and 12 fails.
TEST_P(ScoreLine, SaysTheScoreOutOfAllWithThePassMarkAndVerdictInTheLanguage) {
    const ScoreCase& c = GetParam();
    PassScreen s(c.language);
    s.open(c.correct);
    ASSERT_EQ(s.p->get<plat::SceneManager>().currentSceneId(), ShowPassScene::kIdentifier);
    EXPECT_TRUE(
        !plat::findShowing(s.p->stage(), c.title, s.p->content().width, s.p->content().height)
             .empty());
    EXPECT_EQ(s.shown("verdictWord"), c.verdict);
    EXPECT_EQ(s.shown("correctCount"), c.score);
    EXPECT_EQ(s.shown("passMark"), c.passMark);
    EXPECT_EQ(s.shown("wrongCount"), c.wrong);
    auto* word = dynamic_cast<const cpr::GlowText*>(s.named("verdictWord"));
    // shown() has hidden a missing word behind an empty string; here the object itself is needed,
    // so a null must stop the test before the colour is read.
    ASSERT_TRUE(word);
    EXPECT_EQ(word->sharp()->fillColor(), c.passes ? cpr::QUEST_PASS_COLOR : cpr::QUEST_FAIL_COLOR);
}

// In English 13 and 12 stand on either side of the pass mark, and 0 is the lower end. The tags
// zh-HK and zh-Hant-TW must both lead to the traditional texts, zh-Hans-CN to the simplified ones.
INSTANTIATE_TEST_SUITE_P(Languages, ScoreLine,
                         ::testing::Values(ScoreCase{"en", 21, "TOTAL SCORE", "Pass", "21 / 26",
                                                     "Pass mark: 13", "Wrong answers: 5", true},
                                           ScoreCase{"en", 13, "TOTAL SCORE", "Pass", "13 / 26",
                                                     "Pass mark: 13", "Wrong answers: 13", true},
                                           ScoreCase{"en", 12, "TOTAL SCORE", "Fail", "12 / 26",
                                                     "Pass mark: 13", "Wrong answers: 14", false},
                                           ScoreCase{"zh-HK", 21, "總分", "合格", "21 / 26",
                                                     "合格分數：13", "答錯：5 題", true},
                                           ScoreCase{"zh-Hant-TW", 12, "總分", "不合格", "12 / 26",
                                                     "合格分數：13", "答錯：14 題", false},
                                           ScoreCase{"zh-Hans-CN", 13, "总分", "合格", "13 / 26",
                                                     "合格分数：13", "答错：13 题", true},
                                           ScoreCase{"zh-Hans-CN", 0, "总分", "不合格", "0 / 26",
                                                     "合格分数：13", "答错：26 题", false}),
                         [](const auto& info) {
                             // Language and count together keep the names unique, as "en" occurs
                             // three times. gtest takes only letters, digits and underscores, so
                             // zh-Hant-TW with 12 becomes zh_Hant_TW_12.
                             std::string name = std::string(info.param.language) + "_" +
                                                std::to_string(info.param.correct);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// On the review page an option the user chose wrongly carries the wrong mark, and only such
// an option: a correct one carries the correct mark, one not chosen neither.
TEST_F(Quest, TheReviewMarksAWrongChoiceAsWrong) {
    // Question 5 takes several answers (2 and 5); choosing 5 and 1 gets it wrong.
    for (int n = 1; n <= 26; ++n) {
        answer(n == 5 ? std::vector<int>{5, 1} : correctChoice());
    }
    p->advance(kSettle);
    tap(*pass().reviewButton());
    p->advance(kSettle);
    ASSERT_EQ(scenes.currentSceneId(), ReviewAnswerScene::kIdentifier);
    const cpr::QuestionView& view = *review().currentView();
    ASSERT_EQ(view.card().questionIndex, 5);
    for (const cpr::OptionViewPtr& option : view.options()) {
        SCOPED_TRACE(option->index);
        const bool chosenWrongly = option->index == 1;
        // So option 1 (chosen, not right) carries the wrong mark, option 5 (chosen and right) the
        // correct mark, and option 2 the correct mark although it was not chosen.
        const bool correct = option->index == 2 || option->index == 5;
        // An option may have no mark object at all; a null pointer and a hidden picture both count
        // as not marked.
        EXPECT_EQ(option->wrongImage && option->wrongImage->isVisible, chosenWrongly);
        EXPECT_EQ(option->correctingImage && option->correctingImage->isVisible, correct);
        if (chosenWrongly) {
            EXPECT_EQ(option->wrongImage->shows(), "Images/Question/wrong_mark.png");
            // In front of the chosen picture, which is shown (grey) beneath it.
            EXPECT_TRUE(option->choosingImage->isVisible);
            // The last child lies on top, so a picture added after the mark would cover it and
            // fail here.
            EXPECT_EQ(option->children().back(), option->wrongImage);
        }
    }
}
