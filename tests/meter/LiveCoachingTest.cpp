// The live coaching of the measuring page: what a trainee sees for good and faulty
// compressions fed through the accelerometer, when it changes, and that it keeps clear of the
// page's other elements on every screen shape and in every language.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "MeterSupport.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRDataHandler.hpp"

using namespace meter_test;
using cpr::LiveCoaching;

namespace {

struct CoachCase {
    const char* name;
    Compressions compressions;
    int rateFrom, rateTo;  // the rate shown lies in this range
    plat::Color rateColor;
    const char* rateHint;          // localisation key, "" for none
    long long depthFrom, depthTo;  // tenths of a cm
    plat::Color depthColor;
    const char* depthHint;
};

const plat::Color kIn = cpr::COACH_INSIDE_COLOR, kOut = cpr::COACH_OUTSIDE_COLOR;

void PrintTo(const CoachCase& c, std::ostream* os) {
    *os << c.name;
}

class Coaching : public ::testing::TestWithParam<CoachCase> {};

TEST_P(Coaching, ShowsTheFiguresTheirBandAndTheWayToCorrect) {
    const CoachCase& c = GetParam();
    MeterApp m("device");
    m.openMeter();
    feedCompressions(m.platform(), m.platform().now(), 30, c.compressions);
    m.tap(*m.named("start"));
    m.advance(500);
    const LiveCoaching* coach = m.meter().coaching();
    ASSERT_NE(coach, nullptr);
    // Nothing to judge yet.
    EXPECT_EQ(coach->rate().figure, "\u2014");
    EXPECT_EQ(coach->depth().figure, "\u2014");
    EXPECT_EQ(coach->rate().color, cpr::COACH_UNKNOWN_COLOR);
    EXPECT_EQ(coach->rate().hint, "");

    m.advance(20000);
    const LiveCoaching::Shown rate = coach->rate(), depth = coach->depth();
    const int perMinute = std::stoi(rate.figure);
    EXPECT_GE(perMinute, c.rateFrom) << c.name;
    EXPECT_LE(perMinute, c.rateTo) << c.name;
    EXPECT_EQ(rate.color, c.rateColor) << c.name;
    EXPECT_EQ(rate.hint, c.rateHint) << c.name;
    const long long tenths = std::llround(std::stod(depth.figure) * 10);
    EXPECT_GE(tenths, c.depthFrom) << c.name << " " << depth.figure;
    EXPECT_LE(tenths, c.depthTo) << c.name << " " << depth.figure;
    EXPECT_EQ(depth.color, c.depthColor) << c.name;
    EXPECT_EQ(depth.hint, c.depthHint) << c.name;
    // The hint shows in the app's language.
    if (*c.rateHint) {
        EXPECT_TRUE(m.shows(m.app->require<cpr::Localization>().text(c.rateHint))) << c.name;
    }
    if (*c.depthHint) {
        EXPECT_TRUE(m.shows(m.app->require<cpr::Localization>().text(c.depthHint))) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, Coaching,
    ::testing::Values(
        CoachCase{"good", {0.545, 0.054}, 108, 112, kIn, "", 50, 60, kIn, ""},
        CoachCase{"slow", {0.75, 0.054}, 78, 82, kOut, "cpr_coach_faster", 50, 60, kIn, ""},
        CoachCase{"fast", {0.43, 0.054}, 138, 142, kOut, "cpr_coach_slower", 50, 60, kIn, ""},
        CoachCase{"shallow", {0.545, 0.035}, 108, 112, kIn, "", 0, 49, kOut, "cpr_coach_deeper"},
        CoachCase{"deep", {0.545, 0.075}, 108, 112, kIn, "", 61, 200, kOut, "cpr_coach_less_deep"}),
    [](const auto& info) { return std::string(info.param.name); });

// The band's edges are the guidelines' own, inclusive: 5.0 and 6.0 cm are inside, a tenth
// beyond is not; the rate follows the rate check (its 500-600 ms are 100-120 a minute).
TEST(CoachingBands, EdgesOfTheDepthAndRateBands) {
    MeterApp m("device");
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(500);
    LiveCoaching& coach = *m.meter().coaching();
    struct DepthCase {
        long long tenths;
        plat::Color color;
        const char* hint;
    };
    for (const DepthCase& d :
         {DepthCase{49, kOut, "cpr_coach_deeper"}, DepthCase{50, kIn, ""}, DepthCase{60, kIn, ""},
          DepthCase{61, kOut, "cpr_coach_less_deep"}}) {
        coach.showDepth(d.tenths);
        EXPECT_EQ(coach.depth().color, d.color) << d.tenths;
        EXPECT_EQ(coach.depth().hint, d.hint) << d.tenths;
    }
    coach.showDepth(54);
    EXPECT_EQ(coach.depth().figure, "5.4");
    coach.showDepth(123);
    EXPECT_EQ(coach.depth().figure, "12.3");
    coach.showDepth(std::nullopt);
    EXPECT_EQ(coach.depth().figure, "\u2014");
    EXPECT_EQ(coach.depth().hint, "");

    struct RateCase {
        cpr::RateVerdict verdict;
        double period;
        const char* figure;
        plat::Color color;
        const char* hint;
    };
    using V = cpr::RateVerdict;
    for (const RateCase& r :
         {RateCase{V::TooSlow, 650, "92", kOut, "cpr_coach_faster"},
          RateCase{V::InRange, 600, "100", kIn, ""}, RateCase{V::InRange, 500, "120", kIn, ""},
          RateCase{V::TooFast, 450, "133", kOut, "cpr_coach_slower"}}) {
        coach.showRate({r.verdict, r.period});
        EXPECT_EQ(coach.rate().figure, r.figure) << r.period;
        EXPECT_EQ(coach.rate().color, r.color) << r.period;
        EXPECT_EQ(coach.rate().hint, r.hint) << r.period;
    }
}

// The live depth is the mean depth measure of the latest five compressions in centimetres,
// by each platform's conversion (as the result's mean depth): pushes of measure 29 are 7.0 cm
// on Android (29 / 5.8 + 2) and 6.3 cm on iOS (29 / 6.8 + 2); an older, deeper one no longer
// counts.
TEST(CoachingBands, DepthOfTheLatestFiveInEachPlatformsCentimetres) {
    struct Case {
        const char* platform;
        const char* figure;
    };
    for (const Case& c : {Case{"android", "7.0"}, Case{"ios", "6.3"}}) {
        MeterApp m("device", c.platform);  // no readings come: the samples below are the only ones
        m.openMeter();
        m.tap(*m.named("start"));
        m.advance(500);
        auto& handler = m.app->require<cpr::CPRDataHandler>();
        // One compression: a push whose half-wave sums to `push`, and a larger return.
        auto compress = [&](double push) {
            const double back = push + 3;
            for (double x :
                 {0.0, push / 3, push / 3, push / 3, 0.0, -back / 3, -back / 3, -back / 3}) {
                handler.handleSample(x, m.platform().now(), 0.01);
            }
        };
        compress(60);
        for (int i = 0; i < 4; ++i)
            compress(29);
        handler.handleSample(0.0, m.platform().now(), 0.01);
        m.platform().frame();
        // Five compressions, the deep one among them.
        EXPECT_NE(m.meter().coaching()->depth().figure, c.figure) << c.platform;
        compress(29);
        handler.handleSample(0.0, m.platform().now(), 0.01);
        m.platform().frame();
        EXPECT_EQ(m.meter().coaching()->depth().figure, c.figure) << c.platform;
        EXPECT_EQ(m.meter().coaching()->depth().hint, "cpr_coach_less_deep") << c.platform;
    }
}

// The figures change as compressions complete: the depth with the fifth, the rate with the
// sixth, and from then on only in the frames in which a half-wave closed.
TEST(CoachingBands, FollowsEachCompression) {
    MeterApp m("device");
    m.openMeter();
    feedCompressions(m.platform(), m.platform().now(), 12, {0.5, 0.045});
    m.tap(*m.named("start"));
    m.advance(450);
    const LiveCoaching& coach = *m.meter().coaching();
    auto& analyser = m.app->require<cpr::CPRDataHandler>().analyser();
    auto pulses = [&analyser] {
        int n = 0;
        for (const cpr::HalfWave& w : analyser.halfWaves())
            n += w.isCompletePulse ? 1 : 0;
        return n;
    };
    std::string rate = coach.rate().figure, depth = coach.depth().figure;
    std::size_t records = analyser.halfWaves().size();
    int changes = 0;
    while (m.platform().now() < 12000) {
        m.platform().frame();
        const bool closed = analyser.halfWaves().size() != records;
        records = analyser.halfWaves().size();
        if (coach.depth().figure != depth || coach.rate().figure != rate) {
            ++changes;
            EXPECT_TRUE(closed) << m.platform().now();
        }
        EXPECT_EQ(coach.depth().figure == "\u2014", pulses() < 5) << pulses();
        EXPECT_EQ(coach.rate().figure == "\u2014", pulses() < 6) << pulses();
        rate = coach.rate().figure;
        depth = coach.depth().figure;
    }
    EXPECT_GT(changes, 2);
}

struct Look {
    const char* name;
    int width, height;
    const char* locale;
    const char* depthLabel;  // what the depth readout's label reads in that language
};

void PrintTo(const Look& l, std::ostream* os) {
    *os << l.name << " " << l.locale;
}

class CoachingLayout : public ::testing::TestWithParam<Look> {};

// With the hints showing (the widest state), the readouts lie on the panel and on screen, and
// touch neither each other nor anything else of the page.
TEST_P(CoachingLayout, KeepsClearOfEverythingElse) {
    const Look& l = GetParam();
    plat::DeviceInfo device = testing_support::device("device", "android");
    device.screenWidth = l.width;
    device.screenHeight = l.height;
    plat::setLanguageTag(device, l.locale);
    MeterApp m(device);
    m.openMeter();
    ASSERT_TRUE(m.tap(*m.named("start")));
    m.advance(600);
    // The page is in the language asked for.
    ASSERT_TRUE(m.shows(l.depthLabel)) << l.locale;
    LiveCoaching& coach = *m.meter().coaching();
    coach.showRate({cpr::RateVerdict::TooSlow, 650});
    coach.showDepth(61);

    const char* groups[] = {"coach rate", "coach depth"};
    std::vector<plat::Rect> readouts;
    for (const char* name : groups) {
        plat::DisplayObject* g = m.named(name);
        ASSERT_NE(g, nullptr) << name;
        readouts.push_back(g->contentBounds());
    }
    auto apart = [](const plat::Rect& a, const plat::Rect& b) {
        return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
    };
    EXPECT_TRUE(apart(readouts[0], readouts[1])) << l.name << " " << l.locale;
    const plat::Rect panel = m.showing("Images/Cpr/bg.png").front()->contentBounds();
    auto& loc = m.app->require<cpr::Localization>();
    const std::string others[] = {"Images/Cpr/start_title_bg.png",  "Images/Cpr/home.png",
                                  "Images/Cpr/clock.png",           "Images/Cpr/play_char.png",
                                  "Images/Cpr/play_grid_group.png", loc.text("cpr_play_remind"),
                                  loc.text("cpr_start_title")};
    for (const plat::Rect& r : readouts) {
        EXPECT_GE(r.xMin, panel.xMin) << l.name;
        EXPECT_LE(r.xMax, panel.xMax) << l.name;
        EXPECT_GE(r.yMin, panel.yMin) << l.name;
        for (const std::string& other : others) {
            auto shown = m.showing(other);
            ASSERT_FALSE(shown.empty()) << other;
            plat::DisplayObject* o = shown.front();
            EXPECT_TRUE(apart(r, o->contentBounds())) << l.name << " " << l.locale << ": " << other;
        }
        for (const char* named : {"clock", "end"}) {
            plat::DisplayObject* o = m.named(named);
            ASSERT_NE(o, nullptr) << named;
            EXPECT_TRUE(apart(r, o->contentBounds())) << l.name << " " << l.locale << ": " << named;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CoachingLayout,
    ::testing::Values(Look{"4by3", 1024, 768, "en", "Target depth 5–6\u00a0cm"},
                      Look{"16by9", 1280, 720, "en", "Target depth 5–6\u00a0cm"},
                      Look{"20by9", 2400, 1080, "en", "Target depth 5–6\u00a0cm"},
                      Look{"4by3", 1024, 768, "zh-Hant-HK", "目標深度 5–6 厘米"},
                      Look{"20by9", 2400, 1080, "zh-Hant-HK", "目標深度 5–6 厘米"},
                      Look{"4by3", 1024, 768, "zh-Hans-CN", "目标深度 5–6 厘米"},
                      Look{"20by9", 2400, 1080, "zh-Hans-CN", "目标深度 5–6 厘米"}),
    [](const auto& info) {
        std::string name = std::string(info.param.name) + "_" + info.param.locale;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

}  // namespace
