// The whole app, headless, started as on a device: the main menu opens the meter, a script
// presses Start, lets the simulator's recording play for 65 s, ends the run and looks at both
// result panels, restarts, and goes home.
#include <gtest/gtest.h>

#include <string>

#include "ScriptedRun.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRResultScene.hpp"
#include "app/meter/CPRStartScene.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"

namespace {

constexpr int kBeat = cpr::GlobalData::BEAT_SOUND_CHANNEL;
constexpr int kMusic = cpr::GlobalData::BG_SOUND_CHANNEL;

struct MeterRun : testing_support::ScriptedRun {
    // Sound tracing and the loop-time prefix are switched on before the meter opens, because
    // starts() reads its times from those log lines and would find none without them.
    void SetUp() override {
        p->console().enableTraces("sound");
        p->console().setTimePrefix(&p->loop());
        openFromMenu("Images/Common/cpr_measurement.png", cpr::CPRStartScene::kIdentifier);
    }
    std::string text(const char* key) { return app.require<cpr::Localization>().text(key); }
    const std::string& current() { return p->get<plat::SceneManager>().currentSceneId(); }
    // Loop times at which a sound started on a channel, from the sound log.
    std::vector<double> starts(int channel, const std::string& sound) const {
        // A matching line has the form [time] sound play channel name. The tag begins at the
        // closing bracket, so the text from index 1 up to it is the time alone.
        std::vector<double> out;
        const std::string tag = "] sound play " + std::to_string(channel) + " " + sound;
        for (const std::string& line : p.lines) {
            auto at = line.find(tag);
            if (line.rfind("[", 0) == 0 && at != std::string::npos) {
                out.push_back(std::stod(line.substr(1, at - 1)));
            }
        }
        return out;
    }
};

TEST_F(MeterRun, StartSixtyFiveSecondsEndResultRestartHome) {
    EXPECT_TRUE(p->get<plat::Audio>().isPaused(kMusic));
    run("tap \"" + text("cpr_start_btn") + "\"");
    // The two waits add up to 65 s and straddle the full minute: at 59 s End must still be hidden,
    // at 65 s it must be there to tap.
    run("wait 59000");
    run("expect-not \"" + text("cpr_play_end") + "\"");
    run("wait 6000");
    run("expect \"" + text("cpr_play_end") + "\"");
    run("expect \"Images/Cpr/play_grid_group.png\"");
    run("tap \"" + text("cpr_play_end") + "\"");
    run("wait 600");
    ASSERT_EQ(current(), cpr::CPRResultScene::kIdentifier);
    run("expect \"Images/Cpr/total_result_pass.png\"");
    run("expect \"Images/Cpr/score_circle.png\"");
    run("tap \"Images/Cpr/chart_off.png\"");
    run("wait 600");
    run("expect \"Images/Cpr/result_grid_map_bg.png\"");
    run("expect-not \"Images/Cpr/score_circle.png\"");

    auto beats = starts(kBeat, "Sounds/beat.mp3");
    ASSERT_GT(beats.size(), 110u);
    // The mean gap is the whole span divided by one less than the number of beats, so small shifts
    // of single beats cancel out. The assertion before it also keeps front() and back() off an
    // empty list.
    EXPECT_NEAR((beats.back() - beats.front()) / (beats.size() - 1), 535, 0.5);
    EXPECT_EQ(starts(cpr::GlobalData::TIME_PASS_SOUND_CHANNEL, "Sounds/30sec_pass.mp3").size(), 1u);
    EXPECT_TRUE(p->files().exists("rawData.txt", plat::Directory::Document));

    run("tap \"" + text("cpr_restart_btn") + "\"");
    run("wait 600");
    ASSERT_EQ(current(), cpr::CPRStartScene::kIdentifier);
    run("expect \"Images/Cpr/start_nurse.png\"");
    run("tap \"Images/Cpr/home.png\"");
    // Home raises an alert, and the main menu comes only after it is answered.
    run("alert 1");
    run("wait 600");
    EXPECT_EQ(current(), "Scene.MainScene");
    // The background music, paused when the meter opened, has to be playing again here.
    EXPECT_TRUE(p->get<plat::Audio>().isPlaying(kMusic));
}

}  // namespace
