/*
 * Checks what a change of scene does around the scenes themselves: the lifecycle lines it logs,
 * the touches and keys it holds back, the order of the key callbacks, and where the header and tab
 * bar layers hang. Each test starts from a fresh Shell and moves a virtual clock, so a moment in
 * the middle of a transition can be examined exactly. Slides last 400 ms, so the tests advance 420
 * ms to see one finished and less to look inside it. The layers change parent during a change, so
 * assertions made before and after advancing the clock are not interchangeable.
 */
#include <gtest/gtest.h>

#include "ShellFixture.hpp"

using shell_test::Shell;
using Lines = std::vector<std::string>;

TEST(SceneFrame, StartUpAndAChangeLogTheLifecycleInOrder) {
    Shell s;
    s.scenes.gotoScene("Scene.Alpha");
    EXPECT_EQ(s.frameLines(),
              (Lines{"Creating Alpha Scene", "Will Enter Alpha Scene", "Did Enter Alpha Scene"}));
    // Remembers where the second change's output begins. The recorded callbacks are cleared for
    // the same reason: Alpha's own entry must not count.
    std::size_t mark = s.p.lines.size();
    s.counters.calls.clear();
    s.go("Scene.Beta");
    EXPECT_EQ(s.frameLines(mark),
              (Lines{"Creating Beta Scene", "Will Exit Alpha Scene", "Will Enter Beta Scene",
                     "Did Exit Alpha Scene", "Did Enter Beta Scene", "Destroying Alpha Scene"}));
    // The scene's own callbacks come after the frame's steps; did-enter's after the removal.
    EXPECT_EQ(s.counters.calls,
              (Lines{"Beta createSceneFnc", "Alpha willExitSceneFnc", "Beta willEnterSceneFnc",
                     "Alpha didExitSceneFnc", "Alpha destroySceneFnc", "Beta didEnterSceneFnc"}));
    // The scene object outlives its view. Going back therefore has to build a new view, which is
    // why the next change begins with "Creating Alpha Scene" again.
    EXPECT_EQ(s.scenes.getScene("Scene.Alpha")->view(), nullptr);

    mark = s.p.lines.size();
    s.go("Scene.Alpha");
    EXPECT_EQ(s.frameLines(mark).front(), "Creating Alpha Scene");
    EXPECT_EQ(s.frameLines(mark).back(), "Destroying Beta Scene");
}

TEST(SceneFrame, DuringATransitionTouchesReachNoSceneAndKeysDoNothing) {
    Shell s;
    s.scenes.gotoScene("Scene.Alpha");
    auto& input = s.p->get<plat::Input>();
    int taps = 0;
    s.scenes.getScene("Scene.Alpha")->view()->childAt(0)->onTap = [&](const plat::TapEvent&) {
        // The comma counts the tap and then returns true, which marks it as handled.
        return ++taps, true;
    };
    s.scenes.gotoScene("Scene.Beta", s.app.require<cpr::GlobalData>().SLIDE_LEFT);
    // Near the start, in the middle and near the end of the 400 ms slide. isChanging() is asserted
    // each time, so the test cannot pass by sending its input after the change is over.
    for (double t : {20.0, 200.0, 380.0}) {
        s.p->advanceTo(t);
        ASSERT_TRUE(s.scenes.isChanging());
        input.queueTouch(plat::TouchPhase::Began, 1, 100, 100);
        input.queueTouch(plat::TouchPhase::Ended, 1, 100, 100);
        input.queueKey("back", plat::KeyPhase::Down);
        input.queueKey("back", plat::KeyPhase::Up);
        s.p->frame();
    }
    EXPECT_TRUE(s.counters.touches.empty());
    EXPECT_EQ(taps, 0);
    // Not even the platform's default action may see the key: a press during a change is
    // swallowed, not passed on as unhandled.
    for (const auto& line : s.p.lines)
        EXPECT_EQ(line.find("Back key"), std::string::npos);

    // From 380 ms this goes past the end of the slide. The same kinds of input now get through,
    // which shows that the silence above came from the change.
    s.p->advance(100);
    ASSERT_FALSE(s.scenes.isChanging());
    input.queueTouch(plat::TouchPhase::Began, 2, 100, 100);
    input.queueKey("back", plat::KeyPhase::Up);
    s.p->frame();
    EXPECT_EQ(s.counters.touches["Beta"], 1);
    // No scene handles the back key: it reaches the platform's default action.
    EXPECT_EQ(s.p.lines.back(), "Back key not handled: no default action on the desktop");
}

TEST(SceneFrame, TheEnteredScenesKeyCallbackIsLastInTheDispatcher) {
    Shell s;
    auto first = cpr::makeKeyCallback("first", [](const plat::KeyEvent&) { return false; });
    s.keys.addCallback(first);
    s.scenes.gotoScene("Scene.Alpha");
    auto alphaKey = s.app.require<shell_test::Alpha>().key;
    ASSERT_EQ(s.keys.callbacks().size(), 2u);
    EXPECT_EQ(s.keys.callbacks().back(), alphaKey);
    s.go("Scene.Beta");
    // Alpha's callback went away with its scene, while `first`, which belongs to no scene, kept
    // its place ahead of the entered scene's.
    EXPECT_EQ(s.keys.callbacks(),
              (std::vector<cpr::KeyCallback>{first, s.app.require<shell_test::Beta>().key}));
}

