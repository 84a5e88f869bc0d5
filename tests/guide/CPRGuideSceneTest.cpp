/*
 * Drives the guide scene on a test platform through synthetic taps and a stepped clock, then reads
 * back the step, title, progress bar, content group and audio channels. Each test builds its own
 * SceneFixture, which registers the scenes, enters the guide and keeps a pointer to it. Taps are
 * dispatched at once, so a check directly after one sees its immediate effect, while a check after
 * p->advance sees the finished slide. Tests wait kSettle for a settled state and a shorter time to
 * catch a slide halfway. The last test needs no scene and calls the tab layout directly with a
 * made-up text measure.
 */
#include "app/guide/CPRGuideScene.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/shell/SystemLayer.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"

namespace cpr {
namespace {

constexpr double kSettle = 700.0;  // ms: a slide (600) and the bar (150) have ended

// A stand-in main menu, so that home has somewhere to go.
struct MenuStub {
    static constexpr const char* kModuleName = "Scene/MenuStub";
    // Entered as "Scene.MainScene", the identifier under which SceneFixture registers this type
    // and which the leaving test expects as the current scene after home.
    explicit MenuStub(App& app) : scene_(std::make_shared<SceneObject>("Scene.MainScene")) {
        app.require<SceneFooterFile>().add(scene_, SceneInfo{"MainScene", "", "", "", "", ""},
                                           makeSceneKeyCallback("MainScene", nullptr));
    }
    const SceneObjectPtr& scene() const { return scene_; }
    SceneObjectPtr scene_;
};

struct SceneFixture {
    // Order matters here: both scenes are registered before gotoScene, and the guide is looked up
    // only after 500 ms, when the entry transition has run. Every test therefore begins on step 1
    // with the guide already shown.
    SceneFixture() {
        app = std::make_unique<App>(*p, AppOptions{{}, plat::Table::make()});
        app->require<SystemLayer>();
        registerSceneModule<CPRGuideScene>(*app, CPRGuideScene::kIdentifier);
        registerSceneModule<MenuStub>(*app, "Scene.MainScene");
        scenes().gotoScene(CPRGuideScene::kIdentifier,
                           plat::Value(app->require<GlobalData>().SLIDE_LEFT));
        p->advance(500);
        guide = &app->require<CPRGuideScene>();
        // Group 1 has a single step, so that step's share of the bar is the whole width. The other
        // groups divide this width by their number of steps, which makes it the unit for
        // expectBar.
        full = guide->steps().front().arrowWidth;
    }
    plat::SceneManager& scenes() { return p->get<plat::SceneManager>(); }
    plat::Audio& audio() { return p->get<plat::Audio>(); }
    // Touches the middle of the object's bounds, so the object must be laid out and not covered
    // there. Began takes a fresh touch id and Ended repeats it, which makes the pair one tap. A
    // null object fails the assertion, but that returns from this helper only and the calling test
    // runs on.
    void tap(const plat::DisplayPtr& object) {
        ASSERT_TRUE(object);
        const plat::Rect box = object->contentBounds();
        const double x = (box.xMin + box.xMax) / 2, y = (box.yMin + box.yMax) / 2;
        auto& input = p->get<plat::Input>();
        input.dispatchTouch(plat::TouchPhase::Began, ++touch, x, y);
        input.dispatchTouch(plat::TouchPhase::Ended, touch, x, y);
    }
    void next() { tap(guide->nextIcon()); }
    void back() { tap(guide->backIcon()); }
    void arrow(int group) { tap(guide->progressArrow(group)); }
    // Gives an empty string when the first child is no GlowText, so a wrong title fails the
    // comparison instead of dereferencing null.
    std::string title() const {
        auto* text = dynamic_cast<GlowText*>(guide->titleGroup()->childAt(0).get());
        return text ? text->sharp()->text() : "";
    }
    // The bar stands at `share` of the full width under group `group`.
    void expectBar(int group, double share, const std::string& where) {
        // Width and left edge are both compared because a bar of the right length could still
        // stand under the wrong tab. The loop then demands that exactly one of the eight tabs is
        // selected.
        EXPECT_NEAR(guide->bar()->width(), share * full, 1e-6) << where;
        EXPECT_NEAR(guide->bar()->x, guide->arrowLeft(group), 1e-6) << where;
        for (int g = 1; g <= 8; ++g)
            EXPECT_EQ(guide->isSelected(g), g == group) << where;
    }

