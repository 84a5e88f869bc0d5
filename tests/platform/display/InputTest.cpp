/*
 * Sends touches, taps and keys through a platform's Input and checks who receives them and in what
 * order. dispatchTouch and dispatchKey deliver at once and return whether someone handled the
 * event; queueTouch and queueKey hold it until the next frame(). A touch is offered to the objects
 * under its point from the top down, then to their parent, until a handler returns true, unless an
 * object has taken the focus for that touch id. Each test builds its own platform, so touches
 * still down and tap counts do not carry over.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

using namespace plat;
using testing_support::TestPlatform;

namespace {

struct Recorder {
    std::vector<std::string> log;
    // The returned handler copies the name but keeps a pointer to this Recorder, which has to stay
    // in place for as long as touches may reach the handler. `handles` is the answer it gives each
    // time.
    TouchHandler handler(const std::string& name, bool handles) {
        return [this, name, handles](const TouchEvent& e) {
            log.push_back(name + ":" + touchPhaseName(e.phase));
            return handles;
        };
    }
};

}  // namespace

TEST(Input, TouchGoesFromTheTopObjectDownUntilOneHandlesIt) {
    TestPlatform p;
    Recorder r;
    auto group = Group::create(&p->stage());
    auto bottom = Rectangle::create(group.get(), 50, 50, 100, 100);
    auto top = Rectangle::create(group.get(), 50, 50, 100, 100);
    bottom->onTouch = r.handler("bottom", true);
    top->onTouch = r.handler("top", false);
    group->onTouch = r.handler("group", true);
    auto& input = p->get<Input>();
    EXPECT_TRUE(input.dispatchTouch(TouchPhase::Began, 1, 10, 10));
    EXPECT_EQ(r.log, (std::vector<std::string>{"top:began", "bottom:began"}));

    r.log.clear();
    // Having handled the began does not tie the touch to an object: the ended is offered from the
    // top again, and with both children declining it goes on to their parent.
    bottom->onTouch = r.handler("bottom", false);
    input.dispatchTouch(TouchPhase::Ended, 1, 10, 10);
    EXPECT_EQ(r.log, (std::vector<std::string>{"top:ended", "bottom:ended", "group:ended"}));
    EXPECT_FALSE(input.dispatchTouch(TouchPhase::Began, 2, 500, 300));  // nothing there
}

TEST(Input, InvisibleAndTransparentObjectsAreSkippedUnlessHitTestable) {
    struct Case {
        bool visible;
        double alpha;
        // Overrides the other two conditions: with it set, a hidden or fully transparent object
        // still gets touches.
        bool hitTestable;
        bool reached;
    } cases[] = {{true, 1, false, true},
                 {false, 1, false, false},
                 {true, 0, false, false},
                 {false, 1, true, true},
                 {true, 0, true, true}};
    for (const Case& c : cases) {
        TestPlatform p;
        auto rect = Rectangle::create(&p->stage(), 50, 50, 100, 100);
        rect->isVisible = c.visible;
        rect->alpha = c.alpha;
        rect->isHitTestable = c.hitTestable;
        rect->onTouch = [](const TouchEvent&) { return true; };
        EXPECT_EQ(p->get<Input>().dispatchTouch(TouchPhase::Began, 1, 50, 50), c.reached)
            << c.visible << " " << c.alpha << " " << c.hitTestable;
    }
    // The child itself is visible, but its hidden parent puts it out of reach.
    TestPlatform p;
    auto hidden = Group::create(&p->stage());
    hidden->isVisible = false;
    auto child = Rectangle::create(hidden.get(), 50, 50, 100, 100);
    child->onTouch = [](const TouchEvent&) { return true; };
    EXPECT_FALSE(p->get<Input>().dispatchTouch(TouchPhase::Began, 1, 50, 50));
}

TEST(Input, FocusSendsTheRestOfATouchToOneObject) {
    TestPlatform p;
    Recorder r;
    auto a = Rectangle::create(&p->stage(), 50, 50, 100, 100);
    auto b = Rectangle::create(&p->stage(), 250, 50, 100, 100);
    auto& input = p->get<Input>();
    a->onTouch = [&](const TouchEvent& e) {
        r.log.push_back(std::string("a:") + touchPhaseName(e.phase));
        if (e.phase == TouchPhase::Began) input.setFocus(a.get(), e.id);
        // xStart keeps where the touch began, so it is still 50 when the finger is at 250.
        EXPECT_DOUBLE_EQ(e.xStart, 50);
        return true;
    };
    b->onTouch = r.handler("b", true);
    input.dispatchTouch(TouchPhase::Began, 4, 50, 50);
    input.dispatchTouch(TouchPhase::Moved, 4, 250, 50);  // over b, but a has the focus
    input.dispatchTouch(TouchPhase::Ended, 4, 250, 50);
    EXPECT_EQ(r.log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
    EXPECT_EQ(input.touchesDown(), 0u);
}

TEST(Input, WithoutMultitouchASecondFingerIsDropped) {
    TestPlatform p;
    int began = 0;
    auto rect = Rectangle::create(&p->stage(), 100, 100, 200, 200);
    rect->onTouch = [&](const TouchEvent& e) {
        // Adds 1 for a began and 0 for another phase; the comma then makes the handler return
        // true.
        return began += e.phase == TouchPhase::Began, true;
    };
    auto& input = p->get<Input>();
    input.dispatchTouch(TouchPhase::Began, 1, 50, 50);
    // Refused although the rectangle under it would handle it, and so is its later move; the
    // handler is not called for either.
    EXPECT_FALSE(input.dispatchTouch(TouchPhase::Began, 2, 60, 60));
    EXPECT_FALSE(input.dispatchTouch(TouchPhase::Moved, 2, 70, 60));
    input.dispatchTouch(TouchPhase::Ended, 1, 50, 50);
    input.setMultitouch(true);
    input.dispatchTouch(TouchPhase::Began, 1, 50, 50);
    EXPECT_TRUE(input.dispatchTouch(TouchPhase::Began, 2, 60, 60));
    // One began before multitouch was switched on and two after; the refused one is not counted.
    EXPECT_EQ(began, 3);
    EXPECT_EQ(input.touchesDown(), 2u);
}

TEST(Input, TapsInARowCountUpAndAMoveIsNoTap) {
    TestPlatform p;
    std::vector<int> counts;
    auto rect = Rectangle::create(&p->stage(), 100, 100, 200, 200);
    rect->onTap = [&](const TapEvent& e) { return counts.push_back(e.numTaps), true; };
    auto& input = p->get<Input>();
    auto tap = [&](double x) {
        input.queueTouch(TouchPhase::Began, 1, x, 50);
        p->frame();
        input.queueTouch(TouchPhase::Ended, 1, x, 50);
        p->frame();
    };
    tap(50);
    // Two units away from the last tap still continues the row; after the 1000 ms below, the count
    // starts again at 1.
    tap(52);
    p->advance(1000);
    tap(50);
    // Both ends lie on the rectangle, so it is the 40 units of travel that rule out a tap, not
    // leaving the object.
    input.queueTouch(TouchPhase::Began, 1, 50, 50);
    input.queueTouch(TouchPhase::Ended, 1, 90, 50);  // a swipe
    p->frame();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

TEST(Input, KeysGoToListenersInOrderAndAnUnhandledBackTakesTheDefault) {
    TestPlatform p;
    auto& input = p->get<Input>();
    std::vector<std::string> asked;
    // Captured by reference, so the test can change the first listener's answer without
    // registering it again.
    bool firstHandles = false;
    input.addKeyListener([&](const KeyEvent&) { return asked.push_back("first"), firstHandles; });
    auto second =
        input.addKeyListener([&](const KeyEvent&) { return asked.push_back("second"), false; });
    int defaults = 0;
    input.setBackDefaultAction([&] { ++defaults; });
    // The result tells whether a listener handled the key; running the default action, as the
    // release below does, leaves it false.
    EXPECT_FALSE(input.dispatchKey({"back", KeyPhase::Down}));
    EXPECT_FALSE(input.dispatchKey({"back", KeyPhase::Up}));
    EXPECT_EQ(defaults, 1);  // on the release only
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "second", "first", "second"}));
    firstHandles = true;
    asked.clear();
    // A listener that handles the key ends the round: the second is not asked and the default does
    // not run.
    EXPECT_TRUE(input.dispatchKey({"back", KeyPhase::Up}));
    EXPECT_EQ(asked, (std::vector<std::string>{"first"}));
    EXPECT_EQ(defaults, 1);
    input.removeKeyListener(second);
}

TEST(Input, TheDesktopDefaultForBackIsALogLine) {
    TestPlatform p;
    // No default action is set here, so the platform's own one runs.
    p->get<Input>().queueKey("back", KeyPhase::Up);
    p->frame();
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0], "Back key not handled: no default action on the desktop");
}

TEST(Input, QueuedTouchesWaitForTheInputPhaseAndTraceWhoHandledThem) {
    TestPlatform p;
    p->console().enableTraces(static_cast<unsigned>(Trace::Touch));
    auto rect = Rectangle::create(&p->stage(), 100, 100, 200, 200);
    rect->name = "pad";
    int seen = 0;
    rect->onTouch = [&](const TouchEvent&) { return ++seen, true; };
    auto& input = p->get<Input>();
    input.queueTouch(TouchPhase::Began, 9, 10, 10);
    EXPECT_EQ(seen, 0);
    p->frame();
    EXPECT_EQ(seen, 1);
    ASSERT_FALSE(p.lines.empty());
    EXPECT_EQ(p.lines.back(), "touch began id=9 x=10.0 y=10.0 handled by pad");
}

TEST(Input, AHandlerMayRemoveItsOwnObjectAndDropTheLastReference) {
    TestPlatform p;
    std::string seen;
    {
        // The local pointer ends with this block, which leaves the stage as the owner. The handler
        // captures a weak pointer, since a strong one would form a cycle and keep the button alive
        // after its removal.
        auto button = Rectangle::create(&p->stage(), 50, 50, 100, 100);
        button->onTouch = [&seen, weak = std::weak_ptr<Rectangle>(button),
                           label = std::string("button ended")](const TouchEvent& e) {
            if (e.phase != TouchPhase::Ended) return true;
            if (auto self = weak.lock()) self->removeSelf();  // the stage held the last reference
            seen = label;  // the handler's own captures are still alive here
            return true;
        };
    }
    auto& input = p->get<Input>();
    input.dispatchTouch(TouchPhase::Began, 1, 10, 10);
    EXPECT_TRUE(input.dispatchTouch(TouchPhase::Ended, 1, 10, 10));
    EXPECT_EQ(seen, "button ended");
    EXPECT_EQ(p->stage().numChildren(), 0u);
}

// With touch tracing on, the trace line names the handler after it ran, so the dispatcher has
// to keep the handler alive through a handler that removes its own object, drops the last
// reference to it and, when it had the focus, the focus with it.
TEST(Input, TheTouchTraceNamesAHandlerThatRemovedItselfAndDroppedTheLastReference) {
    struct Case {
        const char* what;
        bool focused;          // the handler took the focus on began
        TouchPhase lastPhase;  // the phase in which it removes itself
    } cases[] = {{"under the point, ended", false, TouchPhase::Ended},
                 {"under the point, cancelled", false, TouchPhase::Cancelled},
                 {"focused, ended", true, TouchPhase::Ended},
                 {"focused, moved", true, TouchPhase::Moved}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new platform for each case: the one that finishes on moved never sends an ended for
        // its touch.
        TestPlatform p;
        p->console().enableTraces(static_cast<unsigned>(Trace::Touch));
        auto& input = p->get<Input>();
        // The only strong reference besides the stage's, the way a viewer keeps its finger
        // proxies: gone when the handler lets go of it.
        DisplayPtr held;
        {
            auto proxy = Circle::create(&p->stage(), 50, 50, 40);
            proxy->name = "proxy";
            // The handler reaches its object through `held`, by reference. A captured copy of
            // `proxy` would keep the circle alive past the reset and the case would test nothing.
            proxy->onTouch = [&, focused = c.focused, last = c.lastPhase](const TouchEvent& e) {
                if (e.phase == TouchPhase::Began && focused) input.setFocus(e.target, e.id);
                if (e.phase != last) return true;
                // The focus goes first, then the stage's reference, then the last one, so by the
                // return nothing in this test owns the circle any more.
                if (focused) input.setFocus(nullptr, e.id);
                held->removeSelf();
                held.reset();
                return true;
            };
            held = proxy;
        }
        input.dispatchTouch(TouchPhase::Began, 3, 50, 50);
        EXPECT_TRUE(input.dispatchTouch(c.lastPhase, 3, 50, 50));
        EXPECT_EQ(p->stage().numChildren(), 0u);
        ASSERT_FALSE(p.lines.empty());
        // The name can be printed here only if it was kept until after the handler returned.
        EXPECT_EQ(p.lines.back(), std::string("touch ") + touchPhaseName(c.lastPhase) +
                                      " id=3 x=50.0 y=50.0 handled by proxy");
    }
}
