/*
 * Checks the arithmetic that turns a session's totals into shown figures and pass or fail
 * verdicts. Data takes one path: makeResultSceneParams rounds a DetailResult's millisecond times
 * into scene parameters, resultFigures derives the rate and the percentages from those, and judge
 * sees only the figures. The later tests pin the tenths rounding by itself and the field table
 * through which the same parameters are read and written by key. The tests share no state.
 */
#include "app/measure/CPRResult.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using cpr::judge;
using cpr::makeResultSceneParams;
using cpr::resultFigures;
using cpr::ResultSceneParams;

namespace {

// Sets just the five inputs the figure tests vary; the other fields keep their defaults. The last
// two arguments count compressions that passed, and are not percentages or a depth.
ResultSceneParams run(double second, int count, double pause, int recoil, int depth) {
    ResultSceneParams p;
    p.second = second;
    p.totalCompressCount = count;
    p.totalPauseTime = pause;
    p.recoilPass = recoil;
    p.passPeak = depth;
    return p;
}

}  // namespace

TEST(CPRResult, SceneParamsRoundTimesToTenthsHalfUp) {
    cpr::DetailResult d;
    d.totalPlayTime = 60049.9;
    d.averagePulseRate = 545.0;
    d.fractionTime = 11650;
    d.totalPulse = 110;
    d.correctDepthCount = 100;
    d.correctRecoilCount = 90;
    d.tooDeepCount = 4;
    d.tooNarrowCount = 6;
    d.averageDepth = 5.4321;
    auto p = makeResultSceneParams(d, {1.0, 2.0});
    EXPECT_DOUBLE_EQ(p.second, 60.0);
    EXPECT_DOUBLE_EQ(p.averagePulseRate, 0.5);  // 5.45 tenths rounds half up to 5
    EXPECT_DOUBLE_EQ(p.totalPauseTime, 11.7);
    EXPECT_EQ(p.totalCompressCount, 110);
    EXPECT_EQ(p.passPeak, 100);
    EXPECT_EQ(p.recoilPass, 90);
    EXPECT_EQ(p.tooNCount, 6);
    // The average depth is compared exactly, because unlike the times it must not be rounded here.
    EXPECT_EQ(p.averageDepth, 5.4321);
    EXPECT_EQ(p.highPassData.size(), 2u);
}

TEST(CPRResult, FiguresAndVerdictsOnTheRoundedFigures) {
    struct Case {
        ResultSceneParams params;
        // Expected figures: the rate is compressions a minute, the other three are whole
        // percentages.
        double rate, pause, recoil, depth;
        bool rateOk, pauseOk, recoilOk, depthOk;
    };
    // Rows sit on both sides of each limit: a rate passes from 101 to 119, a pause at 19 % but not
    // 20 %, recoil and depth at 80 % but not 79 %. The figure is rounded before it is judged: 101
    // compressions in 60.3 s are 100.498 a minute, shown as 100, and fail, while 159 of 200 are
    // 79.5 %, shown as 80 %, and pass.
    const Case cases[] = {
        {run(60, 110, 0, 110, 110), 110, 0, 100, 100, true, true, true, true},
        {run(60, 100, 0, 100, 100), 100, 0, 100, 100, false, true, true, true},
        {run(60, 120, 0, 120, 120), 120, 0, 100, 100, false, true, true, true},
        {run(60, 101, 0, 101, 101), 101, 0, 100, 100, true, true, true, true},
        {run(60, 119, 0, 119, 119), 119, 0, 100, 100, true, true, true, true},
        {run(60, 110, 11.6, 110, 110), 110, 19, 100, 100, true, true, true, true},
        {run(60, 110, 12, 110, 110), 110, 20, 100, 100, true, false, true, true},
        {run(109.1, 200, 0, 159, 159), 110, 0, 80, 80, true, true, true, true},
        {run(60, 110, 0, 87, 88), 110, 0, 79, 80, true, true, false, true},
        // Exact halves, which binary floating point puts just below .5, round up: 11.7 s of
        // 60 s is 19.5 %, shown as 20 %, and fails.
        {run(60, 110, 11.7, 110, 110), 110, 20, 100, 100, true, false, true, true},
        {run(60, 110, 8.1, 110, 110), 110, 14, 100, 100, true, true, true, true},
        {run(70.4, 132, 0, 132, 132), 113, 0, 100, 100, true, true, true, true},
        {run(60, 40, 0, 23, 23), 40, 0, 58, 58, false, true, false, false},
        {run(60, 200, 0, 115, 113), 200, 0, 58, 57, false, true, false, false},
        {run(60.3, 101, 0, 101, 101), 100, 0, 100, 100, false, true, true, true},
    };
    for (const Case& c : cases) {
        auto f = resultFigures(c.params);
        auto v = judge(f);
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.pause, c.pause);
        EXPECT_EQ(f.recoil, c.recoil);
        EXPECT_EQ(f.depth, c.depth);
        EXPECT_EQ(v.rate, c.rateOk) << c.rate;
        EXPECT_EQ(v.pause, c.pauseOk) << c.pause;
        EXPECT_EQ(v.recoil, c.recoilOk) << c.recoil;
        EXPECT_EQ(v.depth, c.depthOk) << c.depth;
        EXPECT_EQ(v.overall, c.rateOk && c.pauseOk && c.recoilOk && c.depthOk);
    }
}