TEST(SceneFrame, AddCallbackToFrontMovesItAndKeepsTheOthersInOrder) {
    // The numbers are the names of the callbacks, so a whole order can be written as a list:
    // adding 2 to the front of 0 1 2 3 gives 2 0 1 3.
    struct Case {
        std::vector<int> start;
        int added;
        bool toFront;
        std::vector<int> after;
    } cases[] = {
        {{0, 1, 2, 3}, 2, true, {2, 0, 1, 3}},  // present: the ones before it move down
        {{0, 1, 2, 3}, 4, true, {4, 0, 1, 2, 3}},
        {{0, 1, 2, 3}, 1, false, {0, 1, 2, 3}},  // present: keeps its place
        {{0, 1, 2, 3}, 4, false, {0, 1, 2, 3, 4}},
        {{}, 0, true, {0}},
    };
    for (const Case& c : cases) {
        // A new Shell for each case, as callbacks left by the previous one would change the
        // starting order.
        Shell s;
        std::vector<cpr::KeyCallback> made;
        for (int i = 0; i < 5; ++i) {
            // The handlers can be null because nothing is dispatched here; only the names are read
            // back.
            made.push_back(cpr::makeKeyCallback(std::to_string(i), nullptr));
        }
        for (int i : c.start)
            s.keys.addCallback(made[i]);
        s.keys.addCallback(made[c.added], c.toFront);
        std::vector<int> order;
        for (const auto& cb : s.keys.callbacks())
            order.push_back(std::stoi(cb->name));
        EXPECT_EQ(order, c.after) << c.added << " " << c.toFront;
    }
}

TEST(SceneFrame, TheDispatcherAsksInOrderAndSwallowsEverythingWhileDisabled) {
    Shell s;
    std::vector<std::string> asked;
    auto says = [&](const char* name, bool answer) {
        // `name` and `answer` are captured by value because they are parameters of `says`, gone by
        // the time the callback runs; `asked` lives as long as the test.
        return cpr::makeKeyCallback(name, [&asked, name, answer](const plat::KeyEvent&) {
            asked.push_back(name);
            return answer;
        });
    };
    auto a = says("a", false), b = says("b", true), c = says("c", true);
    s.keys.addCallback(a);
    s.keys.addCallback(b);
    s.keys.addCallback(c);
    // `a` declines and `b` accepts, so the search ends there and `c` is not asked.
    EXPECT_TRUE(s.keys.dispatch({"back", plat::KeyPhase::Up}));
    EXPECT_EQ(asked, (Lines{"a", "b"}));
    s.keys.removeCallback(b);
    s.keys.disableHardwareButton();
    // While disabled, dispatch reports the key as handled without asking anyone: the result is
    // true, yet `asked` still has two entries.
    EXPECT_TRUE(s.keys.dispatch({"x", plat::KeyPhase::Down}));
    EXPECT_EQ(asked.size(), 2u);
    s.keys.enableHardwareButton();
    s.keys.clearAllCallback();
    // Enabled but with an empty list, the dispatcher reports the key as unhandled. Clearing the
    // list leaves the status alone; deactivate() is what turns it off.
    EXPECT_FALSE(s.keys.dispatch({"x", plat::KeyPhase::Down}));
    EXPECT_TRUE(s.keys.getStatus());
    s.keys.deactivate();
    EXPECT_FALSE(s.keys.getStatus());

    s.p.lines.clear();
    s.keys.addCallback(a);
    s.keys.addCallback(c);
    s.keys.printCallbackList();
    EXPECT_EQ(s.p.lines, (Lines{"a", "c"}));
}

