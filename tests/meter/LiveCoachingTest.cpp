// The live coaching of the measuring page: what a trainee sees for good and faulty
// compressions fed through the accelerometer, when it changes, and that it keeps clear of the
// page's other elements on every screen shape and in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MeterSupport.hpp"
#include "app/l10n/Localization.hpp"
#include "app/measure/CPRResult.hpp"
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
        CoachCase{"good", {0.545, 0.054}, 108, 112, kIn, "", 49, 67, kIn, ""},
        CoachCase{"slow", {0.75, 0.054}, 78, 82, kOut, "cpr_coach_faster", 49, 67, kIn, ""},
        CoachCase{"fast", {0.43, 0.054}, 138, 142, kOut, "cpr_coach_slower", 49, 67, kIn, ""},
        CoachCase{"shallow", {0.545, 0.035}, 108, 112, kIn, "", 0, 49, kOut, "cpr_coach_deeper"},
        CoachCase{"deep", {0.545, 0.075}, 108, 112, kIn, "", 68, 200, kOut, "cpr_coach_less_deep"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SteadyCase {
    const char* name;
    Compressions compressions;
    plat::Color rateColor;
    const char* rateHint;
    plat::Color depthColor;
    const char* depthHint;
};

void PrintTo(const SteadyCase& c, std::ostream* os) {
    *os << c.name;
}

class CoachingSteadily : public ::testing::TestWithParam<SteadyCase> {};

// Generated compressions through the accelerometer: once the chain has settled, every frame
// shows the result's verdict on the latest compressions, and the result then gives the run the
// same depth verdict. The motion reads a little deep (a true 5.5 cm as 5.7): at 110 a minute a
// true 4.5 cm is correct depth for the result and 4.3 cm is not; at 6.3 cm all but a few
// compressions are correct, at 6.8 most read too deep. (The result's rate is the whole run's,
// from its first valid reading, which the first two compressions pass without completing a
// pulse: on a one-minute run it reads 2 a minute below the pace shown live.)
TEST_P(CoachingSteadily, EveryFrameShowsWhatTheResultWillCount) {
    const SteadyCase& c = GetParam();
    MeterApp m("device");
    m.openMeter();
    const double pressed = m.platform().now();
    feedCompressions(m.platform(), pressed, 70, c.compressions);
    m.tap(*m.named("start"));
    m.advance(10000);
    const LiveCoaching& coach = *m.meter().coaching();
    int frames = 0, wrong = 0;
    std::string first;
    while (!m.meter().endShown() && m.platform().now() < pressed + 65000) {
        m.platform().frame();
        ++frames;
        const LiveCoaching::Shown rate = coach.rate(), depth = coach.depth();
        if (rate.color != c.rateColor || rate.hint != c.rateHint || depth.color != c.depthColor ||
            depth.hint != c.depthHint) {
            if (wrong++ == 0) {
                first = std::to_string(m.platform().now() - pressed) + " ms: " + rate.figure + " " +
                        rate.hint + ", " + depth.figure + " " + depth.hint;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << c.name << " in " << frames << " frames, first at " << first;
    ASSERT_TRUE(m.meter().endShown());
    m.tap(*m.named("end"));
    m.advance(600);
    ASSERT_EQ(m.scenes().currentSceneId(), cpr::CPRResultScene::kIdentifier);
    EXPECT_EQ(m.result().verdict().depth, c.depthColor == kIn) << c.name;
}

const plat::Color kUnknown = cpr::COACH_UNKNOWN_COLOR;

INSTANTIATE_TEST_SUITE_P(
    Generated, CoachingSteadily,
    ::testing::Values(SteadyCase{"depth6_3cm", {0.545, 0.063}, kIn, "", kIn, ""},
                      SteadyCase{
                          "depth6_8cm", {0.545, 0.068}, kIn, "", kOut, "cpr_coach_less_deep"},
                      SteadyCase{"depth4_5cm", {0.545, 0.045}, kIn, "", kIn, ""},
                      SteadyCase{"depth4_3cm", {0.545, 0.043}, kIn, "", kOut, "cpr_coach_deeper"},
                      SteadyCase{"rate121", {60.0 / 121, 0.054}, kOut, "cpr_coach_slower", kIn, ""},
                      SteadyCase{"rate120", {0.5, 0.054}, kOut, "cpr_coach_slower", kIn, ""},
                      SteadyCase{"rate119", {60.0 / 119, 0.054}, kIn, "", kIn, ""},
                      SteadyCase{"rate101", {60.0 / 101, 0.054}, kIn, "", kIn, ""},
                      SteadyCase{"rate100", {0.6, 0.054}, kOut, "cpr_coach_faster", kIn, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Compressions, a 12-s pause with the phone still on the chest, compressions again: from 2 s
// after the last compression the rate's place shows the pause and its seconds, the depth stays;
// after it the rate shows a dash, never a direction, until the rate check's compressions are
// all new ones, and then the right pace in green again.
TEST(CoachingPause, ShowsThePauseAndBlamesItOnNoPace) {
    MeterApp m("device");
    m.openMeter();
    const double pressed = m.platform().now();
    const Compressions good{0.545, 0.054}, still{0.545, 0.0};
    feedCompressions(m.platform(), pressed, 10.9, good);
    feedCompressions(m.platform(), pressed + 10900, 12, still);
    feedCompressions(m.platform(), pressed + 22900, 12, good);
    m.tap(*m.named("start"));
    m.advance(500);
    const LiveCoaching& coach = *m.meter().coaching();
    auto& analyser = m.app->require<cpr::CPRDataHandler>().analyser();
    auto completed = [&analyser] {
        int n = 0;
        for (const cpr::HalfWave& w : analyser.halfWaves())
            n += w.isCompletePulse ? 1 : 0;
        return n;
    };
    int pulses = 0;
    std::optional<double> lastSeen;
    double longestPause = 0;
    std::optional<double> rateBack;  // when the rate showed again after the pause
    while (m.platform().now() < pressed + 34000) {
        m.platform().frame();
        const double now = m.platform().now();
        if (completed() != pulses) {
            pulses = completed();
            lastSeen = now;
        }
        const LiveCoaching::Shown rate = coach.rate(), pause = coach.pause();
        const bool pausing = lastSeen && now - *lastSeen >= 2000;
        ASSERT_EQ(pause.figure.empty(), !pausing) << now - pressed;
        if (pausing) {
            const long long tenths = std::llround(std::stod(pause.figure) * 10);
            EXPECT_EQ(tenths, cpr::tenthsOf(now - *lastSeen)) << now - pressed;
            EXPECT_EQ(pause.color, kOut);
            EXPECT_TRUE(m.shows(m.app->require<cpr::Localization>().text("cpr_coach_pause")));
            EXPECT_EQ(rate.figure, "");  // the pause has the rate's place
            longestPause = std::max(longestPause, now - *lastSeen);
            EXPECT_NE(coach.depth().figure, "\u2014") << now - pressed;
            continue;
        }
        EXPECT_EQ(rate.hint, "") << now - pressed << " " << rate.figure;
        if (rate.figure == "\u2014") {
            EXPECT_EQ(rate.color, kUnknown);
        } else if (now > pressed + 5000) {
            EXPECT_EQ(rate.color, kIn) << now - pressed << " " << rate.figure;
            if (now > pressed + 22900 && !rateBack) rateBack = now;
        }
    }
    EXPECT_GT(longestPause, 11500);
    ASSERT_TRUE(rateBack);
    // Six new compressions refill the rate check.
    EXPECT_LT(*rateBack - (pressed + 22900), 4500);
}

// The rate is green exactly when the result would pass it: strictly between 100 and 120 a
// minute as rounded, so a mean period the rate check takes as in range (500-600 ms) is amber
// where it rounds to 100 or 120.
TEST(CoachingBands, TheRateIsGreenExactlyWhereTheResultPassesIt) {
    MeterApp m("device");
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(500);
    LiveCoaching& coach = *m.meter().coaching();
    struct RateCase {
        double period;  // ms, the rate check's mean
        const char* figure;
        plat::Color color;
        const char* hint;
    };
    for (const RateCase& r :
         {RateCase{650, "92", kOut, "cpr_coach_faster"},
          RateCase{600, "100", kOut, "cpr_coach_faster"},
          RateCase{598, "100", kOut, "cpr_coach_faster"}, RateCase{597, "101", kIn, ""},
          RateCase{545, "110", kIn, ""}, RateCase{503, "119", kIn, ""},
          RateCase{502, "120", kOut, "cpr_coach_slower"},
          RateCase{500, "120", kOut, "cpr_coach_slower"},
          RateCase{496, "121", kOut, "cpr_coach_slower"},
          RateCase{450, "133", kOut, "cpr_coach_slower"}}) {
        coach.showRate(cpr::coachedRate({cpr::RateVerdict::InRange, r.period}));
        EXPECT_EQ(coach.rate().figure, r.figure) << r.period;
        EXPECT_EQ(coach.rate().color, r.color) << r.period;
        EXPECT_EQ(coach.rate().hint, r.hint) << r.period;
        // The result screen's verdict on a minute at the figure shown.
        cpr::ResultSceneParams minute;
        minute.second = 60;
        minute.totalCompressCount = std::stoi(r.figure);
        EXPECT_EQ(cpr::judge(cpr::resultFigures(minute)).rate, r.color == kIn) << r.period;
    }
    coach.showRate(std::nullopt);
    EXPECT_EQ(coach.rate().figure, "\u2014");
    EXPECT_EQ(coach.rate().color, cpr::COACH_UNKNOWN_COLOR);
    EXPECT_EQ(coach.rate().hint, "");
}

// The depth is green exactly when the result would pass these compressions: at least 80 % of
// them (four of the five) of a depth measure within the platform's band, both edges included
// (4.9 to 6.7 cm on Android, 4.8 to 6.0 on iOS), whatever the guidelines' 5-6 cm on the label;
// otherwise the hint goes the way most of the others are wrong.
TEST(CoachingBands, TheDepthIsGreenExactlyWhereTheSummaryCountsIt) {
    using V = cpr::CoachVerdict;
    struct Case {
        cpr::DevicePlatform platform;
        std::vector<double> measures;  // of the five pushes, oldest first
        V verdict;
        long long tenths;  // of the mean
    };
    const cpr::DevicePlatform android = cpr::DevicePlatform::Other, ios = cpr::DevicePlatform::Ios;
    const std::vector<Case> cases{
        {android, {16.9, 16.9, 16.9, 16.9, 16.9}, V::TooLow, 49},
        {android, {17, 17, 17, 17, 17}, V::Counts, 49},
        {android, {20.3, 20.3, 20.3, 20.3, 20.3}, V::Counts, 55},
        {android, {27.5, 27.5, 27.5, 27.5, 27.5}, V::Counts, 67},
        {android, {27.6, 27.6, 27.6, 27.6, 27.6}, V::TooHigh, 68},
        {android, {28, 20.3, 20.3, 20.3, 20.3}, V::Counts, 58},
        {android, {20.3, 28, 20.3, 20.3, 28}, V::TooHigh, 60},
        {android, {20.3, 16, 20.3, 16, 20.3}, V::TooLow, 52},
        {android, {16, 28, 20.3, 16, 20.3}, V::TooLow, 55},
        // As many too deep as too shallow: the mean against the band's middle (22.25) decides.
        {android, {16, 28, 26, 16, 28}, V::TooHigh, 59},
        {android, {16, 28, 20.3, 16, 28}, V::TooLow, 57},
        // Inside the band on average, and no compression of it counts.
        {android, {16, 28, 16, 28, 16}, V::TooLow, 56},
        {ios, {18.9, 18.9, 18.9, 18.9, 18.9}, V::TooLow, 48},
        {ios, {19, 19, 19, 19, 19}, V::Counts, 48},
        {ios, {27.5, 27.5, 27.5, 27.5, 27.5}, V::Counts, 60},
        {ios, {27.6, 27.6, 27.6, 27.6, 27.6}, V::TooHigh, 61},
    };
    for (const Case& c : cases) {
        const std::string name = ::testing::PrintToString(c.measures);
        cpr::Analyser analyser(c.platform);
        double t = 0;
        auto add = [&](double x) { analyser.add(x, t += 10); };
        for (double measure : c.measures) {
            // Halves add up exactly: the push's half-wave sums to the measure.
            for (double x : {0.0, measure / 2, measure / 2, 0.0, -measure, -measure})
                add(x);
        }
        add(0.0);
        const std::optional<cpr::CoachedDepth> depth = cpr::coachedDepth(analyser);
        ASSERT_TRUE(depth) << name;
        EXPECT_EQ(depth->verdict, c.verdict) << name;
        EXPECT_EQ(depth->tenths, c.tenths) << name;
        // The result's depth figure of a run of these five.
        const cpr::DetailResult summary = analyser.summarise();
        ASSERT_EQ(summary.totalPulse, 5);
        cpr::ResultSceneParams run = cpr::makeResultSceneParams(summary);
        run.second = 60;
        EXPECT_EQ(cpr::judge(cpr::resultFigures(run)).depth, c.verdict == V::Counts) << name;
    }

    MeterApp m("device");
    m.openMeter();
    m.tap(*m.named("start"));
    m.advance(500);
    LiveCoaching& coach = *m.meter().coaching();
    struct Shows {
        cpr::CoachedDepth depth;
        const char* figure;
        plat::Color color;
        const char* hint;
    };
    for (const Shows& d :
         {Shows{{49, V::TooLow}, "4.9", kOut, "cpr_coach_deeper"},
          Shows{{49, V::Counts}, "4.9", kIn, ""}, Shows{{67, V::Counts}, "6.7", kIn, ""},
          Shows{{123, V::TooHigh}, "12.3", kOut, "cpr_coach_less_deep"}}) {
        coach.showDepth(d.depth);
        EXPECT_EQ(coach.depth().figure, d.figure) << d.figure;
        EXPECT_EQ(coach.depth().color, d.color) << d.figure;
        EXPECT_EQ(coach.depth().hint, d.hint) << d.figure;
    }
    coach.showDepth(std::nullopt);
    EXPECT_EQ(coach.depth().figure, "\u2014");
    EXPECT_EQ(coach.depth().hint, "");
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

// The gauge beside the depth shows the band the result counts (the platform's, not the
// label's 5-6 cm) on a scale from 0 cm at its top, and the latest depth on it in the figure's
// colour: above the band when too shallow, inside it when it counts, below it when too deep.
TEST(CoachingBands, TheGaugeShowsTheDepthAgainstTheCountedBand) {
    using V = cpr::CoachVerdict;
    struct Band {
        const char* platform;
        double low, high;  // cm
    };
    for (const Band& b : {Band{"android", 4.9, 6.7}, Band{"ios", 4.8, 6.0}}) {
        MeterApp m("device", b.platform);
        m.openMeter();
        m.tap(*m.named("start"));
        m.advance(500);
        LiveCoaching& coach = *m.meter().coaching();
        const LiveCoaching::Gauge g = coach.gauge();
        const double cmHeight = (g.scale.yMax - g.scale.yMin) / cpr::COACH_GAUGE_FULL_CM;
        EXPECT_GT(cmHeight, 5) << b.platform;  // a centimetre a readable step
        EXPECT_NEAR(g.band.yMin, g.scale.yMin + b.low * cmHeight, 0.6) << b.platform;
        EXPECT_NEAR(g.band.yMax, g.scale.yMin + b.high * cmHeight, 0.6) << b.platform;
        EXPECT_FALSE(g.marker) << b.platform;
        // The gauge is part of the depth's readout.
        const plat::Rect readout = m.named("coach depth")->contentBounds();
        EXPECT_GE(g.scale.yMin, readout.yMin);
        EXPECT_LE(g.scale.yMax, readout.yMax);
        EXPECT_LE(g.scale.xMax, readout.xMax);

        struct Shows {
            cpr::CoachedDepth depth;
            int side;  // -1 above the band, 0 inside, 1 below
        };
        for (const Shows& d :
             {Shows{{40, V::TooLow}, -1}, Shows{{55, V::Counts}, 0}, Shows{{75, V::TooHigh}, 1},
              Shows{{123, V::TooHigh}, 1}, Shows{{0, V::TooLow}, -1}}) {
            coach.showDepth(d.depth);
            const LiveCoaching::Gauge shown = coach.gauge();
            ASSERT_TRUE(shown.marker) << d.depth.tenths;
            const double y = *shown.marker;
            EXPECT_EQ(shown.markerColor, coach.depth().color) << d.depth.tenths;
            EXPECT_GE(y, g.scale.yMin - 1e-9) << d.depth.tenths;
            EXPECT_LE(y, g.scale.yMax + 1e-9) << d.depth.tenths;
            if (d.depth.tenths <= 80) {
                EXPECT_NEAR(y, g.scale.yMin + d.depth.tenths / 10.0 * cmHeight, 1e-6);
            }
            EXPECT_EQ(y < g.band.yMin ? -1 : y > g.band.yMax ? 1 : 0, d.side) << d.depth.tenths;
        }
        coach.showDepth(std::nullopt);
        EXPECT_FALSE(coach.gauge().marker);
    }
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
    coach.showRate(92);
    coach.showDepth(cpr::CoachedDepth{68, cpr::CoachVerdict::TooHigh});

    // Readable from the manikin on a phone 390 pixels high: the figures at 40 pixels or more,
    // every word at 20 or more, whatever the shape and the language.
    const double pixelsPerUnit = 390.0 / m.platform().content().height;
    for (const plat::Text* text : coach.texts()) {
        const bool figure =
            text->text().find_first_not_of("0123456789.\u2014") == std::string::npos;
        EXPECT_GE(text->fontSize() * pixelsPerUnit, figure ? 40 : 20)
            << l.name << " " << l.locale << ": " << text->text();
    }
    EXPECT_GT(coach.texts().size(), 50u);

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

    // The pause in the rate's place, on the backing: the word where the label was, and under
    // it the seconds, then the unit right after them however many digits they have, none over
    // another.
    auto* pause = dynamic_cast<plat::Group*>(m.named("coach pause"));
    ASSERT_NE(pause, nullptr);
    for (long long tenths : {20LL, 123LL, 1234LL}) {
        coach.showPause(tenths);
        EXPECT_TRUE(m.showing(loc.text("cpr_second")).size() >= 1);
        std::optional<plat::Rect> word;
        std::vector<plat::Rect> parts;  // of the figure line, left to right
        for (const plat::DisplayPtr& child : pause->children()) {
            if (!child->isVisible) continue;
            if (child->shows() == loc.text("cpr_coach_pause")) {
                word = child->contentBounds();
            } else {
                parts.push_back(child->contentBounds());
            }
        }
        ASSERT_TRUE(word) << tenths;
        std::sort(parts.begin(), parts.end(),
                  [](const plat::Rect& a, const plat::Rect& b) { return a.xMin < b.xMin; });
        const std::size_t digits = tenths < 100 ? 2 : tenths < 1000 ? 3 : 4;
        ASSERT_EQ(parts.size(), digits + 1 + 1) << tenths;  // digits, point, unit
        for (std::size_t i = 1; i < parts.size(); ++i) {
            EXPECT_LE(parts[i - 1].xMax, parts[i].xMin + 1e-9) << l.name << " " << tenths;
            EXPECT_LT(parts[i].xMin - parts[i - 1].xMax, 10) << l.name << " " << tenths;
        }
        for (const plat::Rect& part : parts)
            EXPECT_LE(word->yMax, part.yMin + 1e-9) << l.name << " " << tenths;
        const plat::Rect backing = readouts[0];
        EXPECT_GE(std::min(word->xMin, parts.front().xMin), backing.xMin) << l.name;
        EXPECT_LE(std::max(word->xMax, parts.back().xMax), backing.xMax) << l.name;
        EXPECT_GE(word->yMin, backing.yMin) << l.name;
        EXPECT_LE(parts.back().yMax, backing.yMax) << l.name;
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
