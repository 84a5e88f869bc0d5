// The whole app, headless: the main menu opens the guide, a script walks every step with next
// and back, jumps with the progress tabs, plays and stops the beat sample and goes home. The
// progress bar is checked after every step.
#include <gtest/gtest.h>

#include <string>

#include "ScriptedRun.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/guide/CPRGuideScene.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"

namespace {

constexpr int kMusic = cpr::GlobalData::BG_SOUND_CHANNEL;
constexpr int kSample = cpr::GlobalData::GUIDE_SOUND_CHANNEL;

struct GuideRun : testing_support::ScriptedRun {
    plat::Audio& audio = p->get<plat::Audio>();

    void SetUp() override { openFromMenu("Images/Common/cpr_guide.png", "Scene.CPRGuideScene"); }
    cpr::CPRGuideScene& guide() { return app.require<cpr::CPRGuideScene>(); }
    // Where the bar must stand on `step` when it was reached one step at a time.
    void expectBarWalked(int step) {
        const auto& steps = guide().steps();
        const cpr::GuideStep& s = steps[step - 1];
        const int first = cpr::firstStepOfGroup(steps, s.arrowIndex);
        EXPECT_EQ(guide().currentStep(), step);
        EXPECT_NEAR(guide().bar()->width(), (step - first + 1) * s.arrowWidth, 1e-6)
            << "step " << step;
        EXPECT_NEAR(guide().bar()->x, guide().arrowLeft(s.arrowIndex), 1e-6) << "step " << step;
    }
    void expectBarJumped(int step) {
        const cpr::GuideStep& s = guide().steps()[step - 1];
        EXPECT_EQ(guide().currentStep(), step);
        EXPECT_NEAR(guide().bar()->width(), s.arrowWidth, 1e-6) << "step " << step;
        EXPECT_NEAR(guide().bar()->x, guide().arrowLeft(s.arrowIndex), 1e-6) << "step " << step;
    }
};

TEST_F(GuideRun, WalksJumpsPlaysTheSampleAndGoesHome) {
    run("expect \"Images/Guide/sceneSafety.png\"");
    run("expect-not \"Images/Guide/backPage.png\"");
    expectBarWalked(1);
    for (int step = 2; step <= 28; ++step) {
        run("tap \"Images/Guide/nextPage.png\"");
        run("wait 700");
        expectBarWalked(step);
    }
    run("expect-not \"Images/Guide/nextPage.png\"");
    for (int step = 27; step >= 1; --step) {
        run("tap \"Images/Guide/backPage.png\"");
        run("wait 700");
        expectBarWalked(step);
    }
    // Each progress tab, tapped on its label, jumps to the first step of its group.
    const int firsts[] = {1, 2, 3, 4, 7, 13, 15, 22};
    const char* labels[] = {"Safety",       "Response", "Help",    "Check",
                            "Compressions", "Airway",   "Breaths", "AED"};
    for (int group : {8, 4, 6, 2, 7, 3, 5, 1}) {
        run("tap \"" + std::string(labels[group - 1]) + "\"");
        run("wait 700");
        expectBarJumped(firsts[group - 1]);
    }

    // The beat sample on step 10: music pauses while it plays, resumes when it is stopped.
    run("tap \"Compressions\"");
    run("wait 700");
    for (int i = 0; i < 3; ++i) {
        run("tap \"Images/Guide/nextPage.png\"");
        run("wait 700");
    }
    expectBarWalked(10);
    ASSERT_TRUE(audio.isPlaying(kMusic));
    run("tap \"Images/Guide/100beatSound.png\"");
    run("expect \"Images/Guide/stopSound.png\"");
    EXPECT_TRUE(audio.isPlaying(kSample));
    EXPECT_TRUE(audio.isPaused(kMusic));
    run("wait 2000");
    run("tap \"Images/Guide/stopSound.png\"");
    run("expect \"Images/Guide/100beatSound.png\"");
    EXPECT_FALSE(audio.isActive(kSample));
    EXPECT_TRUE(audio.isPlaying(kMusic));

    // Home while the sample plays: it stops, the music resumes, the menu returns.
    run("tap \"Images/Guide/100beatSound.png\"");
    EXPECT_TRUE(audio.isPlaying(kSample));
    run("tap \"Images/Common/home.png\"");
    run("wait 600");
    run("expect \"Images/Common/cpr_guide.png\"");
    EXPECT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.MainScene");
    EXPECT_FALSE(audio.isActive(kSample));
    EXPECT_TRUE(audio.isPlaying(kMusic));
}

}  // namespace
