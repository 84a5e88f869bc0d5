// The measuring scene speaks in the trainee's language, and its reminder flow keeps to each
// voice's own recordings: a reminder never starts before the one before it has played out (or
// before the announcement that cut it off has), and starts again as soon as it may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeterSupport.hpp"

using namespace meter_test;
using cpr::GlobalData;

namespace {

struct VoiceCase {
    const char* name;
    const char* device;  // the phone's language
    const char* rateReminder;
    const char* firstAnnouncement;
    const char* secondAnnouncement;
};

void PrintTo(const VoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class TooSlowRun : public ::testing::TestWithParam<VoiceCase> {};

// A run that is too slow throughout (80 a minute, at a good depth) for 65 s: the rate reminder
// again and again, and the first two announcements.
TEST_P(TooSlowRun, RemindsInTheLanguageAtTheSoundsOwnPace) {
    const VoiceCase& c = GetParam();
    plat::DeviceInfo phone = device("device");
    plat::setLanguageTag(phone, c.device);
    MeterApp m(phone);
    m.platform().console().enableTraces("sound");
    m.platform().console().setTimePrefix(&m.platform().loop());
    m.openMeter();
    feedCompressions(m.platform(), m.platform().now(), 70, {0.75, 0.054});
    ASSERT_TRUE(m.tap(*m.named("start")));
    m.advance(65000);

    // The real length of each file, as its decoder gives it.
    auto length = [](const std::string& sound) {
        const auto ms = plat::soundFileDuration(testing_support::assetsDir() / sound);
        return ms ? *ms : 0.0;
    };
    const auto reminders = m.played(GlobalData::REMIND_SOUND_CHANNEL);
    const auto announcements = m.played(GlobalData::TIME_PASS_SOUND_CHANNEL);
    ASSERT_EQ(announcements.size(), 2u) << c.name;
    EXPECT_EQ(announcements[0].sound, c.firstAnnouncement);
    EXPECT_EQ(announcements[1].sound, c.secondAnnouncement);
    ASSERT_GE(reminders.size(), 5u) << c.name;
    for (const auto& r : reminders)
        ASSERT_EQ(r.sound, c.rateReminder) << r.time;
    ASSERT_GT(length(c.rateReminder), 1000) << c.name;

    const double frame = plat::EventLoop::kFramePeriod;
    const double stamp = 0.1;  // the log's times are rounded to 0.1 ms
    for (std::size_t i = 1; i < reminders.size(); ++i) {
        // Free again when the previous reminder has played out, or, when an announcement came
        // in between (and cut it off or held the next one back), when the announcement has.
        double free = reminders[i - 1].time + length(reminders[i - 1].sound);
        for (const auto& a : announcements) {
            if (a.time >= reminders[i - 1].time && a.time < reminders[i].time)
                free = a.time + length(a.sound);
        }
        EXPECT_GE(reminders[i].time, free - stamp) << c.name << " reminder " << i;
        EXPECT_LE(reminders[i].time, free + 2 * frame + stamp) << c.name << " reminder " << i;
    }
    // No reminder is heard over an announcement, and the next comes as soon as it has ended.
    for (const auto& a : announcements) {
        const double end = a.time + length(a.sound);
        int resumed = 0;
        for (const auto& r : reminders) {
            EXPECT_FALSE(r.time > a.time && r.time < end - stamp) << r.time;
            resumed += r.time >= end - stamp && r.time <= end + 2 * frame + stamp ? 1 : 0;
        }
        EXPECT_EQ(resumed, 1) << c.name << " after " << a.sound;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TooSlowRun,
    ::testing::Values(VoiceCase{"English", "en-GB", "Sounds/incorrect_freq.mp3",
                                "Sounds/30sec_pass.mp3", "Sounds/1min_pass.mp3"},
                      VoiceCase{"Cantonese", "zh-HK", "Sounds/incorrect_freq_yue.mp3",
                                "Sounds/30sec_pass_yue.mp3", "Sounds/1min_pass_yue.mp3"},
                      VoiceCase{"MandarinTraditional", "zh-TW", "Sounds/incorrect_freq_cmn.mp3",
                                "Sounds/30sec_pass_cmn.mp3", "Sounds/1min_pass_cmn.mp3"},
                      VoiceCase{"MandarinSimplified", "zh-Hans-CN", "Sounds/incorrect_freq_cmn.mp3",
                                "Sounds/30sec_pass_cmn.mp3", "Sounds/1min_pass_cmn.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run with the depth out of band in each voice: the depth reminder in the language (the
// rate reminder, in the language too, may come once at the start: the rate check answers from
// one compression later than the depth check).
TEST(ShallowRun, RemindsOfTheDepthInTheLanguage) {
    struct Case {
        const char* device;
        const char* depthReminder;
        const char* rateReminder;
    };
    for (const Case& c :
         {Case{"en-US", "Sounds/incorrect_depth.mp3", "Sounds/incorrect_freq.mp3"},
          Case{"zh-Hant-MO", "Sounds/incorrect_depth_yue.mp3", "Sounds/incorrect_freq_yue.mp3"},
          Case{"zh-Hans-SG", "Sounds/incorrect_depth_cmn.mp3", "Sounds/incorrect_freq_cmn.mp3"}}) {
        plat::DeviceInfo phone = device("device");
        plat::setLanguageTag(phone, c.device);
        MeterApp m(phone);
        m.platform().console().enableTraces("sound");
        m.platform().console().setTimePrefix(&m.platform().loop());
        m.openMeter();
        feedCompressions(m.platform(), m.platform().now(), 25, {0.545, 0.035});
        ASSERT_TRUE(m.tap(*m.named("start")));
        m.advance(20000);
        int depth = 0, rate = 0;
        for (const auto& r : m.played(GlobalData::REMIND_SOUND_CHANNEL)) {
            depth += r.sound == c.depthReminder ? 1 : 0;
            rate += r.sound == c.rateReminder ? 1 : 0;
            EXPECT_TRUE(r.sound == c.depthReminder || r.sound == c.rateReminder)
                << c.device << ": " << r.sound;
        }
        EXPECT_GE(depth, 3) << c.device;
        EXPECT_LE(rate, 1) << c.device;
    }
}

}  // namespace
