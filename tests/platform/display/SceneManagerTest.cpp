/*
 * Drives the scene manager from one scene to another and checks the notices sent, the views'
 * position and opacity, and the scene ids reported along the way. A change without a time is
 * complete when the call returns; one with a time has to be carried forward by advancing the
 * clock. The scenes are made by registered factories that write into a shared log, which the tests
 * clear between steps so that each comparison covers one step.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "platform/display/SceneManager.hpp"

using namespace plat;
using testing_support::TestPlatform;

namespace {

// Two scenes that write every notice they get, with its params, into one log.
struct Fixture {
    TestPlatform p;
    // Initialised from p, so p must stay declared above it: members are set up in the order of
    // their declaration.
    SceneManager& scenes = p->get<SceneManager>();
    std::vector<std::string> log;
    int made = 0;

    Fixture() {
        for (const char* id : {"A", "B"}) {
            // Registering makes no scene yet; the factory runs when the scene is first needed, and
            // made counts those runs.
            scenes.registerScene(id, [this, id] {
                ++made;
                auto scene = std::make_shared<Scene>(id);
                scene->addListener([this, id](const SceneEvent& e) {
                    std::string line = std::string(id) + " " + sceneEventName(e.type);
                    // Params are added only when they are a string, so a change without them logs
                    // a plain "A create".
                    if (e.params.isString()) line += " " + e.params.asString();
                    log.push_back(line);
                });
                return scene;
            });
        }
    }
    static Value slide(double time, const char* params = nullptr) {
        auto t = Table::object({{"effect", "slideLeft"}, {"time", time}});
        // With no params the field is left out of the table altogether.
        if (params) t->set("params", params);
        return t;
    }
};

}  // namespace

TEST(SceneManager, AChangeNotifiesInItsOrderAndTheTransitionTakesItsTime) {
    Fixture f;
    f.scenes.gotoScene("A");
    EXPECT_EQ(f.log, (std::vector<std::string>{"A create", "A willShow", "A didShow"}));
    EXPECT_EQ(f.scenes.currentSceneId(), "A");

    f.log.clear();
    f.scenes.gotoScene("B", Fixture::slide(400, "p1"));
    // The old scene is told to hide before the new one is told to show. The two closing notices
    // wait until the transition has ended, and until then A remains the current scene.
    EXPECT_EQ(f.log, (std::vector<std::string>{"B create p1", "A willHide p1", "B willShow p1"}));
    EXPECT_TRUE(f.scenes.isChanging());
    EXPECT_EQ(f.scenes.currentSceneId(), "A");
    f.p->advance(200);
    double width = f.p->content().width;
    // Half of the 400 ms has passed, so B has come halfway in from the right and A is halfway out
    // on the left. The tolerance of a twentieth of the width stands for 20 ms at even speed, as
    // the clock moves in frames.
    EXPECT_NEAR(f.scenes.getScene("B")->view()->x, width / 2, width / 20);
    EXPECT_NEAR(f.scenes.getScene("A")->view()->x, -width / 2, width / 20);
    EXPECT_EQ(f.log.size(), 3u);
    // Makes 420 ms in all, a little beyond the 400, so that the frame which ends the transition
    // has certainly run.
    f.p->advance(220);
    EXPECT_EQ(f.log, (std::vector<std::string>{"B create p1", "A willHide p1", "B willShow p1",
                                               "A didHide p1", "B didShow p1"}));
    EXPECT_EQ(f.scenes.currentSceneId(), "B");
    EXPECT_EQ(f.scenes.previousSceneId(), "A");
    EXPECT_DOUBLE_EQ(f.scenes.getScene("B")->view()->x, 0);
    EXPECT_FALSE(f.scenes.getScene("A")->view()->isVisible);
}

TEST(SceneManager, RemovingHiddenViewsKeepsTheSceneObjectsAndTheNextVisitCreatesAgain) {
    Fixture f;
    f.scenes.gotoScene("A");
    f.scenes.gotoScene("B");
    // Keeping the plain pointer allows the check below that the same scene object survives when
    // its view is destroyed.
    Scene* a = f.scenes.getScene("A");
    ASSERT_TRUE(a->view());
    f.log.clear();
    // B is showing, so only A loses its view and gets the destroy notice.
    f.scenes.removeHidden();
    EXPECT_EQ(f.log, (std::vector<std::string>{"A destroy"}));
    EXPECT_EQ(a->view(), nullptr);
    EXPECT_EQ(f.scenes.getScene("A"), a);
    f.log.clear();
    f.scenes.gotoScene("A");
    EXPECT_EQ(f.log.front(), "A create");
    EXPECT_EQ(f.made, 2);  // each scene object made once
}

TEST(SceneManager, TheSceneShowingIsNotEnteredAgainAndUnknownScenesAreRefused) {
    Fixture f;
    f.scenes.gotoScene("A");
    f.log.clear();
    // Asking for the scene already showing does nothing, even with an effect and a time.
    f.scenes.gotoScene("A", Fixture::slide(400));
    EXPECT_TRUE(f.log.empty());
    f.scenes.gotoScene("Nowhere");
    EXPECT_EQ(f.scenes.currentSceneId(), "A");
    ASSERT_FALSE(f.p.lines.empty());
    EXPECT_EQ(f.p.lines.back(), "WARNING: no scene \"Nowhere\"");
}

TEST(SceneManager, AGotoDuringAChangeRunsWhenItHasEnded) {
    Fixture f;
    f.scenes.gotoScene("A");
    f.scenes.gotoScene("B", Fixture::slide(400));
    f.scenes.gotoScene("A", Fixture::slide(400));
    // The first transition ends after 400 ms and the waiting change starts at once, so B is
    // current while a new change is under way. Another 420 ms completes that one.
    f.p->advance(420);
    EXPECT_EQ(f.scenes.currentSceneId(), "B");
    EXPECT_TRUE(f.scenes.isChanging());
    f.p->advance(420);
    EXPECT_EQ(f.scenes.currentSceneId(), "A");
}

TEST(SceneManager, FadesMoveOpacityAndTheWrapperSeesEveryCall) {
    Fixture f;
    std::vector<std::string> seen;
    f.scenes.setGotoWrapper(
        [&](const std::string& id, const Value& o, const SceneManager::GotoFn& next) {
            seen.push_back(id);
            // The wrapper stands in front of each change and must call next itself, or the scene
            // would not change.
            next(id, o);
        });
    f.scenes.gotoScene("A");
    f.scenes.gotoScene("B", Table::object({{"effect", "crossFade"}, {"time", 400}}));
    f.p->advance(100);
    // After 100 of 400 ms a quarter has passed: B is at 0.25 and A at 0.75, so the two fades run
    // at the same time and in even steps.
    EXPECT_NEAR(f.scenes.getScene("B")->view()->alpha, 0.25, 0.05);
    EXPECT_NEAR(f.scenes.getScene("A")->view()->alpha, 0.75, 0.05);
    f.p->advance(400);
    EXPECT_DOUBLE_EQ(f.scenes.getScene("B")->view()->alpha, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
    // The views lie in the manager's group, which lies in the display root.
    EXPECT_EQ(f.scenes.getScene("B")->view()->parent(), &f.scenes.stage());
    EXPECT_EQ(f.scenes.stage().parent(), &f.p->stage());
}