    // Declared before app so that it is destroyed after it: the App is built on this platform and
    // must not outlive it.
    testing_support::TestPlatform p;
    std::unique_ptr<App> app;
    // Not owned; the App owns the scene module. It stays usable after the scene is left, because
    // only the scene's view is removed.
    CPRGuideScene* guide = nullptr;
    double full = 0.0;
    std::uint64_t touch = 0;
};

// Checks the state the fixture leaves, without any tap. The bar is full at once because step 1 is
// the only step of its group.
TEST(CPRGuideScene, EntryShowsStepOneUnderSafety) {
    SceneFixture f;
    EXPECT_EQ(f.scenes().currentSceneId(), CPRGuideScene::kIdentifier);
    EXPECT_EQ(f.guide->currentStep(), 1);
    EXPECT_EQ(f.title(), "STEP 1 SCENE SAFETY");
    EXPECT_FALSE(f.guide->backIcon()->isVisible);
    EXPECT_TRUE(f.guide->nextIcon()->isVisible);
    f.expectBar(1, 1.0, "entry");
    EXPECT_TRUE(f.guide->content());
    EXPECT_TRUE(f.guide->scene()->hasHeader && f.guide->scene()->hasTabbar);
    // The back key is declined and reaches the platform.
    EXPECT_FALSE(f.p->get<plat::Input>().dispatchKey({"back", plat::KeyPhase::Up}));
}

// Step by step through the whole guide and back: k/n of the bar on the k-th of n steps.
TEST(CPRGuideScene, NextAndBackWalkAllStepsWithTheBarAtTheGroupsShare) {
    SceneFixture f;
    const auto& steps = f.guide->steps();
    auto check = [&](int step, const std::string& how) {
        // Steps count from 1 and the vector from 0.
        const GuideStep& s = steps[step - 1];
        const int first = firstStepOfGroup(steps, s.arrowIndex);
        EXPECT_EQ(f.guide->currentStep(), step) << how;
        EXPECT_EQ(f.title(), s.title) << how;
        EXPECT_EQ(f.guide->backIcon()->isVisible, step != 1) << how;
        EXPECT_EQ(f.guide->nextIcon()->isVisible, step != 28) << how;
        // On step 9, for example, the group starts at step 7 and has six steps, so the share is (9
        // - 7 + 1) * (full / 6) / full = 1/2.
        f.expectBar(s.arrowIndex, (step - first + 1) * s.arrowWidth / f.full, how);
        ASSERT_TRUE(f.guide->content()) << how;
    };
    // Starts at 2 because the fixture has already entered on step 1. The way back starts at 27, so
    // each border between two steps is crossed in both directions.
    for (int step = 2; step <= 28; ++step) {
        f.next();
        f.p->advance(kSettle);
        check(step, "next onto " + std::to_string(step));
    }
    for (int step = 27; step >= 1; --step) {
        f.back();
        f.p->advance(kSettle);
        check(step, "back onto " + std::to_string(step));
    }
}

// Compressions covers steps 7 to 12 and AED steps 22 to 28, so their first steps show 1/6 and 1/7
// of the bar. The last jump goes backwards from step 28 to step 1, where the back icon has to
// vanish and the next icon return.
TEST(CPRGuideScene, ProgressArrowsJumpToTheFirstStepOfTheirGroup) {
    SceneFixture f;
    f.arrow(5);  // Compressions
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 7);
    f.expectBar(5, 1.0 / 6, "Compressions from step 1");
    f.arrow(8);  // AED
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 22);
    f.expectBar(8, 1.0 / 7, "AED");
    for (int i = 22; i < 28; ++i) {
        f.next();
        f.p->advance(kSettle);
    }
    EXPECT_EQ(f.guide->currentStep(), 28);
    f.arrow(1);  // Safety from the last step
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 1);
    EXPECT_FALSE(f.guide->backIcon()->isVisible);
    EXPECT_TRUE(f.guide->nextIcon()->isVisible);
    f.expectBar(1, 1.0, "Safety from step 28");
}

