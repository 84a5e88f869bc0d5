/*
 * Checks the content that GuideDetails builds for a guide step, without the scene around it.
 * GuideFixture makes the app and a step table with recognisable texts, and show() builds one step
 * and puts it on the stage, where touches and the clock reach it. The helpers collect, all and
 * showing then search the display tree for sprites, texts or images, and the tests check
 * animation, captions and the hand-over between background music and beat sample.
 */
#include "app/guide/GuideDetails.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/Audio.hpp"

namespace cpr {
namespace {

// Walks the tree depth first, each parent before its children, starting with the object passed in,
// so the root can be a match too.
void collect(plat::DisplayObject& object, const std::function<void(plat::DisplayObject&)>& visit) {
    visit(object);
    if (auto* group = dynamic_cast<plat::Group*>(&object)) {
        for (const auto& child : group->children())
            collect(*child, visit);
    }
}

// Gathers matches in walk order, objects of derived classes included. The pointers own nothing and
// last as long as the tree does.
template <class T>
std::vector<T*> all(plat::DisplayObject& root) {
    std::vector<T*> found;
    collect(root, [&](plat::DisplayObject& o) {
        if (auto* t = dynamic_cast<T*>(&o)) found.push_back(t);
    });
    return found;
}

// Returns the first match in walk order, or null. Visibility plays no part, so a hidden icon is
// found as well.
plat::DisplayObject* showing(plat::DisplayObject& root, const std::string& name) {
    plat::DisplayObject* found = nullptr;
    collect(root, [&](plat::DisplayObject& o) {
        if (!found && o.shows() == name) found = &o;
    });
    return found;
}

struct GuideFixture {
    GuideFixture() {
        app = std::make_unique<App>(*p, AppOptions{{}, plat::Table::make()});
        guide = &app->require<GuideDetails>();
        // Each text names the key it came from, so a caption can be traced: step 16 shows "text of
        // guide_content_16".
        steps = buildGuideSteps(p->content().width, [](const std::string& key) {
            return key == "guide_content_10_1" ? std::string("Listen") : "text of " + key;
        });
    }
    // Builds a step's content and shows it in the middle of the screen.
    plat::GroupPtr show(int step) {
        // Steps count from 1 and the vector from 0, so step must lie between 1 and the number of
        // steps. An unknown type yields null, which is passed back without touching the stage.
        auto group = guide->getGuideType(GuideRenderInput::fromStep(steps[step - 1]));
        if (group) {
            group->x = p->content().width / 2;
            group->y = p->content().height / 2;
            p->stage().insert(group);
        }
        return group;
    }
    void tap(plat::DisplayObject& object) {
        const plat::Rect box = object.contentBounds();
        const double x = (box.xMin + box.xMax) / 2, y = (box.yMin + box.yMax) / 2;
        auto& input = p->get<plat::Input>();
        // One touch id is enough here, as each tap has ended before the next begins.
        input.dispatchTouch(plat::TouchPhase::Began, 1, x, y);
        input.dispatchTouch(plat::TouchPhase::Ended, 1, x, y);
    }
    plat::Audio& audio() { return p->get<plat::Audio>(); }
    void startBackgroundMusic() {
        plat::PlayOptions options;
        options.channel = GlobalData::BG_SOUND_CHANNEL;
        options.loops = -1;
        audio().play(audio().loadStream("Sounds/QEL_BG.mp3"), options);
    }

    // Declared before app so that it outlives it, since the app refers to this platform.
    testing_support::TestPlatform p;
    std::unique_ptr<App> app;
    GuideDetails* guide = nullptr;
    std::vector<GuideStep> steps;
};

TEST(GuideDetails, EveryStepRendersItsPicturesPlaying) {
    GuideFixture f;
    for (const GuideStep& step : f.steps) {
        auto group = f.show(step.guideIndex);
        ASSERT_TRUE(group) << "step " << step.guideIndex;
        auto sprites = all<plat::Sprite>(*group);
        // One sprite for each picture of the step. Pictures with a single frame count as playing
        // too; that they stand still is checked by frame number further down.
        ASSERT_EQ(sprites.size(), step.image.size()) << "step " << step.guideIndex;
        for (auto* sprite : sprites)
            EXPECT_TRUE(sprite->isPlaying());
    }
}

TEST(GuideDetails, UnknownTypeGivesNoGroupAndTextTypeShowsTheText) {
    GuideFixture f;
    GuideRenderInput in;
    in.guideType = "carousel";
    EXPECT_FALSE(f.guide->getGuideType(in));
    in.guideType = "text";
    in.guideText = {"Hello"};
    auto group = f.guide->getGuideType(in);
    ASSERT_TRUE(group);
    auto texts = all<GlowText>(*group);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->sharp()->options().fontSize, 32.0);
}

TEST(GuideDetails, EmptyCaptionsShowNothing) {
    GuideFixture f;
    // Step 16: only the first of its two pictures has a caption.
    auto group = f.show(16);
    auto texts = all<GlowText>(*group);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->sharp()->text(), "text of guide_content_16");
    // Without texts at all, pictures, arrows and the sound button still appear.
    f.steps = buildGuideSteps(f.p->content().width, [](const std::string&) { return ""; });
    // show() reads f.steps on each call, so from here on it builds from the empty texts. A caption
    // may be absent or empty; both count as showing nothing.
    for (int step : {2, 10, 21}) {
        auto bare = f.show(step);
        for (auto* text : all<GlowText>(*bare))
            EXPECT_EQ(text->sharp()->text(), "");
        EXPECT_EQ(all<plat::Sprite>(*bare).size(), f.steps[step - 1].image.size());
    }
    EXPECT_TRUE(showing(*f.show(2), "Images/Guide/rightArrow.png"));
    EXPECT_TRUE(showing(*f.show(10), "Images/Guide/100beatSound.png"));
}

