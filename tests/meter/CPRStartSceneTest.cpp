#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "MeterSupport.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRDataHandler.hpp"
#include "app/meter/CPRDetect.hpp"
#include "platform/media/Alerts.hpp"

using namespace meter_test;
using cpr::CPRStartScene;
using cpr::GlobalData;

namespace {

constexpr const char* kRateReminder = "Sounds/incorrect_freq.mp3";
constexpr const char* kDepthReminder = "Sounds/incorrect_depth.mp3";

int count(const std::vector<MeterApp::Played>& played, const std::string& sound) {
    return static_cast<int>(std::count_if(played.begin(), played.end(),
                                          [&](const auto& p) { return p.sound == sound; }));
}

// Opens the meter on a device, queues the compressions from now on and presses Start.
void startWith(MeterApp& m, double seconds, const Compressions& c) {
    m.openMeter();
    feedCompressions(m.platform(), m.platform().now(), seconds, c);
    ASSERT_TRUE(m.tap(*m.named("start")));
}

}  // namespace

TEST(ClockText, ShowsOneDecimalAndWholeSecondsWithoutPoint) {
    struct Case {
        long long tenths;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{600, "60"}, Case{605, "60.5"}, Case{9, "0.9"}}) {
        EXPECT_EQ(cpr::secondsText(c.tenths), c.text) << c.tenths;
    }
    EXPECT_EQ(cpr::tenthsOf(30049.9), 300);
    EXPECT_EQ(cpr::tenthsOf(30050.0), 301);
}

TEST(MeasuringScene, OpensOnTheStartPageAndPausesTheMusic) {
    MeterApp m;
    m.openMeter();
    EXPECT_TRUE(m.shows("Images/Cpr/start_nurse.png"));
    EXPECT_TRUE(m.shows("Images/Cpr/start_push_hand.png"));
    EXPECT_TRUE(m.shows("Images/Cpr/home.png"));
    EXPECT_FALSE(m.shows("Images/Cpr/play_grid_group.png"));
    EXPECT_TRUE(m.audio().isPaused(GlobalData::BG_SOUND_CHANNEL));
    EXPECT_FALSE(m.meter().started());
    auto path = m.app->require<cpr::SceneHandler>().getScenePath();
    EXPECT_EQ(path.back(), CPRStartScene::kIdentifier);
}

// The run of a trainee: the meter from the menu, Start, the recorded sequence for 65 s, End
// from 60 s of measured span on, and the result.
TEST(MeasuringScene, ScriptedRunEndsOnThePassingResult) {
    MeterApp m;
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    m.go(kMainScene);
    plat::ScriptRunner script(m.platform());
    ASSERT_TRUE(script.execute("tap \"Images/Common/cpr_measurement.png\""));
    m.advance(500);
    ASSERT_EQ(m.scenes().currentSceneId(), CPRStartScene::kIdentifier);
    ASSERT_TRUE(script.execute("tap \"" +
                               m.app->require<cpr::Localization>().text("cpr_start_btn") + "\""));
    const double pressed = m.platform().now();
    ASSERT_TRUE(m.meter().started());

    // Step through the run, watching for the first announcement and the End button.
    long long elapsedAtFirstMilestone = -1;
    long long shownWhenEndAppeared = -1;
    while (m.platform().now() < pressed + 65000) {
        m.platform().frame();
        if (elapsedAtFirstMilestone < 0 &&
            m.audio().playingName(GlobalData::TIME_PASS_SOUND_CHANNEL) == "Sounds/30sec_pass.mp3") {
            elapsedAtFirstMilestone = m.meter().elapsedTenths();
        }
        if (shownWhenEndAppeared < 0 && m.meter().endShown()) {
            shownWhenEndAppeared = m.meter().shownTenths();
        }
        if (!m.meter().endShown()) {
            ASSERT_FALSE(m.shows(m.app->require<cpr::Localization>().text("cpr_play_end")));
        }
    }
    EXPECT_GE(elapsedAtFirstMilestone, 300);
    EXPECT_LE(elapsedAtFirstMilestone, 302);
    EXPECT_EQ(shownWhenEndAppeared, 600);
    EXPECT_EQ(m.meter().announced(), 2);

    // The beat, every 535 ms on channel 1, from the end of the start page's fade.
    auto beats = m.played(GlobalData::BEAT_SOUND_CHANNEL);
    ASSERT_GT(beats.size(), 100u);
    EXPECT_NEAR(beats.front().time - pressed, 400 + 535, plat::EventLoop::kFramePeriod + 1);
    for (std::size_t i = 1; i < beats.size(); ++i) {
        EXPECT_EQ(beats[i].sound, "Sounds/beat.mp3");
        ASSERT_NEAR(beats[i].time - beats[i - 1].time, 535, plat::EventLoop::kFramePeriod + 0.5);
    }
    EXPECT_NEAR((beats.back().time - beats.front().time) / (beats.size() - 1), 535, 0.5);

    ASSERT_TRUE(
        script.execute("tap \"" + m.app->require<cpr::Localization>().text("cpr_play_end") + "\""));
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), cpr::CPRResultScene::kIdentifier);
    EXPECT_TRUE(m.shows("Images/Cpr/total_result_pass.png")) << m.result().params().second;
    EXPECT_GE(m.result().params().second, 60);
    EXPECT_EQ(m.result().params().highPassData.size(), m.meter().highPassData().size());

    auto raw = m.platform().files().read("rawData.txt", plat::Directory::Document);
    ASSERT_TRUE(raw.has_value());
    EXPECT_FALSE(raw->empty());
}

