// The CPR meter's measuring screen ("Scene.CPRStartScene").
//
// Each visit opens on the start page. Start (once per visit) begins a run of CPRDataHandler and
// fades the start page out; the measuring page then draws the live trace, shows the measured
// span on the clock, beats every METER_BEAT_PERIOD, announces every 30 s of elapsed time (ten
// times at most), reminds about a wrong rate before a wrong depth, and shows End from 60 s of
// measured span on. End summarises the run and goes to the result scene with its
// ResultSceneParams. Leaving the scene in any way stops the run and the timers and resumes the
// background music; sounds already playing play out.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/meter/LiveCoaching.hpp"
#include "app/meter/MeterScreen.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "app/ui/KivSolanButtonObject.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Tween.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"

namespace cpr {

constexpr double METER_TICK_PERIOD = 5;              // ms, requested; served once a frame
constexpr double METER_TRACE_STEP = 5;               // content units per tick
constexpr double METER_TRACE_GAIN = 5;               // trace units per latest value
constexpr double METER_TRACE_LENGTH_FACTOR = 0.73;   // of the grid width
constexpr double METER_SAMPLE_GAIN = -2;             // latest value per displacement
constexpr long long METER_END_THRESHOLD = 600;       // tenths of a second of measured span
constexpr long long METER_MILESTONE_INTERVAL = 300;  // tenths of a second of elapsed time
constexpr long long METER_MILESTONE_WINDOW = 2;      // tenths of a second after a milestone
constexpr int METER_MAX_ANNOUNCEMENTS = 10;
constexpr double METER_BEAT_PERIOD = 535;       // ms, about 112 a minute
constexpr double METER_PAGE_FADE_TIME = 400;    // ms
constexpr double METER_HAND_PULSE_SCALE = 1.3;  // start-page hand
constexpr double METER_HAND_PULSE_TIME = 400;   // ms each way
constexpr double METER_REMIND_PULSE_SCALE = 0.9;
constexpr double METER_REMIND_PULSE_TIME = 800;  // ms each way

constexpr const char* kMilestoneSounds[METER_MAX_ANNOUNCEMENTS] = {
    "Sounds/30sec_pass.mp3",  "Sounds/1min_pass.mp3",   "Sounds/1_5min_pass.mp3",
    "Sounds/2min_pass.mp3",   "Sounds/2_5min_pass.mp3", "Sounds/3min_pass.mp3",
    "Sounds/3_5min_pass.mp3", "Sounds/4min_pass.mp3",   "Sounds/4_5min_pass.mp3",
    "Sounds/5min_pass.mp3"};
constexpr const char* kBeatSound = "Sounds/beat.mp3";
constexpr const char* kRateReminderSound = "Sounds/incorrect_freq.mp3";
constexpr const char* kDepthReminderSound = "Sounds/incorrect_depth.mp3";

class CPRStartScene {
  public:
    static constexpr const char* kModuleName = "Scene/CPRStartScene";
    static constexpr const char* kIdentifier = METER_START_SCENE;
    static constexpr const char* kName = "CPRStartScene";

    explicit CPRStartScene(App& app);
    ~CPRStartScene();
    CPRStartScene(const CPRStartScene&) = delete;
    CPRStartScene& operator=(const CPRStartScene&) = delete;

    void createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void willEnterSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void didEnterSceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    void willExitSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void didExitSceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    void destroySceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    // The back key is left to the platform.
    bool backAction() { return false; }

    const SceneObjectPtr& scene() const { return scene_; }

    // The trainee's number in a class as the start page or the measuring page shows it; empty
    // when none shows.
    std::string traineeShown() const;
    // The run as the screen sees it.
    bool started() const { return started_; }
    bool measuring() const { return measuringPage_ != nullptr; }
    long long shownTenths() const { return shownTenths_; }
    long long elapsedTenths() const { return elapsedTenths_; }
    int announced() const { return announced_; }
    bool endShown() const { return endShown_; }
    // The start page's notice that the meter cannot measure here; empty when it can.
    const std::string& motionNotice() const { return motionNotice_; }
    const std::vector<double>& highPassData() const { return highPassData_; }
    std::size_t traceSegments() const { return segmentCount_; }
    // The rate and depth coaching of the measuring page; nullptr before it is built.
    const LiveCoaching* coaching() const { return coaching_.get(); }
    LiveCoaching* coaching() { return coaching_.get(); }

  private:
    void resetRunState();
    void buildFrame(plat::Group& view);
    void buildStartPage(plat::Group& view);
    void buildMeasuringPage();
    // The trainee's number in a class, in the measuring page's corner.
    void showTraineeCorner();
    // The class link's news: the start page again with the number, or the corner anew.
    void classChanged();
    void startPressed();
    // Stops a run that cannot measure and shows the start page again, which says why.
    void abandonRun();
    void endPressed();
    void graphTick();
    // The live coaching of this tick.
    void coach(const RateCheck& rate, double now);
    void scrollTick();
    void beatTick();
    void playMilestone();
    // False when the tick must end here (a reminder is due while a milestone plays).
    bool remind(const plat::Sound& sound);
    void updateClock();
    void stopTimers();
    double fontSizeForPoints() const;

    App& app_;
    plat::Platform& platform_;
    SceneObjectPtr scene_;
    plat::Audio& audio_;
    GlobalFunction& text_;
    plat::Sound beat_, rateReminder_, depthReminder_;
    plat::Sound milestones_[METER_MAX_ANNOUNCEMENTS];

    plat::GroupPtr view_;
    plat::GroupPtr startPage_;
    std::string motionNotice_;
    double titleBottom_ = 0;  // content units
    double homeBottom_ = 0;   // content units
    plat::GroupPtr measuringPage_;
    plat::GroupPtr trace_;
    std::shared_ptr<GlowText> clockText_;
    std::string clockShown_;
    plat::DisplayPtr clockIcon_;
    KivSolanButtonPtr endButton_;
    std::shared_ptr<plat::TweenId> handPulse_, remindPulse_;
    std::optional<plat::TweenId> pageFade_;
    std::optional<plat::TimerId> graphTimer_, scrollTimer_, beatTimer_;

    // Run state, reset each time the scene is built. `run_` tells sound notices of an earlier
    // run apart from this one's.
    unsigned run_ = 0;
    bool started_ = false;
    std::optional<double> latest_;
    double pen_ = 0;
    double previous_ = 0;
    plat::Rect panel_;
    double gridHalfHeight_ = 0;
    double traceLength_ = 0;
    std::vector<std::shared_ptr<plat::Line>> segments_;  // ring, oldest at segmentHead_
    std::size_t segmentHead_ = 0, segmentCount_ = 0;
    std::vector<double> highPassData_;
    long long shownTenths_ = 0;
    std::optional<double> firstDetection_;
    long long elapsedTenths_ = 0;
    int announced_ = 0;
    long long lastMilestone_ = 0;  // multiple of the interval last announced (one try each)
    bool milestonePlaying_ = false;
    bool reminderBusy_ = false;
    bool endShown_ = false;
    std::unique_ptr<LiveCoaching> coaching_;
    std::optional<int> coachedRate_;  // as the coaching shows them
    std::optional<long long> coachedDepthTenths_;
    std::shared_ptr<GlowText> traineeCorner_, traineeLarge_;
    std::size_t coachedRecords_ = 0;         // half-waves the coaching has seen
    std::optional<double> lastCompression_;  // ms: the tick that saw the latest one complete
};

}  // namespace cpr
