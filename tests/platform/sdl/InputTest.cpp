/*
 * Hand-built SDL events are fed to an EventTranslator, and the tests check what the platform makes
 * of them: touches, key names, alert choices, scroll offsets and exit requests. Mouse positions
 * are window points, while the recorded touches are content units. Where touches, key names or
 * alert choices are checked, the events go in first, then a frame is served, and only then are the
 * records read. Scrolling and exit requests are checked straight after the event. Each test builds
 * its own fixture, but SDL's modifier state is shared by the whole process.
 */
#include <gtest/gtest.h>

#include "SdlTestSupport.hpp"
#include "platform/backends/sdl/EventTranslator.hpp"
#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/Alerts.hpp"

using namespace plat;
using sdl::EventTranslator;

namespace {

// One recorded touch, with x and y in content units rather than window points.
struct Seen {
    TouchPhase phase;
    std::uint64_t id;
    double x, y;
};

// A window of 1280 x 720 points over a surface of `pixelScale` times as many pixels; a
// full-screen object records the touches that reach it.
struct InputFixture : sdl_test::Fixture {
    // The base Fixture is built before the members, so p() is ready when the translator is made.
    // Both handlers capture this, so a fixture must not be copied or moved while they can still be
    // called.
    explicit InputFixture(int pixelScale = 1) : events(p()) {
        events.setGeometry(1280, 720, 1280 * pixelScale, 720 * pixelScale);
        // The centre and size span about -0.05 to 711.05 across and 0 to 400 down, which is the
        // whole content area.
        pad = Rectangle::create(&p().stage(), 355.5, 200, 711.1, 400);
        pad->onTouch = [this](const TouchEvent& e) {
            seen.push_back({e.phase, e.id, e.x, e.y});
            return true;
        };
        p().get<Input>().addKeyListener([this](const KeyEvent& e) {
            keys.push_back(e.keyName + (e.phase == KeyPhase::Down ? " down" : " up"));
            return true;
        });
    }
    // Motion always carries the left button in its state mask, even when no press came before it.
    // Button events carry the position but no modifiers.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        events.handle(e);
    }
    void key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        events.handle(e);
    }
    // Press and release go in without a frame between them, so both are already handled when
    // serve() runs.
    void press(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
        key(SDL_KEYDOWN, code, mod);
        key(SDL_KEYUP, code, mod);
    }
    void serve() { p().frame(); }

    EventTranslator events;
    std::shared_ptr<Rectangle> pad;
    std::vector<Seen> seen;
    std::vector<std::string> keys;
};

}  // namespace

TEST(SdlInput, TheLeftButtonIsOneFingerInContentUnits) {
    // The window keeps its 1280 x 720 points and only the surface doubles, so the same mouse
    // positions must give the same touches. At scale 2, point 180 is pixel 360, and 360 / 3.6 is
    // still 100 units.
    for (int pixelScale : {1, 2}) {
        SCOPED_TRACE(pixelScale);
        InputFixture f(pixelScale);
        f.mouse(SDL_MOUSEBUTTONDOWN, 180, 90);
        f.mouse(SDL_MOUSEMOTION, 360, 180);
        f.mouse(SDL_MOUSEBUTTONUP, 360, 180);
        f.serve();
        ASSERT_EQ(f.seen.size(), 3u);
        EXPECT_EQ(f.seen[0].phase, TouchPhase::Began);
        EXPECT_EQ(f.seen[1].phase, TouchPhase::Moved);
        EXPECT_EQ(f.seen[2].phase, TouchPhase::Ended);
        EXPECT_NEAR(f.seen[0].x, 100, 1e-9);  // 1.8 pixels a unit at 1280 x 720
        EXPECT_NEAR(f.seen[0].y, 50, 1e-9);
        EXPECT_NEAR(f.seen[2].x, 200, 1e-9);
        for (const Seen& s : f.seen)
            EXPECT_EQ(s.id, f.seen[0].id);
    }
}

TEST(SdlInput, MotionWithoutTheButtonAndOtherButtonsAreNoTouches) {
    InputFixture f;
    // The mask on this event names the left button, yet no press was handled before it, so no drag
    // may begin.
    f.mouse(SDL_MOUSEMOTION, 100, 100);
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    f.events.handle(right);
    f.serve();
    EXPECT_TRUE(f.seen.empty());
}