namespace {

// Where the live trace's newest point lies, in content coordinates (it is the leftmost).
plat::Point newestTracePoint(MeterApp& m) {
    auto* trace = dynamic_cast<plat::Group*>(m.named("trace"));
    plat::Point newest{1e9, 0};
    if (!trace) return newest;
    for (const plat::DisplayPtr& child : trace->children()) {
        auto* line = dynamic_cast<plat::Line*>(child.get());
        if (!line) continue;
        for (const plat::Point& local : line->points()) {
            const plat::Point at = line->localToContent(local);
            if (at.x < newest.x) newest = at;
        }
    }
    return newest;
}

}  // namespace

// Positive displacement is a downward push: the trainee sees the trace go up while pushing,
// 10 units per displacement unit, kept on the grid; the result's chart draws the same values
// the same way.
TEST(MeasuringScene, APushDrawsUpOnTheLiveTraceAndOnTheChart) {
    MeterApp m("device");  // no readings come: the samples below are the only ones
    m.openMeter();
    m.tap(*m.named("start"));
    auto& analyser = m.app->require<cpr::CPRDataHandler>();
    struct Case {
        double displacement;
        double above;  // content units above the grid's centre line
    };
    std::vector<double> drawnAbove;
    // While the trace grows, and once it is full and reuses its oldest segments.
    for (double wait : {450.0, 3000.0}) {
        m.advance(wait);
        ASSERT_TRUE(m.meter().measuring());
        const plat::Rect grid =
            m.showing("Images/Cpr/play_grid_group.png").front()->contentBounds();
        const double centre = (grid.yMin + grid.yMax) / 2, half = (grid.yMax - grid.yMin) / 2;
        drawnAbove.clear();
        for (const Case& c : {Case{1.0, 10}, Case{2.5, 25}, Case{-1.5, -15}, Case{1000, half},
                              Case{-1000, -half}, Case{0, 0}}) {
            analyser.handleSample(c.displacement, m.platform().now(), 0.01);
            m.platform().frame();
            const plat::Point newest = newestTracePoint(m);
            EXPECT_NEAR(newest.x, grid.xMin, 0.01) << c.displacement << " after " << wait;
            EXPECT_NEAR(centre - newest.y, c.above, 1e-9) << c.displacement << " after " << wait;
            drawnAbove.push_back(c.above);
        }
    }

    // The chart of those ticks: each value as far above the chart's centre line as it was
    // above the grid's, as far as the chart's frame reaches.
    cpr::ResultSceneParams params;
    params.second = 60;
    params.highPassData = m.meter().highPassData();
    m.openResult(params);
    m.tap(*m.showing("Images/Cpr/chart_off.png").front());
    m.advance(450);
    auto* chart = dynamic_cast<plat::Line*>(m.named("trace"));
    ASSERT_TRUE(chart);
    const auto& points = chart->points();
    ASSERT_EQ(points.size(), params.highPassData.size() + 1);
    const double chartCentre = chart->localToContent(points[0]).y;
    auto* scroller = dynamic_cast<plat::ScrollView*>(m.named("chart"));
    ASSERT_TRUE(scroller);
    const double reach = scroller->height() / 2;
    // A tick records the value it drew its segment from: the previous tick's.
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i + 1 < drawnAbove.size(); ++i) {
        const double y = chart->localToContent(points[last - drawnAbove.size() + 2 + i]).y;
        EXPECT_NEAR(chartCentre - y, std::clamp(drawnAbove[i], -reach, reach), 1e-9) << i;
    }
}