TEST(CPRGuideScene, TappingTheCurrentGroupGoesBackToItsFirstStepOrDoesNothing) {
    SceneFixture f;
    f.arrow(4);
    f.p->advance(kSettle);
    f.next();
    f.p->advance(kSettle);
    ASSERT_EQ(f.guide->currentStep(), 5);
    // Check holds steps 4 to 6, so step 5 is the second of three.
    f.expectBar(4, 2.0 / 3, "step 5");

    // Holding the pointer keeps the old group alive, so its position, alpha and removal can still
    // be read after the scene has dropped it.
    plat::GroupPtr leaving = f.guide->content();
    f.arrow(4);  // Check, from step 5: back to step 4, sliding out to the right
    f.p->advance(300);
    // 300 ms is half of the 600 ms slide. A position to the right shows the backward direction;
    // going forward, the content leaves to the left.
    EXPECT_GT(leaving->x, f.guide->content()->parent()->width() / 2);
    EXPECT_LT(leaving->alpha, 1.0);
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 4);
    EXPECT_TRUE(leaving->isRemoved());
    f.expectBar(4, 1.0 / 3, "back to step 4");

    // The pointer is compared and not just the step number, since rebuilding step 4 would leave
    // the number unchanged.
    plat::GroupPtr shown = f.guide->content();
    f.arrow(4);  // on step 4 itself: nothing happens
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 4);
    EXPECT_EQ(f.guide->content(), shown);
    EXPECT_FALSE(shown->isRemoved());
}

// A second next during a slide must not start over: the outgoing group carries on from where it
// was caught, and step 2 is passed without content of its own. Only when the slide ends is step 3
// built.
TEST(CPRGuideScene, QuickNextsSlideTheSameGroupOnAndBuildOnlyTheLastStep) {
    SceneFixture f;
    plat::GroupPtr first = f.guide->content();
    f.next();
    f.p->advance(300);
    const double caught = first->x;
    EXPECT_FALSE(first->isRemoved());
    f.next();                              // within 600 ms of the first
    EXPECT_EQ(f.guide->content(), first);  // nothing was built for step 2
    EXPECT_DOUBLE_EQ(first->x, caught);    // left where it stopped
    f.p->advance(100);
    EXPECT_LT(first->x, caught);  // and slides on from there
    f.p->advance(kSettle);
    EXPECT_TRUE(first->isRemoved());
    EXPECT_EQ(f.guide->currentStep(), 3);
    EXPECT_EQ(f.title(), f.guide->steps()[2].title);
    EXPECT_NE(f.guide->content(), first);
    f.expectBar(3, 1.0, "two quick nexts");
    // Quick steps inside a group keep the bar on k/n even when its animation was cut short.
    f.arrow(5);
    // From step 7 the two nexts lead to step 9, the third of six. The second comes after 50 ms,
    // while the bar's 150 ms animation still runs, so a width added to the interrupted one would
    // fall short of 3/6.
    f.p->advance(kSettle);
    f.next();
    f.p->advance(50);
    f.next();
    f.p->advance(kSettle);
    EXPECT_EQ(f.guide->currentStep(), 9);
    f.expectBar(5, 3.0 / 6, "quick nexts within Compressions");
}