// Shares of zero compressions have no denominator, so recoil and depth stay empty, and judge must
// cope with that. The rate divides by time instead: it is a real 0 over 60 s and empty only when
// the time is 0 too.
TEST(CPRResult, NoCompressionsLeaveRecoilAndDepthWithoutValueAndFail) {
    auto f = resultFigures(run(60, 0, 0, 0, 0));
    EXPECT_EQ(f.rate, 0);
    EXPECT_FALSE(f.recoil.has_value());
    EXPECT_FALSE(f.depth.has_value());
    EXPECT_FALSE(judge(f).overall);
    EXPECT_FALSE(resultFigures(run(0, 0, 0, 0, 0)).rate.has_value());
}

// Neighbouring values must fall on the right side of a half: 1150 ms gives 1.2 s, the closest
// double below it 1.1 s. The comparison is exact, so the result has to be the very double the
// literal stands for.
TEST(CPRResult, TimesRoundToTenthsExactlyHalfUp) {
    struct Case {
        double ms;
        double seconds;
    };
    for (const Case& c :
         {Case{1150, 1.2}, Case{1149.9999999999998, 1.1}, Case{1049.99, 1.0}, Case{50, 0.1},
          Case{49.999999, 0.0}, Case{60049.9, 60.0}, Case{60050, 60.1}, Case{0, 0.0}}) {
        EXPECT_EQ(cpr::roundToTenths(c.ms), c.seconds) << c.ms;
    }
}

// The scene parameters' keys are what stored data and the scenes read: the table must keep them
// as they are, and reach every field of the record, each through its own member.
TEST(CPRResult, TheFieldTableKeepsTheSceneKeysAndReachesEveryField) {
    const std::vector<std::string_view> keys = {
        "second",     "averagePulseRate", "totalCompressCount", "totalPauseTime", "passPeak",
        "recoilPass", "tooDeepCount",     "tooNCount",          "averageDepth"};
    // Stops the test on a mismatch, since the loops index the table by the positions in this list.
    ASSERT_EQ(cpr::kResultFields.size(), keys.size());
    ResultSceneParams p;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const cpr::ResultField& f = cpr::kResultFields[i];
        EXPECT_EQ(f.key, keys[i]);
        // Comparing addresses shows that both lookups return the table's own entry, not a copy or
        // a namesake.
        EXPECT_EQ(cpr::resultFieldByKey(f.key), &f);
        EXPECT_EQ(cpr::resultFieldByName(f.name), &f);
        EXPECT_FALSE(f.unit.empty()) << f.key;
        EXPECT_FALSE(f.meaning.empty()) << f.key;
        // Every field gets a different number, so a setter aimed at the wrong member shows up
        // below. Fields that aren't whole also get 0.25, which a double holds exactly and an
        // integer member would lose: the first gets 1.25, the third 3.
        f.set(p, static_cast<double>(i + 1) + (f.whole ? 0.0 : 0.25));
    }
    // Each field landed in its own member: none was written twice, none left out.
    EXPECT_EQ(p.second, 1.25);
    EXPECT_EQ(p.averagePulseRate, 2.25);
    EXPECT_EQ(p.totalCompressCount, 3);
    EXPECT_EQ(p.totalPauseTime, 4.25);
    EXPECT_EQ(p.passPeak, 5);
    EXPECT_EQ(p.recoilPass, 6);
    EXPECT_EQ(p.tooDeepCount, 7);
    EXPECT_EQ(p.tooNCount, 8);
    EXPECT_EQ(p.averageDepth, 9.25);
    // Reading back waits until all fields are set, so a later setter that overwrote an earlier
    // field would be caught.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const cpr::ResultField& f = cpr::kResultFields[i];
        EXPECT_EQ(f.get(p), static_cast<double>(i + 1) + (f.whole ? 0.0 : 0.25)) << f.key;
    }
    // The names the reports use are new and unambiguous: no name is another field's key.
    for (const cpr::ResultField& f : cpr::kResultFields)
        EXPECT_EQ(cpr::resultFieldByKey(f.name), nullptr) << f.name;
    cpr::DetailResult d;
    d.totalPlayTime = 61234.5;
    d.averagePulseRate = 543.25;
    d.fractionTime = 3100.5;
    // These entries read the DetailResult itself, in milliseconds and unrounded: 61234.5 comes
    // back whole, where the scene parameters would hold 61.2 s. Their order in the table is part
    // of what is checked.
    EXPECT_EQ(cpr::kExactTimeFields[0].get(d), 61234.5);
    EXPECT_EQ(cpr::kExactTimeFields[1].get(d), 543.25);
    EXPECT_EQ(cpr::kExactTimeFields[2].get(d), 3100.5);
}
