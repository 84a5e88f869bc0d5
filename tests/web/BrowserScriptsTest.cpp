// The scripts that the browser tests hand the page through ?script= run to their end on the
// headless backend too, so a change of the screens shows up here first, without a browser.
// The quest's script answers every question right; it is written from the question bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptedRun.hpp"
#include "app/l10n/Localization.hpp"
#include "app/quest/QuestionBank.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/core/Files.hpp"

namespace {

const std::filesystem::path kScripts = std::filesystem::path(CPR_SOURCE_DIR) / "tests/web/scripts";

struct BrowserScript : testing_support::ScriptedRun {};

TEST_F(BrowserScript, EveryScriptRunsToItsEndHeadless) {
    // Each script starts the app afresh, as a page load does.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kScripts)) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        testing_support::TestPlatform platform;
        cpr::App app{*platform};
        cpr::startUp(app);
        plat::ScriptRunner runner{*platform};
        EXPECT_EQ(runner.runFile(entry.path().string()), 0);
    }
}

// The perfect run, in script lines: option pictures tapped, then the select button.
std::string perfectQuest(const cpr::Localization& localization) {
    std::string out =
        "# Every question answered right: written from the question bank by\n"
        "# web_script_tests --gtest_also_run_disabled_tests "
        "--gtest_filter='*WriteThePerfectQuest'\n"
        "wait 2500\ntap \"Images/Common/cpr_MC.png\"\nwait 600\n";
    for (const cpr::Question& q : cpr::buildQuestionBank(localization)) {
        out += "# question " + std::to_string(q.questionIndex) + "\n";
        for (int k : q.correctIndex) {
            const std::string& file = q.answer.at(std::size_t(k - 1)).imagePath;
            out += "tap \"" + std::string(cpr::kQuestionImageDir) + file + "\"";
            if (file.find("_box_") != std::string::npos) out += " " + std::to_string(k);
            out += "\n";
        }
        out += "tap \"Images/Question/selectedBtn.png\"\n";
    }
    out +=
        "wait 600\nexpect \"Images/Question/passRabbit.png\"\nexpect \"26 / 26\"\n"
        "expect-not \"Images/Question/reviewAnswerBtn.png\"\n";
    return out;
}

TEST_F(BrowserScript, ThePerfectQuestFollowsTheBank) {
    std::optional<std::string> committed = plat::Files::readWhole(kScripts / "quest-perfect.txt");
    ASSERT_TRUE(committed);
    EXPECT_EQ(*committed, perfectQuest(app.require<cpr::Localization>()));
}

TEST_F(BrowserScript, DISABLED_WriteThePerfectQuest) {
    std::ofstream(kScripts / "quest-perfect.txt") << perfectQuest(app.require<cpr::Localization>());
}

}  // namespace