// The second finger mirrors the first through the point of the press, here (200, 200). With the
// pointer at (240, 220) the mirror is at (160, 180), and the distance is the root of 80 x 80 + 40
// x 40, about 89.
TEST(SdlInput, CtrlDragPinchesWithAMirroredSecondFinger) {
    InputFixture f;
    f.p().get<Input>().setMultitouch(true);
    // Mouse events have no modifier field, so Ctrl is set in SDL's global state. It has to be
    // cleared again below, or later tests in the same process would pinch too.
    SDL_SetModState(KMOD_LCTRL);
    f.mouse(SDL_MOUSEBUTTONDOWN, 360, 360);  // (200, 200)
    f.mouse(SDL_MOUSEMOTION, 396, 360);      // (220, 200): the mirror would be 40 away
    f.mouse(SDL_MOUSEMOTION, 432, 396);      // (240, 220): 89 away, it goes down
    f.mouse(SDL_MOUSEMOTION, 468, 396);      // (260, 220): both move
    f.mouse(SDL_MOUSEBUTTONUP, 468, 396);
    SDL_SetModState(KMOD_NONE);
    f.serve();
    std::vector<Seen> first, second;
    for (const Seen& s : f.seen)
        (s.id == EventTranslator::kMirrorTouch ? second : first).push_back(s);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].phase, TouchPhase::Began);
    EXPECT_NEAR(second[0].x, 160, 1e-9);
    EXPECT_NEAR(second[0].y, 180, 1e-9);
    EXPECT_NEAR(second[1].x, 140, 1e-9);
    EXPECT_EQ(second[2].phase, TouchPhase::Ended);
    // The first finger held still until the second was down: began, one move, ended.
    ASSERT_EQ(first.size(), 3u);
    // The moves to 220 and 240 never show up for the first finger. Its only move is the one to
    // 260, made when both fingers were down.
    EXPECT_EQ(first[1].phase, TouchPhase::Moved);
    EXPECT_NEAR(first[1].x, 260, 1e-9);
    // The mirror goes down directly after the first finger, before either of them moves.
    EXPECT_EQ(f.seen[1].id, EventTranslator::kMirrorTouch);
}

TEST(SdlInput, FingersOfATouchScreenAreTouchesOfTheirOwn) {
    InputFixture f;
    f.p().get<Input>().setMultitouch(true);
    // SDL gives finger positions as fractions of the window, so 0.5 across is 355.56 units and 0.5
    // down is 200.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        f.events.handle(e);
    };
    finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 0, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 1, 0.25f, 0.5f);
    f.serve();
    ASSERT_EQ(f.seen.size(), 4u);
    EXPECT_NE(f.seen[0].id, f.seen[1].id);
    EXPECT_NEAR(f.seen[0].x, 711.111 / 2, 1e-3);
    EXPECT_NEAR(f.seen[0].y, 200, 1e-3);
}

TEST(SdlInput, EscapeAndBackspaceAreTheBackKey) {
    InputFixture f;
    f.press(SDLK_ESCAPE);
    f.press(SDLK_BACKSPACE);
    f.press(SDLK_a);
    f.press(SDLK_F13);  // no name: not passed on
    f.serve();
    EXPECT_EQ(f.keys, (std::vector<std::string>{"back down", "back up", "back down", "back up",
                                                "a down", "a up"}));
}

TEST(SdlInput, EnterAndEscapeChooseTheFirstAndLastAlertButton) {
    struct Case {
        SDL_Keycode key;
        int chosen;
    };
    for (Case c : {Case{SDLK_RETURN, 1}, Case{SDLK_KP_ENTER, 1}, Case{SDLK_ESCAPE, 3}}) {
        SCOPED_TRACE(c.key);
        InputFixture f;
        // Alert indexes count from 1, so 0 still means that nothing was chosen.
        int chosen = 0;
        f.p().get<Alerts>().show("T", "M", {"One", "Two", "Three"},
                                 [&](const AlertEvent& e) { chosen = e.index; });
        f.press(c.key);
        f.serve();
        EXPECT_EQ(chosen, c.chosen);
        // The key went to the card, its release too: the app heard nothing.
        EXPECT_TRUE(f.keys.empty());
        EXPECT_TRUE(f.p().get<Alerts>().open().empty());
    }
}