TEST(MeasuringScene, StartActsOnceEvenWhenTouchedAgainDuringTheFade) {
    MeterApp m;
    m.openMeter();
    auto* start = m.named("start");
    ASSERT_TRUE(m.tap(*start));
    m.advance(250);
    auto& analyser = m.app->require<cpr::CPRDataHandler>();
    const auto firstStart = analyser.getCPRStartStopTime().first;
    ASSERT_TRUE(firstStart.has_value());
    m.tap(*start);
    m.advance(100);
    EXPECT_EQ(analyser.getCPRStartStopTime().first, firstStart);
    m.advance(200);
    EXPECT_TRUE(m.meter().measuring());
    EXPECT_FALSE(m.shows("Images/Cpr/start_nurse.png"));
    EXPECT_TRUE(m.shows("Images/Cpr/play_grid_group.png"));
}

TEST(MeasuringScene, TraceKeepsItsLengthAndRecordsEveryTick) {
    MeterApp m;
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(5000);
    const auto& meter = m.meter();
    const std::size_t ticks = meter.highPassData().size();
    EXPECT_NEAR(static_cast<double>(ticks), (5000 - 400) / plat::EventLoop::kFramePeriod, 3);
    EXPECT_TRUE(std::any_of(meter.highPassData().begin(), meter.highPassData().end(),
                            [](double v) { return v != 0; }));

    // The trace never holds more than it has room for on the grid, and a full trace goes on
    // with the segments it has.
    auto* trace = dynamic_cast<plat::Group*>(m.named("trace"));
    ASSERT_TRUE(trace);
    std::vector<plat::DisplayPtr> before = trace->children();
    EXPECT_EQ(before.size(), meter.traceSegments());
    EXPECT_LT(before.size(), ticks);
    m.advance(1000);
    std::vector<plat::DisplayPtr> after = trace->children();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);

    // The newest point sits at the grid's left edge.
    const plat::Rect grid = m.showing("Images/Cpr/play_grid_group.png").front()->contentBounds();
    const plat::Rect drawn = trace->contentBounds();
    EXPECT_NEAR(drawn.xMin, grid.xMin, 0.01);
    EXPECT_LT(drawn.xMax, grid.xMax);
}

// The clock's glow is a live blur on iOS and a stored image on Android.
TEST(MeasuringScene, ClockShowsTheMeasuredSpan) {
    for (const char* platform : {"android", "ios"}) {
        MeterApp m("simulator", platform);
        m.openMeter();
        m.tap(*m.named("start"));
        m.advance(10000);
        auto* clock = dynamic_cast<cpr::GlowText*>(m.named("clock"));
        ASSERT_TRUE(clock);
        const std::string second = m.app->require<cpr::Localization>().text("cpr_second");
        EXPECT_EQ(clock->sharp()->text(), cpr::secondsText(m.meter().shownTenths()) + second)
            << platform;
        EXPECT_GT(m.meter().shownTenths(), 90) << platform;
        // The live glow follows the text's new size.
        if (std::string(platform) == "ios") {
            EXPECT_NEAR(clock->glow()->width(), clock->sharp()->width(), 1);
        }
    }
}

TEST(MeasuringScene, EndCannotBePressedBeforeSixtySeconds) {
    MeterApp m;
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(30000);
    auto* end = m.named("end");
    ASSERT_TRUE(end);
    EXPECT_FALSE(m.meter().endShown());
    m.tap(*end);
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), CPRStartScene::kIdentifier);
}

struct ReminderCase {
    const char* name;
    Compressions compressions;
    const char* reminder;  // the one that plays
    const char* silent;    // the one that never plays
    bool ratePasses, depthPasses;
};

