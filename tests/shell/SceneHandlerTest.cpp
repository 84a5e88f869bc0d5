/*
 * Checks the record of visited scenes and how going back uses it. Scenes are appended to a path as
 * they are visited; back shows the nearest earlier scene and cuts the path down to it, unless the
 * caller names the target. Going back needs initBackFunc() for the root scene and default
 * transition, and setCanGoBack(true). The tests compare both the scene on screen and the path left
 * over, since the two can differ.
 */
#include <gtest/gtest.h>

#include "ShellFixture.hpp"

using shell_test::Shell;
using Path = std::vector<std::string>;

TEST(ScenePath, RecordsAChangeOfSceneOnlyOnce) {
    Shell s;
    // Only a repeat of the top entry is dropped: the second MainScene goes, while CPRStartScene is
    // recorded again because another scene lies between. Six calls leave five entries, and four
    // after the top is removed.
    for (const char* id : {"Scene.splashScreen", "Scene.MainScene", "Scene.MainScene",
                           "Scene.CPRStartScene", "Scene.CPRResultScene", "Scene.CPRStartScene"}) {
        s.handler.addScenePath(id);
    }
    EXPECT_EQ(s.handler.getScenePath(),
              (Path{"Scene.splashScreen", "Scene.MainScene", "Scene.CPRStartScene",
                    "Scene.CPRResultScene", "Scene.CPRStartScene"}));
    EXPECT_EQ(s.handler.getTopScene(), "Scene.CPRStartScene");
    EXPECT_EQ(s.handler.removeTopPath().size(), 4u);
    s.handler.resetPath();
    EXPECT_TRUE(s.handler.getScenePath().empty());
    EXPECT_EQ(s.handler.getTopScene(), "");
}

namespace {

// Path A, "", B, C with C showing; B was recorded with params.
void walkAlphaMarkerBetaGamma(Shell& s) {
    // The last argument turns off emptying the path at the root; with true, recording Alpha below
    // would leave nothing of it.
    s.handler.initBackFunc("Scene.Alpha", s.app.require<cpr::GlobalData>().FADE, false);
    s.handler.setCanGoBack(true);
    s.handler.addScenePath("Scene.Alpha");
    s.handler.addEmptyScenePath();
    s.handler.addScenePath("Scene.Beta", plat::Value("from-beta"));
    s.handler.addScenePath("Scene.Gamma");
    s.go("Scene.Gamma");
}

}  // namespace

TEST(ScenePath, BackGoesToTheNearestEarlierSceneWithItsParamsAndSkipsMarkers) {
    Shell s;
    walkAlphaMarkerBetaGamma(s);
    plat::Value params;
    // Beta has not been shown yet, so it is loaded here to have something to listen to before the
    // change begins.
    s.scenes.loadScene("Scene.Beta")->addListener([&](const plat::SceneEvent& e) {
        if (e.type == plat::SceneEventType::WillShow) params = e.params;
    });
    s.handler.handleBack();
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Beta");
    EXPECT_EQ(params, plat::Value("from-beta"));
    EXPECT_EQ(s.handler.getScenePath(), (Path{"Scene.Alpha", "", "Scene.Beta"}));
    // The shared transition record was not changed.
    EXPECT_FALSE(s.app.require<cpr::GlobalData>().FADE->has("params"));

    // Drops Beta and the empty marker in one step, as a marker is no scene to show.
    s.handler.handleBack();
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Alpha");
    EXPECT_EQ(s.handler.getScenePath(), (Path{"Scene.Alpha"}));
}

TEST(ScenePath, BackDoesNothingUntilEnabledAndAnExplicitTargetKeepsThePath) {
    Shell s;
    walkAlphaMarkerBetaGamma(s);
    s.handler.setCanGoBack(false);
    s.handler.handleBack();
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Gamma");
    s.handler.setCanGoBack(true);
    s.handler.handleBack("Scene.Beta", s.app.require<cpr::GlobalData>().SLIDE_RIGHT);
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Beta");
    // All four entries remain, with Gamma still on top although Beta is showing: neither the
    // refused call nor the one with a named target touched the path.
    EXPECT_EQ(s.handler.getScenePath().size(), 4u);
}

TEST(ScenePath, ResetAtRootEmptiesThePathWhenTheRootIsRecordedOrReached) {
    Shell s;
    s.handler.initBackFunc("Scene.Alpha", s.app.require<cpr::GlobalData>().FADE, true);
    s.handler.setCanGoBack(true);
    s.handler.addScenePath("Scene.Beta");
    s.handler.addScenePath("Scene.Alpha");
    EXPECT_TRUE(s.handler.getScenePath().empty());

    s.go("Scene.Beta");
    s.handler.addScenePath("Scene.Beta");
    s.handler.handleBack();  // one entry: to the root
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Alpha");
    EXPECT_TRUE(s.handler.getScenePath().empty());

    s.handler.addScenePath("Scene.Gamma");
    s.handler.addScenePath("Scene.Beta");
    // A transition without a target still follows the path: from Beta back to Gamma.
    s.handler.handleBack(plat::Value(s.app.require<cpr::GlobalData>().CROSS_FADE));
    s.p->advance(420);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Gamma");
}
