// The quest from the first question to the review, on the headless clock.
#include <gtest/gtest.h>

#include "QuestSupport.hpp"
#include "app/history/History.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/ReviewAnswerScene.hpp"
#include "app/quest/ShowPassScene.hpp"
#include "app/shell/SystemLayer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/script/Script.hpp"

using cpr::CPRQuestionScene;
using cpr::ReviewAnswerScene;
using cpr::ShowPassScene;

namespace {

constexpr double kSettle = 500;  // ms, longer than a transition

struct Quest : ::testing::Test, QuestFixture {
    plat::SceneManager& scenes = p->get<plat::SceneManager>();
    plat::Alerts& alerts = p->get<plat::Alerts>();

    Quest() {
        app->require<cpr::SystemLayer>();
        cpr::registerSceneModule<CPRQuestionScene>(*app, CPRQuestionScene::kIdentifier);
        cpr::registerSceneModule<ShowPassScene>(*app, ShowPassScene::kIdentifier);
        cpr::registerSceneModule<ReviewAnswerScene>(*app, ReviewAnswerScene::kIdentifier);
        // The main menu's stand-in goes through the scene frame, which removes hidden views.
        auto menu = std::make_shared<cpr::SceneObject>("Scene.MainScene");
        app->require<cpr::SceneFooterFile>().add(
            menu, cpr::SceneInfo{"MainScene", "Images/Common/", "", "", "", ""},
            cpr::makeSceneKeyCallback("MainScene", [] { return false; }));
        scenes.registerScene("Scene.MainScene", [menu] { return menu; });
        enterQuest();
    }
    void enterQuest() {
        scenes.gotoScene(CPRQuestionScene::kIdentifier);
        p->advance(kSettle);
    }
    CPRQuestionScene& quest() { return app->require<CPRQuestionScene>(); }
    ShowPassScene& pass() { return app->require<ShowPassScene>(); }
    ReviewAnswerScene& review() { return app->require<ReviewAnswerScene>(); }

    std::vector<int> correctChoice() {
        return quest().bank().at(std::size_t(quest().questionNumber() - 1)).correctIndex;
    }
    std::vector<int> wrongChoice() {
        std::vector<int> right = correctChoice();
        for (int k = 1;; ++k) {
            if (std::find(right.begin(), right.end(), k) == right.end()) return {k};
        }
    }
    void answer(const std::vector<int>& choice) {
        for (int k : choice)
            tapOption(*quest().currentView(), k);
        ASSERT_TRUE(quest().confirmButton()->isVisible);
        tap(*quest().confirmButton());
    }
    // Answers the whole quest, wrongly on the questions listed.
    void play(const std::vector<int>& wrongOn = {}) {
        for (int n = 1; n <= 26; ++n) {
            ASSERT_EQ(quest().questionNumber(), n);
            bool wrong = std::find(wrongOn.begin(), wrongOn.end(), n) != wrongOn.end();
            answer(wrong ? wrongChoice() : correctChoice());
        }
        p->advance(kSettle);
    }
    bool showing(const std::string& name) {
        return !plat::findShowing(p->stage(), name, p->content().width, p->content().height)
                    .empty();
    }
    // The first text found below the title container.
    static std::string titleShown(const plat::DisplayObject& object) {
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
    EXPECT_DOUBLE_EQ(pass().finishButton()->x, p->content().width / 2);
    EXPECT_TRUE(showing("26"));
    EXPECT_TRUE(showing("TOTAL SCORE"));
}

TEST_F(Quest, WrongAnswersArePagedThroughAndTheScoreStaysTheSame) {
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

    tap(*review().nextButton());
    tap(*review().nextButton());
    EXPECT_EQ(review().page(), 2u);
    EXPECT_EQ(review().currentView()->card().questionIndex, 20);
    EXPECT_TRUE(review().backButton()->isVisible);
    EXPECT_GT(review().nextButton()->x, p->content().width / 2);

    tap(*review().backButton());
    EXPECT_EQ(review().currentView()->card().questionIndex, 12);
    tap(*review().backButton());
    EXPECT_EQ(review().page(), 0u);
    EXPECT_FALSE(review().backButton()->isVisible);
    EXPECT_DOUBLE_EQ(review().nextButton()->x, p->content().width / 2);

    for (int i = 0; i < 3; ++i)
        tap(*review().nextButton());
    p->advance(kSettle);
    ASSERT_EQ(scenes.currentSceneId(), ShowPassScene::kIdentifier);
    EXPECT_EQ(pass().result().correct, 23);
    EXPECT_EQ(pass().result().wrong, 3);
    EXPECT_EQ(pass().result().wrongAnswers.size(), 3u);

    tap(*pass().reviewButton());
    p->advance(kSettle);
    EXPECT_EQ(review().page(), 0u);
}

TEST_F(Quest, ThePassMarkIsThirteen) {
    std::vector<int> thirteenWrong{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    play(thirteenWrong);
    EXPECT_EQ(pass().result().correct, 13);
    EXPECT_TRUE(showing("Images/Question/passRabbit.png"));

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
    tapOption(*quest().currentView(), 1);
    tap(*quest().frame().home);
    ASSERT_EQ(alerts.open().size(), 1u);
    EXPECT_EQ(alerts.open()[0].title, loc->text("notice_alert_title"));
    EXPECT_EQ(alerts.open()[0].buttons, (std::vector<std::string>{"Ok", "Cancel"}));
    alerts.answerOldest(2);
    p->advance(kSettle);
    EXPECT_EQ(scenes.currentSceneId(), CPRQuestionScene::kIdentifier);
    EXPECT_EQ(quest().questionNumber(), 2);
    EXPECT_EQ(details->currentChoice(), (std::vector<int>{1}));
    EXPECT_TRUE(quest().currentView()->options()[0]->isTouched);
    EXPECT_TRUE(quest().confirmButton()->isVisible);

    tap(*quest().frame().home);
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
        EXPECT_FALSE(quest().confirmButton()->isVisible);
        EXPECT_EQ(titleShown(*quest().frame().titleContainer),
                  quest().bank()[std::size_t(n - 1)].title);
        answer(correctChoice());
    }
}

TEST_F(Quest, ReviewAndPassScreensKeepTheirLeaveAlert) {
    play({2, 4});
    tap(*pass().finishButton());
    ASSERT_EQ(alerts.open().size(), 1u);
    alerts.answerOldest(2);
    p->advance(kSettle);
    tap(*pass().reviewButton());
    p->advance(kSettle);
    tap(*review().nextButton());
    ASSERT_EQ(review().page(), 1u);
    auto homes = plat::findShowing(p->stage(), "Images/Common/home.png", p->content().width,
                                   p->content().height);
    ASSERT_EQ(homes.size(), 1u);
    tap(*homes[0]);
    alerts.answerOldest(2);
    p->advance(kSettle);
    EXPECT_EQ(review().page(), 1u);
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
    EXPECT_EQ(quiz.wrongQuestions, (std::vector<int>{3, 12, 20}));
}