class Reminders : public ::testing::TestWithParam<ReminderCase> {};

// Recordings with a wrong rate or depth, fed through the accelerometer, play the right
// reminder again and again, and the result fails the right figures.
TEST_P(Reminders, PlayTheRightReminderAndFailTheRightFigure) {
    const ReminderCase& c = GetParam();
    MeterApp m("device");
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    startWith(m, 70, c.compressions);
    m.advance(65000);
    auto reminders = m.played(GlobalData::REMIND_SOUND_CHANNEL);
    EXPECT_GE(count(reminders, c.reminder), 5) << c.name;
    // The depth check answers from five compressions, the rate check from six: the other
    // reminder may come once before the first of this one, never after it.
    auto first = std::find_if(reminders.begin(), reminders.end(),
                              [&](const auto& p) { return p.sound == c.reminder; });
    EXPECT_EQ(count({first, reminders.end()}, c.silent), 0) << c.name;
    // No reminder starts while an announcement plays.
    auto milestones = m.played(GlobalData::TIME_PASS_SOUND_CHANNEL);
    ASSERT_EQ(milestones.size(), 2u);
    for (const auto& ms : milestones) {
        const double length = m.audio().loadSound(ms.sound)->duration;
        for (const auto& r : reminders) {
            EXPECT_FALSE(r.time > ms.time && r.time < ms.time + length) << r.time;
        }
    }

    ASSERT_TRUE(m.meter().endShown()) << c.name;
    m.tap(*m.named("end"));
    m.advance(600);
    ASSERT_EQ(m.scenes().currentSceneId(), cpr::CPRResultScene::kIdentifier);
    EXPECT_EQ(m.result().verdict().rate, c.ratePasses) << c.name;
    EXPECT_EQ(m.result().verdict().depth, c.depthPasses) << c.name;
    EXPECT_TRUE(m.shows("Images/Cpr/total_result_fail.png"));
}

