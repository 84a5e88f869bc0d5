// connectScene: a scene module's member functions become its scene's callbacks, the rest do
// nothing, and its back action (when it has one) answers the back key.
#include <gtest/gtest.h>

#include "ShellFixture.hpp"

using shell_test::Shell;
using Lines = std::vector<std::string>;

namespace {

// Handles creation, will-exit and the back key; `handlesBack` is what its back action answers.
struct Talkative {
    static constexpr const char* kModuleName = "Scene/Talkative";
    static constexpr const char* kIdentifier = "Scene.Talkative";
    static constexpr const char* kName = "Talkative";
    // The defaulted fourth argument is given as false here; the first test checks that this scene
    // then has neither header nor tab bar.
    explicit Talkative(cpr::App& app)
        : scene_(cpr::connectScene(app, *this, {.RES_DIR = "Images/Common/"}, false)) {}
    const cpr::SceneObjectPtr& scene() const { return scene_; }

    void createSceneFnc(cpr::SceneObject& scene, const plat::SceneEvent& e) {
        plat::Rectangle::create(scene.view().get(), 10, 10, 20, 20);
        // An event of another type is recorded as "create?", so a wrong notice shows up as a
        // mismatch in calls instead of passing unseen.
        calls.push_back(e.type == plat::SceneEventType::Create ? "create" : "create?");
    }
    void willExitSceneFnc(cpr::SceneObject&, const plat::SceneEvent& e) {
        calls.push_back(e.type == plat::SceneEventType::WillHide ? "will exit" : "will exit?");
    }
    bool backAction() {
        calls.push_back("back");
        return handlesBack;
    }

    Lines calls;
    bool handlesBack = true;
    // Declared after calls and handlesBack, so both are initialised before its initializer passes
    // *this to connectScene.
    cpr::SceneObjectPtr scene_;
};

// Names its scene and nothing else: every notice does nothing, the back key is declined.
struct Quiet {
    static constexpr const char* kModuleName = "Scene/Quiet";
    static constexpr const char* kIdentifier = "Scene.Quiet";
    static constexpr const char* kName = "Quiet";
    explicit Quiet(cpr::App& app) : scene_(cpr::connectScene(app, *this, {})) {}
    const cpr::SceneObjectPtr& scene() const { return scene_; }
    cpr::SceneObjectPtr scene_;
};

struct Connected : Shell {
    Connected() {
        cpr::registerSceneModule<Talkative>(app, Talkative::kIdentifier);
        cpr::registerSceneModule<Quiet>(app, Quiet::kIdentifier);
    }
    // Queues a full press, down and then up, and runs one frame to have it handled; a test can
    // look at calls and the log as soon as this returns.
    void back() {
        p->get<plat::Input>().queueKey("back", plat::KeyPhase::Down);
        p->get<plat::Input>().queueKey("back", plat::KeyPhase::Up);
        p->frame();
    }
    // Looks at log lines from index `from` on. Callers pass the log's size taken before the key
    // press, so a line left by an earlier press does not count.
    bool backReachedThePlatform(std::size_t from) const {
        for (std::size_t i = from; i < p.lines.size(); ++i)
            if (p.lines[i].starts_with("Back key not handled")) return true;
        return false;
    }
};

}  // namespace

TEST(ConnectScene, TheModulesOwnFunctionsAreTheCallbacksAndTheRestDoNothing) {
    Connected s;
    s.scenes.gotoScene(Talkative::kIdentifier);
    auto& talkative = s.app.require<Talkative>();
    EXPECT_EQ(talkative.calls, (Lines{"create"}));
    // The two enter notices are logged although Talkative has no function for them, so the log
    // follows the scene and not the module's callbacks.
    EXPECT_EQ(s.frameLines(), (Lines{"Creating Talkative Scene", "Will Enter Talkative Scene",
                                     "Did Enter Talkative Scene"}));
    // Every callback is set, those the module has no function for too.
    const cpr::SceneObject& scene = *talkative.scene();
    // Pointers let the loop test the scene's own callback members without copying them.
    for (const cpr::SceneFnc* fnc :
         {&scene.createSceneFnc, &scene.willEnterSceneFnc, &scene.didEnterSceneFnc,
          &scene.willExitSceneFnc, &scene.didExitSceneFnc, &scene.destroySceneFnc}) {
        EXPECT_TRUE(*fnc);
    }
    EXPECT_FALSE(scene.hasHeader);
    EXPECT_FALSE(scene.hasTabbar);

    s.go(Quiet::kIdentifier);
    // Leaving adds exactly one entry, after the creation that was recorded earlier.
    EXPECT_EQ(talkative.calls, (Lines{"create", "will exit"}));
    EXPECT_TRUE(s.app.require<Quiet>().scene()->hasHeader);
    EXPECT_TRUE(s.app.require<Quiet>().scene()->hasTabbar);
}

TEST(ConnectScene, TheBackKeyGoesToTheModulesBackActionOrIsDeclined) {
    Connected s;
    s.scenes.gotoScene(Talkative::kIdentifier);
    auto& talkative = s.app.require<Talkative>();
    std::size_t mark = s.p.lines.size();
    s.back();
    EXPECT_EQ(talkative.calls.back(), "back");
    EXPECT_FALSE(s.backReachedThePlatform(mark));

    // Same scene and same key: with just the answer changed to false, the press goes on to the
    // platform's own handling.
    talkative.handlesBack = false;
    mark = s.p.lines.size();
    s.back();
    EXPECT_TRUE(s.backReachedThePlatform(mark));

    // Quiet has no backAction at all, which must end the same way as one that answers false.
    s.go(Quiet::kIdentifier);
    mark = s.p.lines.size();
    s.back();
    EXPECT_TRUE(s.backReachedThePlatform(mark));
}
