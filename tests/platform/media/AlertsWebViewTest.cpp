/*
 * Checks that an open alert holds back touches but not timers, and that its answer takes two
 * steps: answering frees touches at once, while the listener hears the choice only when the loop
 * next runs. The same path is driven through a script command. Two shorter tests cover web views,
 * which leave the showing list when removed, and the status bar's height. Each test builds its own
 * TestPlatform and takes the services from it.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/media/WebView.hpp"
#include "platform/script/Script.hpp"

namespace {

TEST(Alerts, AnswerReachesTheListenerOnTheLoop) {
    testing_support::TestPlatform p;
    auto& alerts = p->get<plat::Alerts>();
    std::vector<int> chosen;
    alerts.show("Warning", "Are you sure go to home page?", {"Yes", "No"},
                [&](const plat::AlertEvent& e) { chosen.push_back(e.index); });
    EXPECT_TRUE(alerts.blocksTouches());
    // Buttons count from 1, so 3 is refused for a two-button alert and leaves it open for the
    // valid answer 2 ("No").
    EXPECT_FALSE(alerts.answerOldest(3));
    EXPECT_TRUE(alerts.answerOldest(2));
    EXPECT_FALSE(alerts.blocksTouches());
    // The answer is only queued here; the listener runs in the following frame, not inside
    // answerOldest.
    EXPECT_TRUE(chosen.empty());
    p->frame();
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_FALSE(alerts.answerOldest(1));
    ASSERT_EQ(alerts.history().size(), 1u);
    EXPECT_EQ(alerts.history()[0].title, "Warning");
}

TEST(Alerts, TimeGoesOnWhileAnAlertIsOpen) {
    testing_support::TestPlatform p;
    p->get<plat::Alerts>().show("Notice", "Please Select an answer", {"OK"});
    int fired = 0;
    p->loop().performWithDelay(100, [&](const plat::TimerEvent&) { ++fired; });
    p->advance(200);
    EXPECT_EQ(fired, 1);
}

TEST(Alerts, TouchesDoNotReachTheAppWhileOpen) {
    testing_support::TestPlatform p;
    int touched = 0;
    auto button = plat::Rectangle::create(&p->stage(), 100, 100, 50, 50);
    // The count is never zero after the increment, so the handler returns true and reports the
    // touch as handled.
    button->onTouch = [&](const plat::TouchEvent&) { return bool(++touched); };
    auto& alerts = p->get<plat::Alerts>();
    auto& input = p->get<plat::Input>();
    plat::AlertId id = alerts.show("Warning", "Leave?", {"Yes", "No"});
    // Built while the alert is open: still below it.
    auto later = plat::Rectangle::create(&p->stage(), 100, 100, 50, 50);
    later->onTouch = button->onTouch;
    p->frame();
    input.dispatchTouch(plat::TouchPhase::Began, 1, 100, 100);
    input.dispatchTouch(plat::TouchPhase::Ended, 1, 100, 100);
    EXPECT_EQ(touched, 0);
    alerts.answer(id, 1);
    input.dispatchTouch(plat::TouchPhase::Began, 2, 100, 100);
    // Both rectangles lie under the point, yet the count is 1: the one that handles the touch
    // keeps it from the other.
    EXPECT_EQ(touched, 1);
}

TEST(Alerts, ScriptCommandAnswersTheOpenAlert) {
    testing_support::TestPlatform p;
    auto& alerts = p->get<plat::Alerts>();
    int chosen = 0;
    alerts.show("Notice", "Please Select an answer", {"OK"},
                [&](const plat::AlertEvent& e) { chosen = e.index; });
    plat::ScriptRunner script(*p);
    EXPECT_FALSE(script.execute("alert 2"));
    plat::ScriptRunner again(*p);
    EXPECT_TRUE(again.execute("alert 1"));
    // The wait lets the loop run, without which the listener would not have heard the answer yet.
    EXPECT_TRUE(again.execute("wait 20"));
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(again.execute("alert 1"));  // none open any more
}

TEST(WebView, RecordsTheAddressAndLeavesOnRemoval) {
    testing_support::TestPlatform p;
    auto& views = p->get<plat::WebViews>();
    auto view = views.create(355, 200, 568, 400);
    view->request("https://example.org/video1");
    EXPECT_EQ(view->address(), "https://example.org/video1");
    EXPECT_EQ(view->parent(), &p->stage());
    EXPECT_EQ(views.showing().size(), 1u);
    view->removeSelf();
    EXPECT_TRUE(views.showing().empty());
    EXPECT_EQ(views.requested(), std::vector<std::string>{"https://example.org/video1"});
}

TEST(SystemUi, StatusBarTakesNoRoomWhileHidden) {
    testing_support::TestPlatform p;
    auto& bar = p->get<plat::StatusBar>();
    EXPECT_GT(bar.height(), 0.0);
    bar.setHidden(true);
    EXPECT_DOUBLE_EQ(bar.height(), 0.0);
}

}  // namespace