INSTANTIATE_TEST_SUITE_P(
    WrongRateOrDepth, Reminders,
    ::testing::Values(
        ReminderCase{"slow", {0.75, 0.054}, kRateReminder, kDepthReminder, false, true},
        ReminderCase{"fast", {0.43, 0.054}, kRateReminder, kDepthReminder, false, true},
        ReminderCase{"shallow", {0.545, 0.035}, kDepthReminder, kRateReminder, true, false},
        ReminderCase{"deep", {0.545, 0.075}, kDepthReminder, kRateReminder, true, false},
        // Both wrong: only the rate reminder plays.
        ReminderCase{"slowAndShallow", {0.75, 0.035}, kRateReminder, kDepthReminder, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasuringScene, GoodCompressionsOnADevicePlayNoReminder) {
    MeterApp m("device");
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    startWith(m, 40, {0.545, 0.054});
    m.advance(35000);
    EXPECT_TRUE(m.played(GlobalData::REMIND_SOUND_CHANNEL).empty());
    EXPECT_EQ(m.meter().announced(), 1);
}

TEST(MeasuringScene, ClockStandsStillWhileNoCompressionsCome) {
    MeterApp m("device");
    startWith(m, 10, {0.545, 0.054});
    m.advance(12000);
    const long long shown = m.meter().shownTenths();
    EXPECT_GT(shown, 80);
    m.advance(5000);
    EXPECT_EQ(m.meter().shownTenths(), shown);
    // Elapsed time goes on through the pause.
    EXPECT_GT(m.meter().elapsedTenths(), shown + 40);
}

TEST(MeasuringScene, HomeYesLeavesStopsTheRunAndResumesTheMusic) {
    MeterApp m;
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(3000);
    ASSERT_TRUE(m.app->require<cpr::CPRDetect>().running());
    m.tap(*m.named("home"));
    auto& alerts = m.platform().get<plat::Alerts>();
    ASSERT_EQ(alerts.open().size(), 1u);
    EXPECT_EQ(alerts.open()[0].title, "Warning");
    EXPECT_EQ(alerts.open()[0].message, "Are you sure go to home page?");
    EXPECT_EQ(alerts.open()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    // The run goes on while the alert is open.
    const std::size_t ticks = m.meter().highPassData().size();
    m.advance(500);
    EXPECT_GT(m.meter().highPassData().size(), ticks);
    alerts.answerOldest(1);
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), kMainScene);
    EXPECT_FALSE(m.app->require<cpr::CPRDetect>().running());
    EXPECT_TRUE(m.audio().isPlaying(GlobalData::BG_SOUND_CHANNEL));
    EXPECT_FALSE(m.platform().files().exists("rawData.txt", plat::Directory::Document));
    // The beat ended with the scene.
    const std::size_t beats = m.played(GlobalData::BEAT_SOUND_CHANNEL).size();
    m.advance(2000);
    EXPECT_EQ(m.played(GlobalData::BEAT_SOUND_CHANNEL).size(), beats);
}

// A reminder that falls due while an announcement plays ends the tick early: the clock waits
// for the announcement to end, then catches up and the reminder plays.
TEST(MeasuringScene, AnnouncementHoldsTheClockWhileAReminderIsDue) {
    MeterApp m("device");
    startWith(m, 40, {0.545, 0.054});
    auto& audio = m.audio();
    const int channel = GlobalData::TIME_PASS_SOUND_CHANNEL;
    while (!audio.isPlaying(channel))
        m.platform().frame();
    ASSERT_FALSE(audio.isActive(GlobalData::REMIND_SOUND_CHANNEL));
    // From now on every rate counts as too slow.
    m.app->require<cpr::CPRDataHandler>().analyser().setMaxMeanPeriod(100);
    // On Android the clock's glowing text is made anew at every change.
    auto clock = [&m] {
        auto* text = dynamic_cast<cpr::GlowText*>(m.named("clock"));
        return text ? text->sharp()->text() : std::string();
    };
    const std::string held = clock();
    while (audio.isPlaying(channel)) {
        m.platform().frame();
        ASSERT_EQ(clock(), held);
        ASSERT_FALSE(audio.isActive(GlobalData::REMIND_SOUND_CHANNEL));
    }
    m.platform().frame();
    const std::string second = m.app->require<cpr::Localization>().text("cpr_second");
    EXPECT_NE(clock(), held);
    EXPECT_EQ(clock(), cpr::secondsText(m.meter().shownTenths()) + second);
    EXPECT_EQ(audio.playingName(GlobalData::REMIND_SOUND_CHANNEL), kRateReminder);
}

// The first announcement's file is undecodable and the second's missing, in a run whose rate
// is too slow throughout: the clock runs, End shows at 60 s and works, the third announcement
// plays in its turn, and the rate reminder goes on after each failed announcement (when its
// own file can play: the first case cuts a playing reminder off, the second finds none).
TEST(MeasuringScene, SoundsThatCannotPlayHoldNothingBack) {
    struct Case {
        std::vector<std::string> broken;
        bool remindersPlay;
    };
    for (const Case& c : {Case{{"Sounds/30sec_pass.mp3"}, true},
                          Case{{"Sounds/30sec_pass.mp3", kRateReminder}, false}}) {
        AssetsWithout assets(c.broken, {"Sounds/1min_pass.mp3"});
        MeterApp m("device", "android", assets.path());
        ASSERT_FALSE(m.audio().loadSound("Sounds/30sec_pass.mp3"));
        m.platform().console().enableTraces("sound");
        m.platform().console().setTimePrefix(&m.platform().loop());
        startWith(m, 100, {0.75, 0.054});
        const double pressed = m.platform().now();
        long long shownWhenEndAppeared = -1;
        while (m.platform().now() < pressed + 95000) {
            m.platform().frame();
            if (shownWhenEndAppeared < 0 && m.meter().endShown()) {
                shownWhenEndAppeared = m.meter().shownTenths();
            }
        }
        EXPECT_EQ(shownWhenEndAppeared, 600) << c.remindersPlay;
        EXPECT_GT(m.meter().shownTenths(), 900) << c.remindersPlay;
        EXPECT_EQ(m.meter().announced(), 3) << c.remindersPlay;
        auto milestones = m.played(GlobalData::TIME_PASS_SOUND_CHANNEL);
        EXPECT_EQ(milestones.size(), 1u) << c.remindersPlay;
        if (!milestones.empty()) {
            EXPECT_EQ(milestones[0].sound, "Sounds/1_5min_pass.mp3");
        }
        auto reminders = m.played(GlobalData::REMIND_SOUND_CHANNEL);
        for (double after : {31000.0, 61000.0}) {
            const auto since =
                std::count_if(reminders.begin(), reminders.end(), [&](const auto& r) {
                    return r.time > pressed + after && r.time < pressed + after + 20000;
                });
            if (c.remindersPlay) {
                EXPECT_GE(since, 3) << after;
            } else {
                EXPECT_EQ(since, 0) << after;
            }
        }
        m.tap(*m.named("end"));
        m.advance(600);
        EXPECT_EQ(m.scenes().currentSceneId(), cpr::CPRResultScene::kIdentifier) << c.remindersPlay;
    }
}

// The rate reminder's file is undecodable: its turns come and go without a sound, and once the
// rate is right the depth reminder, whose file plays, is heard again and again, before the
// first announcement (whose end would free the reminders anyway).
TEST(MeasuringScene, AReminderThatCannotPlayLeavesTheNextOneFree) {
    AssetsWithout assets({kRateReminder}, {});
    MeterApp m("device", "android", assets.path());
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    m.openMeter();
    const double from = m.platform().now();
    feedCompressions(m.platform(), from, 9, {0.75, 0.035});           // too slow and too shallow
    feedCompressions(m.platform(), from + 9000, 30, {0.545, 0.035});  // too shallow only
    ASSERT_TRUE(m.tap(*m.named("start")));
    auto& handler = m.app->require<cpr::CPRDataHandler>();
    m.advance(8500);
    // The rate has been wrong long enough for its reminder to be due.
    ASSERT_EQ(handler.latestRate().verdict, cpr::RateVerdict::TooSlow);
    while (handler.latestRate().verdict != cpr::RateVerdict::InRange &&
           m.platform().now() < from + 20000)
        m.platform().frame();
    ASSERT_EQ(handler.latestRate().verdict, cpr::RateVerdict::InRange);
    const double rateRight = m.platform().now();
    m.advance(from + 29000 - rateRight);
    ASSERT_EQ(m.meter().announced(), 0);
    auto reminders = m.played(GlobalData::REMIND_SOUND_CHANNEL);
    EXPECT_GE(std::count_if(
                  reminders.begin(), reminders.end(),
                  [&](const auto& r) { return r.time > rateRight && r.sound == kDepthReminder; }),
              3);
    EXPECT_EQ(count(reminders, kRateReminder), 0);
}

TEST(MeasuringScene, LeavingDuringTheFadeBuildsNoMeasuringPage) {
    MeterApp m;
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(100);
    m.scenes().gotoScene(kMainScene, plat::Value(m.app->require<GlobalData>().SLIDE_RIGHT));
    m.advance(1000);
    EXPECT_EQ(m.scenes().currentSceneId(), kMainScene);
    EXPECT_FALSE(m.meter().measuring());
    EXPECT_FALSE(m.app->require<cpr::CPRDetect>().running());
}

TEST(MeasuringScene, HomeNoStays) {
    MeterApp m;
    m.openMeter();
    m.tap(*m.named("home"));
    m.platform().get<plat::Alerts>().answerOldest(2);
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), CPRStartScene::kIdentifier);
}

TEST(MeasuringScene, BackKeyIsLeftToThePlatform) {
    MeterApp m;
    m.openMeter();
    EXPECT_FALSE(m.platform().get<plat::Input>().dispatchKey({"back", plat::KeyPhase::Up}));
}

TEST(MeasuringScene, TenAnnouncementsEveryThirtySecondsAndNoMore) {
    MeterApp m;
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(330000);
    EXPECT_EQ(m.meter().announced(), cpr::METER_MAX_ANNOUNCEMENTS);
    auto played = m.played(GlobalData::TIME_PASS_SOUND_CHANNEL);
    ASSERT_EQ(played.size(), static_cast<std::size_t>(cpr::METER_MAX_ANNOUNCEMENTS));
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].sound, cpr::kMilestoneSounds[i]);
        // Each within the 0.2 s window of its multiple of 30 s after the first.
        EXPECT_NEAR(played[i].time - played[0].time, 30000.0 * i, 200) << i;
    }
    EXPECT_EQ(played.back().sound, "Sounds/5min_pass.mp3");
}