TEST(GuideDetails, OneFramePicturesStandStill) {
    GuideFixture f;
    auto step4 = f.show(4);
    auto step7 = f.show(7);
    // A picture with two frames and an 800 ms cycle would be 700 ms into its second cycle by now,
    // on its second frame, so frame 0 proves that nothing moved.
    f.p->advance(1500);
    auto still = all<plat::Sprite>(*step4).front();
    EXPECT_EQ(still->sheetFrame(), 0);
    auto place = all<plat::Sprite>(*step7).front();
    EXPECT_EQ(place->sheetFrame(), 0);
    EXPECT_DOUBLE_EQ(place->sheet()->frameRect(0).width(), 490.0);
    // Two-frame pictures alternate: step 8 cycles in 800 ms, 400 ms a frame.
    auto moving = all<plat::Sprite>(*f.show(8)).front();
    // The frame is compared with whatever was showing, so the check does not depend on which frame
    // comes first.
    const int first = moving->sheetFrame();
    f.p->advance(400);
    EXPECT_NE(moving->sheetFrame(), first);
}

TEST(GuideDetails, RightArrowTravelsOneAndAHalfWidthsAndStartsAgain) {
    GuideFixture f;
    auto group = f.show(2);
    auto* arrow = showing(*group, "Images/Guide/rightArrow.png");
    ASSERT_TRUE(arrow);
    EXPECT_DOUBLE_EQ(arrow->width(), 50.0);
    const double start = arrow->x;
    f.p->advance(500);
    // 0.8 of the 50 wide arrow is 40, give or take 3. A pass is 1.5 widths, or 75, so the arrow is
    // still on its first one.
    EXPECT_NEAR(arrow->x - start, 0.8 * 50.0, 3.0);
    f.p->advance(520);  // a new pass has begun from the start
    // At the pace seen above an arrow that never restarted would be about 80 away after 1020 ms;
    // less than 10 means it began again.
    EXPECT_LT(arrow->x - start, 0.2 * 50.0);
}

TEST(GuideDetails, SampleEndingResumesMusicAndRestoresThePlayIcon) {
    GuideFixture f;
    f.startBackgroundMusic();
    auto group = f.show(10);
    auto* play = showing(*group, "Images/Guide/100beatSound.png");
    auto* stop = showing(*group, "Images/Guide/stopSound.png");
    // Both icons exist from the start, and playing or stopping swaps which one is visible.
    ASSERT_TRUE(play && stop);
    EXPECT_FALSE(stop->isVisible);

    f.tap(*play);
    EXPECT_TRUE(f.audio().isPaused(GlobalData::BG_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_EQ(f.guide->playMusic(), GlobalData::GUIDE_SOUND_CHANNEL);
    EXPECT_FALSE(play->isVisible);
    EXPECT_TRUE(stop->isVisible);
    f.tap(*stop);  // the stop icon now takes the touch
    EXPECT_FALSE(f.audio().isActive(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
    EXPECT_TRUE(play->isVisible);

    f.tap(*play);
    // Nothing is tapped this time: the sample runs out by itself, and its end must do what the
    // stop icon did above.
    f.p->advance(20000);  // the sample is about 17 s long
    EXPECT_FALSE(f.audio().isActive(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
    EXPECT_TRUE(play->isVisible);
    EXPECT_FALSE(stop->isVisible);
}

TEST(GuideDetails, StopAudioStopsTheSampleAndMusicPausedElsewhereResumesAtItsEnd) {
    GuideFixture f;
    f.guide->stopAudioFnc();  // nothing started: nothing happens
    f.startBackgroundMusic();
    // The music is already paused when the sample starts. Stopping the sample resumes it all the
    // same, whoever paused it.
    f.audio().pause(GlobalData::BG_SOUND_CHANNEL);
    auto group = f.show(10);
    f.tap(*showing(*group, "Images/Guide/100beatSound.png"));
    EXPECT_TRUE(f.audio().isPaused(GlobalData::BG_SOUND_CHANNEL));
    // Well short of the sample's 17 s, so it is the call below that ends it.
    f.p->advance(1000);
    f.guide->stopAudioFnc();
    EXPECT_FALSE(f.audio().isActive(GlobalData::GUIDE_SOUND_CHANNEL));
    EXPECT_TRUE(f.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
}

}  // namespace
}  // namespace cpr