TEST(SdlInput, AClickOnAnAlertButtonChoosesItAndReachesNoObject) {
    InputFixture f;
    int chosen = 0;
    f.p().get<Alerts>().show("T", "M", {"Yes", "No"},
                             [&](const AlertEvent& e) { chosen = e.index; });
    const auto* layout = f.p().get<sdl::AlertCards>().current();
    ASSERT_TRUE(layout);
    // The rectangle is copied, so it stays usable whatever becomes of the layout when the alert
    // closes. This list counts from 0, so entry 1 is the button reported as index 2.
    Rect no = layout->buttons[1];
    // Takes content units and turns them into window points. Cutting off the fraction moves the
    // click by less than one point, which is harmless at a button's centre.
    auto click = [&](double x, double y) {
        int px = static_cast<int>(x * sdl_test::kScale),
            py = static_cast<int>(y * sdl_test::kScale);
        f.mouse(SDL_MOUSEBUTTONDOWN, px, py);
        f.mouse(SDL_MOUSEBUTTONUP, px, py);
        f.serve();
    };
    click(10, 10);  // beside the card: nothing happens, nothing reaches the pad
    EXPECT_EQ(chosen, 0);
    click((no.xMin + no.xMax) / 2, (no.yMin + no.yMax) / 2);
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(f.seen.empty());
}

TEST(SdlInput, TheWheelScrollsTheScrollViewUnderThePointer) {
    InputFixture f;
    ScrollViewOptions options;
    options.x = 300;
    options.y = 200;
    options.width = 200;
    options.height = 100;
    auto view = ScrollView::create(f.p(), options, &f.p().stage());
    // The view covers 200 to 400 across and 150 to 250 down. The content is 1000 units tall in a
    // 100 unit viewport, so two notches are not stopped by its lower end.
    view->insert(Rectangle::create(nullptr, 100, 500, 200, 1000));
    auto wheel = [&](float dy, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(dy);
        e.wheel.preciseY = dy;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        f.events.handle(e);
    };
    // Point (540, 360) is (300, 200) in content units, the middle of the view. Scrolling down
    // makes the offset negative.
    wheel(-2, 540, 360);  // two notches down over the view
    EXPECT_NEAR(view->contentOffset().y, -2 * EventTranslator::kWheelStep, 1e-9);
    wheel(-2, 10, 10);  // elsewhere
    EXPECT_NEAR(view->contentOffset().y, -2 * EventTranslator::kWheelStep, 1e-9);
    wheel(10, 540, 360);  // back up past the top: held at the top
    EXPECT_NEAR(view->contentOffset().y, 0, 1e-9);
}

TEST(SdlInput, ClosingTheWindowEndsTheRun) {
    InputFixture f;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    f.events.handle(quit);
    // The request is visible at once, without a frame being served.
    EXPECT_TRUE(f.p().exitRequested());
    EXPECT_EQ(f.p().exitStatus(), 0);
}

TEST(SdlInput, CtrlQEndsTheRunAndReachesNoListener) {
    struct Case {
        Uint16 mod;
        bool ends;
    };
    for (Case c : {Case{KMOD_LCTRL, true}, Case{KMOD_RCTRL, true}, Case{KMOD_NONE, false},
                   Case{KMOD_LALT, false}, Case{KMOD_LSHIFT, false}}) {
        SCOPED_TRACE(c.mod);
        InputFixture f;
        f.press(SDLK_q, c.mod);
        f.serve();
        EXPECT_EQ(f.p().exitRequested(), c.ends);
        // With Ctrl held the release must stay unheard as well, not just the press.
        const std::vector<std::string> heard =
            c.ends ? std::vector<std::string>{} : std::vector<std::string>{"q down", "q up"};
        EXPECT_EQ(f.keys, heard);
    }
    // With an alert open, too: the card does not take the key.
    InputFixture f;
    f.p().get<Alerts>().show("T", "M", {"One", "Two"});
    // Return and Escape are taken by an open card, so this shows that the quit shortcut still
    // works while one is up.
    f.press(SDLK_q, KMOD_LCTRL);
    EXPECT_TRUE(f.p().exitRequested());
    EXPECT_EQ(f.p().exitStatus(), 0);
}
