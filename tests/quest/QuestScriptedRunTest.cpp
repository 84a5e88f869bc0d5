// The whole app, headless, driven by script lines: the main menu opens the quest, every
// question is answered by tapping what it shows, the pass screen and the review follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedRun.hpp"
#include "app/core/App.hpp"
#include "app/l10n/Localization.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

struct QuestRun : testing_support::ScriptedRun {
    void SetUp() override { openFromMenu("Images/Common/cpr_MC.png", "Scene.CPRQuestionScene"); }
    std::string scene() { return p->get<plat::SceneManager>().currentSceneId(); }
    const cpr::Question& question(int n) {
        // Questions count from 1 and the bank from 0; at() throws on a number outside the quest.
        return app.require<cpr::CPRQuestionScene>().bank().at(std::size_t(n - 1));
    }
    // The script line that taps option k of question n by the picture it shows.
    std::string tapOption(int n, int k) {
        // Options count from 1 as well, so option k is entry k - 1 of the question's answers.
        const std::string& file = question(n).answer.at(std::size_t(k - 1)).imagePath;
        std::string line = "tap \"" + std::string(cpr::kQuestionImageDir) + file + "\"";
        // Boxes all show one picture: the k-th of them on screen.
        return file.find("_box_") != std::string::npos ? line + " " + std::to_string(k) : line;
    }
    // Confirms by tapping the button's picture, which can be found only once the choices have made
    // it appear.
    void answer(int n, const std::vector<int>& choice) {
        for (int k : choice)
            run(tapOption(n, k));
        run("tap \"Images/Question/selectedBtn.png\"");
    }
    void play(const std::vector<int>& wrongOn) {
        for (int n = 1; n <= 26; ++n) {
            bool wrong = std::find(wrongOn.begin(), wrongOn.end(), n) != wrongOn.end();
            const std::vector<int>& right = question(n).correctIndex;
            // Only the first right number is looked at: {1} gives option 2, and {2, 5} gives
            // option 1.
            int other = right.front() == 1 ? 2 : 1;
            answer(n, wrong ? std::vector<int>{other} : right);
        }
        // The last answer starts the change to the pass screen, which must be over before a test
        // looks at it.
        run("wait 600");
    }
};

TEST_F(QuestRun, AllCorrectShowsTwentySixAndNoReview) {
    play({});
    EXPECT_EQ(scene(), "Scene.showPassScene");
    run("expect \"Images/Question/passRabbit.png\"");
    run("expect \"TOTAL SCORE\"");
    run("expect \"26 / 26\"");
    run("expect \"Wrong answers: 0\"");
    run("expect-not \"Images/Question/reviewAnswerBtn.png\"");
    run("expect-not \"Images/Question/failPig.png\"");
}

TEST_F(QuestRun, SomeWrongArePagedThroughAndTheScoreReturns) {
    // Four wrong answers leave 26 - 4 = 22 right, and the review gets four pages, for questions 2,
    // 7, 11 and 19 in that order.
    play({2, 7, 11, 19});
    run("expect \"22 / 26\"");
    run("expect \"Wrong answers: 4\"");
    run("tap \"Images/Question/reviewAnswerBtn.png\"");
    run("wait 600");
    EXPECT_EQ(scene(), "Scene.ReviewAnswerScene");
    run("expect \"" + question(2).title + "\"");
    // The back button is looked for by its text in the current language; on the first page it must
    // not be showing.
    run("expect-not \"" + app.require<cpr::Localization>().text("back_btn") + "\"");
    const std::string next = "tap \"" + app.require<cpr::Localization>().text("next_btn") + "\"";
    const std::string back = "tap \"" + app.require<cpr::Localization>().text("back_btn") + "\"";
    run(next);
    run("expect \"" + question(7).title + "\"");
    // Two taps in a row pass over the page of question 11 and end on the last one, question 19.
    run(next);
    run(next);
    run("expect \"" + question(19).title + "\"");
    run("expect \"Images/Question/total_correct.png\"");
    // Three steps back lead from the fourth page to the first.
    run(back);
    run(back);
    run(back);
    run("expect \"" + question(2).title + "\"");
    // One tap more than there are steps between the pages: the third reaches question 19 and the
    // fourth returns to the pass screen.
    for (int i = 0; i < 4; ++i)
        run(next);
    run("wait 600");
    EXPECT_EQ(scene(), "Scene.showPassScene");
    run("expect \"22 / 26\"");
    run("expect \"Wrong answers: 4\"");
    run("expect \"Images/Question/passRabbit.png\"");
}

TEST_F(QuestRun, CancelKeepsTheQuestionAndItsChoice) {
    answer(1, question(1).correctIndex);
    // Chosen but not confirmed, so the quest stands in the middle of question 2 when home is
    // tapped.
    run(tapOption(2, 2));
    run("tap \"Images/Common/home.png\"");
    // The number is the button's place in the alert: 2 stays in the quest, and the 1 further down
    // leaves it for the main menu.
    run("alert 2");
    run("wait 600");
    EXPECT_EQ(scene(), "Scene.CPRQuestionScene");
    run("expect \"" + question(2).title + "\"");
    // The option's red picture and the confirm button must both still be there, so the choice has
    // survived and not just the question.
    run("expect \"Images/Question/MC_Q2b_red.png\"");
    run("expect \"Images/Question/selectedBtn.png\"");
    run("tap \"Images/Common/home.png\"");
    run("alert 1");
    run("wait 600");
    EXPECT_EQ(scene(), "Scene.MainScene");
}

}  // namespace
