/*
 * Presses buttons made by KivSolanButtonObject with synthetic touches and checks who hears them
 * and how the button looks meanwhile. Each button stands at 300, 200 above a floor that takes the
 * touches left over, so the lists heard and beneath show where a touch went. A scroll view can
 * take a touch away from the button as well, which is checked through the input's focus. Other
 * tests cover the layout, the setters and a tap from a script.
 */
#include "app/ui/KivSolanButtonObject.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "UiFixture.hpp"
#include "platform/display/Input.hpp"
#include "platform/script/Script.hpp"

namespace {

using cpr::KivButtonOptions;
using plat::TouchPhase;

// UiFixture comes first among the bases, and bases are built before members, so p and app exist
// when kiv, input and screen are set up.
struct ButtonTest : UiFixture, ::testing::Test {
    cpr::KivSolanButtonObject& kiv = app->require<cpr::KivSolanButtonObject>();
    plat::Input& input = p->get<plat::Input>();
    std::vector<TouchPhase> heard;
    std::vector<TouchPhase> beneath;
    plat::GroupPtr screen = plat::Group::create(&p->stage());

    ButtonTest() {
        // Something under the button that takes whatever the button leaves.
        auto floor = plat::Rectangle::create(screen.get(), 300, 200, 600, 400);
        floor->onTouch = [this](const plat::TouchEvent& e) {
            beneath.push_back(e.phase);
            return true;
        };
    }
    KivButtonOptions rect() {
        KivButtonOptions o;
        o.buttonText = "Start";
        o.buttonWidth = 140;
        o.buttonHeight = 50;
        o.listener = [this](const plat::TouchEvent& e) { heard.push_back(e.phase); };
        return o;
    }
    // The options come by value, so a test can change its own copy and place another button from
    // it.
    cpr::KivSolanButtonPtr place(KivButtonOptions o) {
        auto b = kiv.create(std::move(o));
        b->x = 300;
        b->y = 200;
        screen->insert(b);
        return b;
    }
    void touch(TouchPhase phase, double x, double y) { input.dispatchTouch(phase, 1, x, y); }
    // Moved is sent even without an offset, so a full press gives the three phases that all()
    // lists.
    void press(double dx = 0, double dy = 0) {
        touch(TouchPhase::Began, 300, 200);
        touch(TouchPhase::Moved, 300 + dx, 200 + dy);
        touch(TouchPhase::Ended, 300 + dx, 200 + dy);
    }
    static std::vector<TouchPhase> all() {
        return {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
    }
};

TEST_F(ButtonTest, BuildsBackgroundAndCentredLabel) {
    auto o = rect();
    // A single number stands for grey: {1} comes out as white, (1, 1, 1).
    o.textColor = {1};
    o.buttonDefaultColor = {0.2, 0.4, 0.6};
    o.strokeWidth = 2;
    auto b = place(o);
    ASSERT_EQ(b->numChildren(), 2u);
    EXPECT_EQ(b->childAt(0), b->button);
    EXPECT_EQ(b->button->kind(), plat::DisplayKind::Rect);
    auto& shape = static_cast<plat::Shape&>(*b->button);
    EXPECT_EQ(shape.fillColor, plat::Color(0.2f, 0.4f, 0.6f));
    EXPECT_DOUBLE_EQ(shape.strokeWidth, 2);
    EXPECT_EQ(shape.strokeColor, plat::Color(1, 1, 1));
    EXPECT_DOUBLE_EQ(b->button->width(), 140);
    EXPECT_EQ(b->label->sharp()->fillColor(), plat::Color(1, 1, 1));
    EXPECT_DOUBLE_EQ(b->label->x, 0);
    EXPECT_EQ(b->label->sharp()->options().fontSize, 24);
    EXPECT_EQ(b->label->sharp()->shows(), "Start");

    auto r = rect();
    r.isRounded = true;
    EXPECT_EQ(place(r)->button->kind(), plat::DisplayKind::RoundedRect);
}

TEST_F(ButtonTest, ImageBackgroundScalesToHeightWhenGiven) {
    writePng(*p, "btn.png", 200, 50);
    auto o = rect();
    o.buttonImage = p->files().pathFor("btn.png", plat::Directory::Temporary).string();
    // Without a height, the 200 by 50 image is scaled to the width of 140, a factor of 0.7, so it
    // is 35 high. With a height of 20 the factor is 0.4 and the width 80, although buttonWidth is
    // still 140.
    o.buttonHeight.reset();
    EXPECT_DOUBLE_EQ(place(o)->button->height(), 35);  // 140 wide
    o.buttonHeight = 20;
    EXPECT_DOUBLE_EQ(place(o)->button->width(), 80);
}

TEST_F(ButtonTest, PlainButtonHearsEveryPhaseWithoutFocusOrLook) {
    auto b = place(rect());
    press();
    EXPECT_EQ(heard, all());
    EXPECT_TRUE(beneath.empty());
    EXPECT_DOUBLE_EQ(b->button->alpha, 1.0);
    touch(TouchPhase::Began, 300, 200);
    // The button hears the touch without taking focus, since no pressed look is set.
    EXPECT_EQ(input.focus(1), nullptr);
}

TEST_F(ButtonTest, InactiveButtonLeavesTouchesToWhatLiesBeneath) {
    auto b = place(rect());
    // A pressed look is set so that the alpha check below means something: an inactive button must
    // not show it.
    b->setTouchAlphaAnimation(0.5);
    b->setButtonActive(false);
    press();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(beneath, all());
    EXPECT_DOUBLE_EQ(b->button->alpha, 1.0);
    b->setButtonActive(true);
    press();
    EXPECT_EQ(heard, all());
}

TEST_F(ButtonTest, PressedOpacityHoldsWhileDownAndButtonAlphaAfter) {
    auto o = rect();
    o.buttonAlpha = 0.5;
    auto b = place(o);
    b->setTouchAlphaAnimation(0.3);
    // buttonAlpha does not apply on creation: the background starts at 1.0, goes to 0.3 while
    // pressed and to 0.5 once released.
    EXPECT_DOUBLE_EQ(b->button->alpha, 1.0);
    touch(TouchPhase::Began, 300, 200);
    EXPECT_DOUBLE_EQ(b->button->alpha, 0.3);
    EXPECT_EQ(input.focus(1), b.get());
    // Focus keeps the rest of the touch even when the finger leaves the button.
    touch(TouchPhase::Ended, 10, 10);
    EXPECT_DOUBLE_EQ(b->button->alpha, 0.5);
    EXPECT_EQ(input.focus(1), nullptr);
    EXPECT_EQ(heard, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
}

TEST_F(ButtonTest, PressedColourAndPressedImage) {
    writePng(*p, "btn.png", 200, 50);
    writePng(*p, "btnOver.png", 200, 50);
    auto o = rect();
    o.buttonImage = p->files().pathFor("btn.png", plat::Directory::Temporary).string();
    o.overButtonImage = p->files().pathFor("btnOver.png", plat::Directory::Temporary).string();
    auto b = place(o);
    ASSERT_TRUE(b->overButton);
    EXPECT_DOUBLE_EQ(b->overButton->alpha, 0.0);
    press();  // no pressed look set: the pressed image stays hidden
    EXPECT_DOUBLE_EQ(b->overButton->alpha, 0.0);

    b->setTouchColorAnimation(std::vector<double>{1, 0, 0});
    touch(TouchPhase::Began, 300, 200);
    EXPECT_EQ(b->button->tint, plat::Color(1, 0, 0));
    EXPECT_DOUBLE_EQ(b->overButton->alpha, 1.0);
    EXPECT_DOUBLE_EQ(b->button->alpha, 0.0);
    // A cancelled touch has to undo the pressed look just as a lifted finger does, or the button
    // would stay red with its images swapped.
    touch(TouchPhase::Cancelled, 300, 200);
    EXPECT_EQ(b->button->tint, plat::Color(1, 1, 1));
    EXPECT_DOUBLE_EQ(b->overButton->alpha, 0.0);
    EXPECT_DOUBLE_EQ(b->button->alpha, 1.0);
}

// A text for the opacity or a number for the colour does not get past the compiler.
static_assert(!std::is_invocable_v<decltype(&cpr::KivSolanButton::setTouchAlphaAnimation),
                                   cpr::KivSolanButton&, std::string>);
static_assert(!std::is_invocable_v<decltype(&cpr::KivSolanButton::setTouchColorAnimation),
                                   cpr::KivSolanButton&, double>);

TEST_F(ButtonTest, SettersStartUnsetAndKeepWhatTheyAreGiven) {
    auto b = place(rect());
    EXPECT_FALSE(b->getTouchAlphaAnimation());
    EXPECT_FALSE(b->getTouchColorAnimation());
    b->setTouchColorAnimation({0.5, 0.5, 0.5});
    EXPECT_EQ(b->getTouchColorAnimation(), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_TRUE(b->getButtonActive());
}

TEST_F(ButtonTest, DragBeyondTheThresholdGoesToTheScrollView) {
    plat::ScrollViewOptions so;
    so.x = 300;
    so.y = 200;
    so.width = 600;
    so.height = 400;
    so.scrollHeight = 2000;
    auto scroll = plat::ScrollView::create(*p, so, screen.get());
    struct Case {
        double dy;
        bool handedOver;
    };
    // The limit of 20 is exclusive and counts in both directions: a move of 20 stays with the
    // button, 21 or -21 hands the touch to the scroll view.
    for (Case c : {Case{20, false}, Case{21, true}, Case{-21, true}}) {
        auto o = rect();
        o.scrollViewTakeFocus = scroll;
        auto b = kiv.create(o);
        b->x = 300;
        b->y = 200;
        scroll->insert(b);
        b->setTouchAlphaAnimation(0.4);
        touch(TouchPhase::Began, 300, 200);
        touch(TouchPhase::Moved, 300, 200 + c.dy);
        EXPECT_EQ(input.focus(1) == scroll.get(), c.handedOver) << c.dy;
        // Handing over ends the pressed look at once, while the finger is still down.
        EXPECT_DOUBLE_EQ(b->button->alpha, c.handedOver ? 1.0 : 0.4) << c.dy;
        touch(TouchPhase::Ended, 300, 200 + c.dy);
        // The buttons share one spot, so each is removed before the next case puts its own there.
        b->removeSelf();
    }
}

TEST_F(ButtonTest, SkipTouchAndRemovedListenerNeverReact) {
    auto o = rect();
    o.isSkipTouch = true;
    auto skipped = place(o);
    press();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(beneath, all());
    skipped->removeSelf();

    beneath.clear();
    auto b = place(rect());
    b->removeListener();
    // Making the button active again must not bring the removed listener back.
    b->setButtonActive(true);
    press();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(beneath, all());
}

TEST_F(ButtonTest, ScriptTapsTheButtonByItsLabel) {
    place(rect());
    plat::ScriptRunner script(*p);
    ASSERT_TRUE(script.execute("tap \"Start\""));
    // The script's tap sends no Moved, so the list is shorter than all().
    EXPECT_EQ(heard, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
}

}  // namespace
