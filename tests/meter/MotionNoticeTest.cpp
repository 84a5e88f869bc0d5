// The start page when the device's motion sensor cannot serve the meter: it says why, and
// Start begins no run that could not measure.
#include <gtest/gtest.h>

#include <cmath>

#include "MeterSupport.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRDetect.hpp"
#include "platform/system/MotionStatus.hpp"

using namespace meter_test;
using plat::MotionState;

namespace {

std::string text(MeterApp& m, const char* key) {
    return m.app->require<cpr::Localization>().text(key);
}

}  // namespace

TEST(MotionNotice, TheStartPageSaysWhyTheMeterCannotMeasure) {
    struct Case {
        MotionState state;
        const char* key;  // nullptr: the meter can measure, no notice
        bool startBegins;
    };
    // Readings without gravity were the last run's: a new run judges its own. A sensor the
    // user refused, or a page not given motion events, cannot measure at all.
    for (const Case& c :
         {Case{MotionState::Unknown, nullptr, true}, Case{MotionState::Delivering, nullptr, true},
          Case{MotionState::NoGravity, "cpr_motion_no_gravity", true},
          Case{MotionState::Refused, "cpr_motion_refused", false},
          Case{MotionState::Insecure, "cpr_motion_insecure", false}}) {
        const std::string at = c.key ? c.key : "usable";
        MeterApp m("device");
        m.platform().get<plat::MotionStatus>().set(c.state);
        m.openMeter();
        if (c.key) {
            const std::string notice = text(m, c.key);
            EXPECT_NE(notice, c.key) << "a text in the language table";
            EXPECT_EQ(m.meter().motionNotice(), notice) << at;
            EXPECT_TRUE(m.shows(notice)) << at;
            // The instructions and Start stay on the page.
            EXPECT_TRUE(m.shows(text(m, "cpr_start_point_a"))) << at;
            EXPECT_TRUE(m.shows("Images/Cpr/btn_bg.png")) << at;
        } else {
            EXPECT_EQ(m.meter().motionNotice(), "") << at;
            EXPECT_EQ(m.named("motion notice"), nullptr) << at;
        }
        ASSERT_TRUE(m.tap(*m.named("start"))) << at;
        // Not a run begun and then given up: none at all, or one that goes on.
        EXPECT_EQ(m.meter().started(), c.startBegins) << at;
        m.advance(1000);
        EXPECT_EQ(m.meter().measuring(), c.startBegins) << at;
        EXPECT_EQ(m.platform().accelerometer().hasSubscribers(), c.startBegins) << at;
        if (!c.startBegins) {
            EXPECT_TRUE(m.shows(text(m, c.key))) << at;
        }
    }
}

// A phone whose values are only the motion, without gravity: its readings swing about 0 g.
void feedWithoutGravity(plat::Platform& platform, double from, double seconds) {
    for (int n = 0; n < static_cast<int>(seconds * 100); ++n) {
        const double swing = 0.4 * std::sin(n * 0.3);
        platform.accelerometer().feed({0.01, -swing, swing, 0.01, from + 10.0 * n});
    }
}

TEST(MotionNotice, ARunWhoseSensorTurnsOutUnusableReturnsToTheStartPageSayingWhy) {
    // A browser answers the motion permission asked at the first tap after the run has begun;
    // the readings show only after a while that they carry no gravity.
    for (MotionState state : {MotionState::NoGravity, MotionState::Refused}) {
        SCOPED_TRACE(state == MotionState::NoGravity ? "no gravity" : "refused");
        MeterApp m("device");
        m.openMeter();
        const double from = m.platform().now();
        feedCompressions(m.platform(), from, 1.4, {0.545, 0.054});
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(1500);
        ASSERT_TRUE(m.meter().measuring());
        if (state == MotionState::NoGravity) {
            feedWithoutGravity(m.platform(), from + 1400, 3);
            // A window of readings must show it: not the first of them.
            m.advance(300);
            EXPECT_TRUE(m.meter().measuring());
            m.advance(2700);
            EXPECT_EQ(m.platform().get<plat::MotionStatus>().state(), MotionState::NoGravity);
        } else {
            m.platform().get<plat::MotionStatus>().set(state);
            m.advance(100);
        }
        EXPECT_FALSE(m.meter().measuring());
        EXPECT_FALSE(m.meter().started());
        EXPECT_FALSE(m.platform().accelerometer().hasSubscribers());
        EXPECT_FALSE(m.shows("Images/Cpr/play_grid_group.png"));
        EXPECT_TRUE(m.shows(m.meter().motionNotice()));
        EXPECT_FALSE(m.meter().motionNotice().empty());
        EXPECT_TRUE(m.shows("Images/Cpr/start_nurse.png"));
        if (state == MotionState::NoGravity) {
            // Start works again at once: the new run judges its own readings.
            ASSERT_TRUE(m.tap(*m.named("start")));
            EXPECT_TRUE(m.meter().started());
            // And after leaving and coming back, with readings that have gravity now, a run
            // measures.
            m.go("Scene.MainScene");
            m.openMeter();
            feedCompressions(m.platform(), m.platform().now() + 100, 3, {0.545, 0.054});
            ASSERT_TRUE(m.tap(*m.named("start")));
            m.advance(2000);
            EXPECT_TRUE(m.meter().measuring());
            EXPECT_EQ(m.platform().get<plat::MotionStatus>().state(), MotionState::Delivering);
        } else {
            // Start again does nothing while the sensor stays refused; once it is fixed (a
            // permission granted and the page reloaded builds the scene afresh) a run goes on.
            ASSERT_TRUE(m.tap(*m.named("start")));
            m.advance(1000);
            EXPECT_FALSE(m.meter().started());
            m.platform().get<plat::MotionStatus>().set(MotionState::Delivering);
            ASSERT_TRUE(m.tap(*m.named("start")));
            m.advance(1000);
            EXPECT_TRUE(m.meter().measuring());
        }
        EXPECT_EQ(m.scenes().currentSceneId(), cpr::CPRStartScene::kIdentifier);
    }
}