TEST(SceneFrame, AHeaderSceneToOneWithoutHidesTheHeaderLayerAndBackShowsIt) {
    Shell s;
    s.scenes.gotoScene("Scene.Alpha");
    EXPECT_TRUE(s.layer.systemHeaderLayer->isVisible);
    s.scenes.gotoScene("Scene.Beta", s.app.require<cpr::GlobalData>().SLIDE_LEFT);
    // It leaves with Alpha's view, on top of it.
    plat::Group* alphaView = s.scenes.getScene("Scene.Alpha")->view().get();
    EXPECT_EQ(s.layer.systemHeaderLayer->parent(), alphaView);
    EXPECT_EQ(alphaView->children().back(), s.layer.systemTabbarLayer);
    // Noted inside the event, because the state after the change could not tell whether the layer
    // was hidden by the time Alpha had gone or only later.
    bool hiddenAtDidExit = false;
    s.scenes.getScene("Scene.Alpha")->addListener([&](const plat::SceneEvent& e) {
        if (e.type == plat::SceneEventType::DidHide) {
            hiddenAtDidExit = !s.layer.systemHeaderLayer->isVisible;
        }
    });
    s.p->advance(420);
    EXPECT_TRUE(hiddenAtDidExit);
    EXPECT_FALSE(s.layer.systemHeaderLayer->isVisible);
    EXPECT_FALSE(s.layer.systemTabbarLayer->isVisible);
    // Once the change is over the layers are back under the scene stage, though hidden, so they do
    // not go down with Alpha's view.
    EXPECT_EQ(s.layer.systemHeaderLayer->parent(), &s.scenes.stage());

    s.scenes.gotoScene("Scene.Alpha", s.app.require<cpr::GlobalData>().SLIDE_RIGHT);
    // It arrives with Alpha's new view.
    EXPECT_EQ(s.layer.systemHeaderLayer->parent(), s.scenes.getScene("Scene.Alpha")->view().get());
    EXPECT_TRUE(s.layer.systemHeaderLayer->isVisible);
    s.p->advance(420);
    EXPECT_TRUE(s.layer.systemHeaderLayer->isVisible);
    const auto& stage = s.scenes.stage().children();
    // Back on the stage as its last two children, header below tab bar, and so drawn over the
    // scene's view.
    EXPECT_EQ(stage[stage.size() - 2], s.layer.systemHeaderLayer);
    EXPECT_EQ(stage.back(), s.layer.systemTabbarLayer);
}

TEST(SceneFrame, BetweenTwoHeaderScenesTheLayersStayStillAboveTheSceneStage) {
    Shell s;
    s.scenes.gotoScene("Scene.Alpha");
    plat::Group& root = s.p->stage();
    s.scenes.gotoScene("Scene.Gamma", s.app.require<cpr::GlobalData>().SLIDE_LEFT);
    // Neither view carries the layers this time. Under the root they take no part in the slide, so
    // x is still 0 halfway through, at 200 ms.
    EXPECT_EQ(s.layer.systemHeaderLayer->parent(), &root);
    // Brought to the front of the root at will-enter: above every other layer.
    EXPECT_EQ(root.children().back(), s.layer.systemTabbarLayer);
    s.p->advance(200);
    EXPECT_DOUBLE_EQ(s.layer.systemHeaderLayer->x, 0);
    s.p->advance(220);
    EXPECT_EQ(s.layer.systemHeaderLayer->parent(), &s.scenes.stage());
    EXPECT_TRUE(s.layer.systemHeaderLayer->isVisible);
}

TEST(SceneFrame, LayersLieInTheirOrderAndTheBlockerCoversTheScreen) {
    Shell s;
    const auto& root = s.p->stage().children();
    // The four entries are read by index below, so a shorter list has to stop the test here.
    ASSERT_GE(root.size(), 4u);
    EXPECT_EQ(root[0], s.layer.systemBgLayer);
    EXPECT_EQ(root[1], s.scenes.stagePtr());
    EXPECT_EQ(root[2], s.layer.systemOverlayLayer);
    EXPECT_EQ(root[3], s.layer.systemTouchLayer);
    plat::Rect box = s.layer.touchBlocker->contentBounds();
    EXPECT_DOUBLE_EQ(box.xMin, 0);
    EXPECT_DOUBLE_EQ(box.yMin, 0);
    EXPECT_DOUBLE_EQ(box.xMax, s.p->content().width);
    EXPECT_DOUBLE_EQ(box.yMax, s.p->content().height);

    auto bar = plat::Rectangle::create(nullptr, 0, 0, 10, 10);
    auto next = plat::Rectangle::create(nullptr, 0, 0, 10, 10);
    s.layer.insertHeader(bar);
    s.layer.insertHeader(next);
    // Inserting a header replaces the one before it: the old one is removed from the display and
    // the layer keeps a single child.
    EXPECT_TRUE(bar->isRemoved());
    EXPECT_EQ(s.layer.header(), next);
    EXPECT_EQ(s.layer.systemHeaderLayer->numChildren(), 1u);
}

TEST(SceneFrame, AChangeAskedForDuringAnotherResolvesItsOwnFlags) {
    Shell s;
    s.scenes.gotoScene("Scene.Alpha");
    auto& data = s.app.require<cpr::GlobalData>();
    s.scenes.gotoScene("Scene.Beta", data.SLIDE_LEFT);
    s.p->advance(100);
    s.scenes.gotoScene("Scene.Gamma", data.SLIDE_LEFT);  // waits for Beta to enter
    // The waiting request must not overwrite the record of the change in progress: Beta, which
    // hides the header, is still the scene entering.
    EXPECT_EQ(s.layer.enteringScene(), "Scene.Beta");
    // Long enough for the rest of the first slide and all of the second: 1100 ms in total against
    // 2 x 400.
    s.p->advance(1000);
    EXPECT_EQ(s.scenes.currentSceneId(), "Scene.Gamma");
    // Gamma's own flags decide the end state, although Beta's change hid both layers on the way.
    EXPECT_TRUE(s.layer.systemHeaderLayer->isVisible);
    EXPECT_TRUE(s.layer.systemTabbarLayer->isVisible);
    EXPECT_FALSE(s.layer.touchesDisabled());
}