TEST(CPRGuideScene, LeavingDuringTheSampleStopsItAndResumesTheMusic) {
    SceneFixture f;
    plat::PlayOptions music;
    music.channel = GlobalData::BG_SOUND_CHANNEL;
    music.loops = -1;
    // The stub menu plays no music, so the test starts it on the background channel, the one the
    // sample has to pause and resume.
    f.audio().play(f.audio().loadStream("Sounds/QEL_BG.mp3"), music);
    f.arrow(5);
    f.p->advance(kSettle);
    for (int i = 7; i < 10; ++i) {
        f.next();
        f.p->advance(kSettle);
    }
    ASSERT_EQ(f.guide->currentStep(), 10);
    plat::DisplayPtr play;
    // The button is found by the picture it shows. If none matches, play stays null and tap
    // reports it.
    for (const auto& child : f.guide->content()->children()) {
        if (child->shows() == "Images/Guide/100beatSound.png") play = child;
    }
    f.tap(play);
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPaused(GlobalData::BG_SOUND_CHANNEL));

    f.next();  // another step: the sample stops at once
    // No time is advanced before these checks: the sample must stop with the tap, not when the
    // slide ends.
    EXPECT_FALSE(f.audio().isActive(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
    f.p->advance(kSettle);
    f.back();
    f.p->advance(kSettle);
    // Returning to step 10 builds new content, so the button has to be looked up again.
    for (const auto& child : f.guide->content()->children()) {
        if (child->shows() == "Images/Guide/100beatSound.png") play = child;
    }
    f.tap(play);
    ASSERT_TRUE(f.audio().isPlaying(GlobalData::GUIDE_SOUND_CHANNEL));

    f.tap(f.guide->homeIcon());  // home while it plays
    EXPECT_FALSE(f.audio().isActive(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
    f.p->advance(500);
    EXPECT_EQ(f.scenes().currentSceneId(), "Scene.MainScene");
    EXPECT_FALSE(f.guide->scene()->view());  // the guide's view was removed
}

TEST(CPRGuideScene, EveryVisitStartsAtStepOne) {
    SceneFixture f;
    f.arrow(7);
    // 200 ms into a 600 ms slide, the step for group 7 is still waiting to be built when home is
    // tapped.
    f.p->advance(200);  // leave in the middle of a slide
    f.tap(f.guide->homeIcon());
    f.p->advance(500);
    f.scenes().gotoScene(CPRGuideScene::kIdentifier,
                         plat::Value(f.app->require<GlobalData>().SLIDE_LEFT));
    f.p->advance(500);
    EXPECT_EQ(f.guide->currentStep(), 1);
    EXPECT_EQ(f.title(), "STEP 1 SCENE SAFETY");
    f.expectBar(1, 1.0, "second visit");
    f.p->advance(kSettle);  // the old slide built nothing into the new view
    // One child means that just the current step's content is there; a slide completing late would
    // have added a second group.
    EXPECT_EQ(f.guide->content()->parent()->numChildren(), 1u);
}

// The progress tabs' row, with labels measured as `chars` characters of `size` * 0.6 units:
// one size for every label, the largest that fits; alike tabs where the longest label allows;
// never narrower than a fingertip's target, and the row's width exactly filled.
TEST(CPRGuideScene, TabsShareTheRowAtTheLargestSizeThatFits) {
    // chars gives each label's length, alike says whether all tabs share one width, and fits
    // whether the labels have room at the chosen size. In the second case the longest label alone
    // needs 12 * 0.6 * 14 = 100.8 units, and eight such tabs exceed 640, so the widths must
    // differ. In the last case 69 characters at size 12 need 496.8 units, more than the row's 480
    // even without gaps or padding.
    struct Case {
        const char* what;
        std::array<int, 8> chars;
        double rowWidth;
        double size;
        bool alike, fits;
    };
    const Case cases[] = {
        {"short labels, a wide row", {4, 4, 4, 4, 4, 4, 4, 3}, 800, 14, true, true},
        {"one long label", {6, 8, 4, 5, 12, 6, 7, 3}, 640, 14, false, true},
        {"too long for 14 units", {6, 8, 4, 5, 12, 6, 7, 3}, 520, 12.5, false, true},
        {"too long for the floor", {6, 8, 4, 5, 30, 6, 7, 3}, 480, 12, false, false},
    };
    for (const Case& c : cases) {
        const TabRow row =
            layOutTabs([&](int tab, double size) { return c.chars[std::size_t(tab)] * 0.6 * size; },
                       c.rowWidth);
        EXPECT_DOUBLE_EQ(row.fontSize, c.size) << c.what;
        EXPECT_EQ(row.fits, c.fits) << c.what;
        ASSERT_EQ(row.widths.size(), 8u) << c.what;
        // Eight tabs have seven gaps between them.
        double sum = 7 * CPRGuideScene::kTabGap;
        for (int i = 0; i < 8; ++i) {
            sum += row.widths[std::size_t(i)];
            // A row that does not fit cannot promise room for its labels, so only its font size,
            // tab count and total width are checked.
            if (c.fits) {
                EXPECT_GE(row.widths[std::size_t(i)] + 1e-9,
                          c.chars[std::size_t(i)] * 0.6 * c.size + 2 * CPRGuideScene::kTabPadding)
                    << c.what << ", tab " << i + 1;
                EXPECT_GE(row.widths[std::size_t(i)] + CPRGuideScene::kTabGap, 47.0)
                    << c.what << ", tab " << i + 1;
            }
        }
        EXPECT_NEAR(sum, c.rowWidth, 1e-6) << c.what;
        // The first and last labels differ in length in every case, so equal widths here come from
        // sharing the row evenly and not from equal text.
        EXPECT_EQ(row.widths.front() == row.widths.back(), c.alike) << c.what;
    }
}

}  // namespace
}  // namespace cpr
