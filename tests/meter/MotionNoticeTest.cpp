// The start page when the device's motion sensor cannot serve the meter: it says why, and
// Start begins no run that could not measure.
#include <gtest/gtest.h>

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

TEST(MotionNotice, TheStartPageSaysWhyTheMeterCannotMeasureAndStartBeginsNoRun) {
    struct Case {
        MotionState state;
        const char* key;  // nullptr: the meter can measure, no notice
    };
    for (const Case& c :
         {Case{MotionState::Unknown, nullptr}, Case{MotionState::Delivering, nullptr},
          Case{MotionState::NoGravity, "cpr_motion_no_gravity"},
          Case{MotionState::Refused, "cpr_motion_refused"},
          Case{MotionState::Insecure, "cpr_motion_insecure"}}) {
        const std::string at = c.key ? c.key : "usable";
        MeterApp m("device");
        m.platform().get<plat::MotionStatus>().set(c.state);
        m.openMeter();
        ASSERT_TRUE(m.tap(*m.named("start"))) << at;
        // Not a run begun and then given up: none at all.
        EXPECT_EQ(m.meter().started(), c.key == nullptr) << at;
        m.advance(1000);
        if (c.key) {
            const std::string notice = text(m, c.key);
            EXPECT_NE(notice, c.key) << "a text in the language table";
            EXPECT_EQ(m.meter().motionNotice(), notice) << at;
            EXPECT_TRUE(m.shows(notice)) << at;
            EXPECT_FALSE(m.meter().started()) << at;
            EXPECT_FALSE(m.meter().measuring()) << at;
            EXPECT_FALSE(m.platform().accelerometer().hasSubscribers()) << at;
            // The instructions and Start stay on the page.
            EXPECT_TRUE(m.shows(text(m, "cpr_start_point_a"))) << at;
            EXPECT_TRUE(m.shows("Images/Cpr/btn_bg.png")) << at;
        } else {
            EXPECT_EQ(m.meter().motionNotice(), "") << at;
            EXPECT_EQ(m.named("motion notice"), nullptr) << at;
            EXPECT_TRUE(m.meter().measuring()) << at;
            EXPECT_TRUE(m.platform().accelerometer().hasSubscribers()) << at;
        }
    }
}

TEST(MotionNotice, ARunWhoseSensorTurnsOutUnusableReturnsToTheStartPageSayingWhy) {
    // A browser shows only from its first events that they carry no gravity, and answers the
    // motion permission asked at the first tap after the run has begun.
    for (MotionState state : {MotionState::NoGravity, MotionState::Refused}) {
        MeterApp m("device");
        m.openMeter();
        const double from = m.platform().now();
        feedCompressions(m.platform(), from, 5, {0.545, 0.054});
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(2000);
        ASSERT_TRUE(m.meter().measuring());
        m.platform().get<plat::MotionStatus>().set(state);
        m.advance(100);
        EXPECT_FALSE(m.meter().measuring());
        EXPECT_FALSE(m.meter().started());
        EXPECT_FALSE(m.platform().accelerometer().hasSubscribers());
        EXPECT_FALSE(m.shows("Images/Cpr/play_grid_group.png"));
        EXPECT_TRUE(m.shows(m.meter().motionNotice()));
        EXPECT_FALSE(m.meter().motionNotice().empty());
        EXPECT_TRUE(m.shows("Images/Cpr/start_nurse.png"));
        // Start again does nothing while the sensor stays unusable; once it is fixed (a
        // permission granted and the page reloaded builds the scene afresh) a run goes on.
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(1000);
        EXPECT_FALSE(m.meter().started());
        m.platform().get<plat::MotionStatus>().set(MotionState::Delivering);
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(1000);
        EXPECT_TRUE(m.meter().measuring());
        EXPECT_EQ(m.scenes().currentSceneId(), cpr::CPRStartScene::kIdentifier);
    }
}
