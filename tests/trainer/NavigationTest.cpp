// Every edge of the app's navigation graph, driven headless from start-up as a user would: the
// transition the scene manager performs (effect and time, from its scene trace), and that the
// next scene shows once that time has run, not before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ScriptedRun.hpp"
#include "app/l10n/Localization.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

struct Nav : testing_support::ScriptedRun {
    std::string scene() { return p->get<plat::SceneManager>().currentSceneId(); }
    std::string text(const char* key) { return app.require<cpr::Localization>().text(key); }
    void tap(const std::string& name) { run("tap \"" + name + "\""); }

    void toMenu() { run("wait 2500"); }
    void open(const char* icon) {
        toMenu();
        tap(icon);
        run("wait 600");
    }
    void toQuest() { open("Images/Common/cpr_MC.png"); }
    void toMeter() { open("Images/Common/cpr_measurement.png"); }
    void toResult() {
        toMeter();
        tap(text("cpr_start_btn"));
        run("wait 65000");
        tap(text("cpr_play_end"));
        run("wait 600");
    }

    // Answers question n (from 1) of the running quest, right or wrong, and confirms it.
    void answer(int n, bool right) {
        const cpr::Question& q = app.require<cpr::CPRQuestionScene>().bank().at(std::size_t(n - 1));
        std::vector<int> choice = q.correctIndex;
        if (!right) choice = {q.correctIndex.front() == 1 ? 2 : 1};
        for (int k : choice) {
            const std::string& file = q.answer.at(std::size_t(k - 1)).imagePath;
            std::string line = "tap \"" + std::string(cpr::kQuestionImageDir) + file + "\"";
            // Boxes all show one picture: the k-th of them on screen.
            run(file.find("_box_") != std::string::npos ? line + " " + std::to_string(k) : line);
        }
        tap("Images/Question/selectedBtn.png");
    }
    // The quest up to its last question; the first one answered wrong when `oneWrong`.
    void toLastQuestion(bool oneWrong) {
        toQuest();
        for (int n = 1; n <= 25; ++n)
            answer(n, !(oneWrong && n == 1));
    }
    void toPass(bool oneWrong) {
        toLastQuestion(oneWrong);
        answer(26, true);
        run("wait 600");
    }
    void toReview() {
        toPass(true);
        tap("Images/Question/reviewAnswerBtn.png");
        run("wait 600");
    }

    // The scene changes the scene manager has begun, as its trace reports them.
    std::vector<std::string> gotos() const {
        std::vector<std::string> out;
        for (const std::string& line : p.lines) {
            if (line.rfind("scene goto ", 0) == 0 && line.find(" effect=") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
};

struct Edge {
    const char* name;
    std::function<void(Nav&)> reach;  // from start-up to the scene the edge leaves
    std::function<void(Nav&)> act;    // what the user does (nothing: the scene moves on itself)
    const char* to;
    const char* effect;
};

void PrintTo(const Edge& e, std::ostream* os) {
    *os << e.name;
}

class Navigation : public Nav, public ::testing::WithParamInterface<Edge> {
  public:
    void SetUp() override {
        p->console().enableTraces("scene");
        cpr::startUp(app);
    }
};

TEST_P(Navigation, EdgeUsesItsTransitionForItsTime) {
    const Edge& e = GetParam();
    e.reach(*this);
    const std::string from = scene();
    const std::size_t before = gotos().size();
    e.act(*this);
    // A scene that moves on by itself does so within its own time.
    for (int i = 0; i < 200 && gotos().size() == before; ++i)
        p->frame();
    const std::vector<std::string> seen = gotos();
    ASSERT_EQ(seen.size(), before + 1) << e.name;
    EXPECT_EQ(seen.back(), std::string("scene goto ") + e.to + " effect=" + e.effect + " time=400")
        << e.name;
    // Shown once the 400 ms have run, and not a frame before.
    constexpr double kFrame = plat::EventLoop::kFramePeriod;
    p->advance(400 - 2 * kFrame);
    EXPECT_EQ(scene(), from) << e.name;
    p->advance(3 * kFrame);
    EXPECT_EQ(scene(), e.to) << e.name;
}

void nothing(Nav&) {}

const Edge kEdges[] = {
    {"SplashToMenu", nothing, nothing, "Scene.MainScene", "fade"},
    {"MenuGuide", [](Nav& n) { n.toMenu(); }, [](Nav& n) { n.tap("Images/Common/cpr_guide.png"); },
     "Scene.CPRGuideScene", "slideLeft"},
    {"MenuQuest", [](Nav& n) { n.toMenu(); }, [](Nav& n) { n.tap("Images/Common/cpr_MC.png"); },
     "Scene.CPRQuestionScene", "slideLeft"},
    {"MenuMeter", [](Nav& n) { n.toMenu(); },
     [](Nav& n) { n.tap("Images/Common/cpr_measurement.png"); }, "Scene.CPRStartScene",
     "slideLeft"},
    {"MenuTerms", [](Nav& n) { n.toMenu(); }, [](Nav& n) { n.tap("Images/Common/tnc.png"); },
     "Scene.TncScene", "slideLeft"},
    {"TermsHome", [](Nav& n) { n.open("Images/Common/tnc.png"); },
     [](Nav& n) { n.tap("Images/Common/home.png"); }, "Scene.MainScene", "slideRight"},
    {"GuideHome", [](Nav& n) { n.open("Images/Common/cpr_guide.png"); },
     [](Nav& n) { n.tap("Images/Common/home.png"); }, "Scene.MainScene", "slideRight"},
    {"QuestHome", [](Nav& n) { n.toQuest(); },
     [](Nav& n) {
         n.tap("Images/Common/home.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
    {"QuestToPass", [](Nav& n) { n.toLastQuestion(false); }, [](Nav& n) { n.answer(26, true); },
     "Scene.showPassScene", "slideRight"},
    {"PassHome", [](Nav& n) { n.toPass(true); },
     [](Nav& n) {
         n.tap("Images/Common/home.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
    {"PassLeave", [](Nav& n) { n.toPass(true); },
     [](Nav& n) {
         n.tap("Images/Question/selectedBtn.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
    {"PassToReview", [](Nav& n) { n.toPass(true); },
     [](Nav& n) { n.tap("Images/Question/reviewAnswerBtn.png"); }, "Scene.ReviewAnswerScene",
     "slideRight"},
    {"ReviewToPass", [](Nav& n) { n.toReview(); }, [](Nav& n) { n.tap(n.text("next_btn")); },
     "Scene.showPassScene", "slideLeft"},
    {"ReviewHome", [](Nav& n) { n.toReview(); },
     [](Nav& n) {
         n.tap("Images/Common/home.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
    {"MeterHome", [](Nav& n) { n.toMeter(); },
     [](Nav& n) {
         n.tap("Images/Cpr/home.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
    {"MeterToResult",
     [](Nav& n) {
         n.toMeter();
         n.tap(n.text("cpr_start_btn"));
         n.run("wait 65000");
     },
     [](Nav& n) { n.tap(n.text("cpr_play_end")); }, "Scene.CPRResultScene", "slideLeft"},
    {"ResultRestart", [](Nav& n) { n.toResult(); },
     [](Nav& n) { n.tap(n.text("cpr_restart_btn")); }, "Scene.CPRStartScene", "crossFade"},
    {"ResultHome", [](Nav& n) { n.toResult(); },
     [](Nav& n) {
         n.tap("Images/Cpr/home.png");
         n.run("alert 1");
     },
     "Scene.MainScene", "slideRight"},
};

INSTANTIATE_TEST_SUITE_P(EveryEdge, Navigation, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
