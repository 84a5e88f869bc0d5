/*
 * Checks the result page that follows a CPR run: its figures and verdicts, its two panels, its
 * languages and the ways out of it. Most tests start from passing(), change the one value under
 * test, hand the params to MeterApp::openResult and then look up what is drawn by picture path,
 * text or object name. The restart test instead plays a whole run through the meter first. A test
 * that needs the app builds a new MeterApp for each case, so nothing carries over from one case to
 * the next. Time moves through advance(), so after a tap a test has to advance past the slide or
 * scene change before it looks at the new page.
 */
#include <gtest/gtest.h>

#include "MeterSupport.hpp"
#include "app/l10n/Localization.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/media/Alerts.hpp"

using namespace meter_test;
using cpr::CPRResultScene;
using cpr::ResultSceneParams;

namespace {

// A run that passes on every figure.
ResultSceneParams passing() {
    // Tests break one figure at a time on top of these values, so all of them have to stay inside
    // the passing ranges. 110 compressions in 60 s give 110 /min, and 110 of 110 give 100% for
    // recoil and for depth.
    ResultSceneParams p;
    p.second = 60;
    p.totalCompressCount = 110;
    p.totalPauseTime = 0;
    p.recoilPass = 110;
    p.passPeak = 110;
    // Two decimals on purpose: the page has to round 5.44 to the 5.4 that the tests look for.
    p.averageDepth = 5.44;
    // Five values with both signs and unequal sizes, so that the chart test can tell a flipped or
    // shifted trace from a right one.
    p.highPassData = {0, 10, 20, -10, 0};
    return p;
}

// Depth-first search of one object and what lies under it, the object itself included; the first
// match wins and null means none. Searching from a badge matters because an inner name such as
// "figure" need not be unique on the page. The pointer points into the scene's own tree, so it is
// good only while that object lives.
const plat::DisplayObject* namedIn(const plat::DisplayObject& object, const char* name) {
    if (object.name == name) return &object;
    if (auto* group = dynamic_cast<const plat::Group*>(&object)) {
        for (const plat::DisplayPtr& child : group->children()) {
            if (const plat::DisplayObject* found = namedIn(*child, name)) return found;
        }
    }
    return nullptr;
}

}  // namespace

// One run and what a single badge should make of it. The case is judged on its own badge and also
// on the overall verdict, so a change must leave the other three figures passing.
struct FigureCase {
    // Also becomes the test's suffix in the instantiation below, so it has to be unique and hold
    // just letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(ResultSceneParams&);
    const char* shown;  // the figure's text on its badge
    const char* badge;  // label key of the badge
    bool passes;
};

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, ShowTheRoundedFigureAndItsVerdict) {
    const FigureCase& c = GetParam();
    MeterApp m;
    ResultSceneParams params = passing();
    // Works on this case's own copy of the passing run, so cases can't affect one another.
    c.change(params);
    m.openResult(params);
    ASSERT_EQ(m.scenes().currentSceneId(), CPRResultScene::kIdentifier);
    EXPECT_TRUE(m.shows(c.shown)) << c.name;
    auto* badge = dynamic_cast<plat::Group*>(m.named(c.badge));
    ASSERT_TRUE(badge);
    // Looks inside this badge alone. In a failing case the other three badges still pass and show
    // their ticks, so a search of the whole page would find a tick whatever this badge shows.
    auto showsIn = [&](const std::string& what) {
        return !plat::findShowing(*badge, what, m.platform().content().width,
                                  m.platform().content().height)
                    .empty();
    };
    EXPECT_TRUE(showsIn(c.shown)) << c.name;
    // The figure says its verdict by colour too, whichever verdict the others have.
    auto* figure = dynamic_cast<const cpr::GlowText*>(namedIn(*badge, "figure"));
    ASSERT_TRUE(figure) << c.name;
    EXPECT_EQ(figure->sharp()->shows(), c.shown) << c.name;
    EXPECT_EQ(figure->sharp()->fillColor(),
              c.passes ? cpr::RESULT_PASS_TEXT_COLOR : cpr::RESULT_FAIL_TEXT_COLOR)
        << c.name;
    // Tick and cross are both checked, so a badge that shows the two together, or neither, fails
    // the test.
    EXPECT_EQ(showsIn("Images/Cpr/tick.png"), c.passes) << c.name;
    EXPECT_EQ(showsIn("Images/Cpr/close.png"), !c.passes) << c.name;
    // The overall verdict can be compared with this one case because the other three figures pass:
    // a single failing figure is enough to fail the whole run.
    EXPECT_TRUE(m.named(c.passes ? "pass" : "fail"));
    EXPECT_TRUE(
        m.shows(c.passes ? "Images/Cpr/total_result_pass.png" : "Images/Cpr/total_result_fail.png"))
        << c.name;
}

// Pairs of cases on either side of each limit. Rate passes strictly between 100 and 120, so 101
// and 119 pass while 100 and 120 fail. Pause has to stay below 20%, and recoil and depth have to
// reach 80%.
INSTANTIATE_TEST_SUITE_P(
    EdgesOfEachVerdict, Figures,
    ::testing::Values(FigureCase{"rate110", [](ResultSceneParams&) {}, "110 /min",
                                 "cpr_result_detail_rate", true},
                      FigureCase{"rate100",
                                 [](ResultSceneParams& p) {
                                     // The three counts move together: with the compressions alone
                                     // changed, the recoil and depth shares would move too and
                                     // could fail the run for another reason.
                                     p.totalCompressCount = p.recoilPass = p.passPeak = 100;
                                 },
                                 "100 /min", "cpr_result_detail_rate", false},
                      FigureCase{"rate120",
                                 [](ResultSceneParams& p) {
                                     p.totalCompressCount = p.recoilPass = p.passPeak = 120;
                                 },
                                 "120 /min", "cpr_result_detail_rate", false},
                      FigureCase{"rate101",
                                 [](ResultSceneParams& p) {
                                     p.totalCompressCount = p.recoilPass = p.passPeak = 101;
                                 },
                                 "101 /min", "cpr_result_detail_rate", true},
                      FigureCase{"rate119",
                                 [](ResultSceneParams& p) {
                                     p.totalCompressCount = p.recoilPass = p.passPeak = 119;
                                 },
                                 "119 /min", "cpr_result_detail_rate", true},
                      FigureCase{"pause19", [](ResultSceneParams& p) { p.totalPauseTime = 11.6; },
                                 "19%", "cpr_result_detail_fraction", true},
                      FigureCase{"pause20", [](ResultSceneParams& p) { p.totalPauseTime = 12; },
                                 "20%", "cpr_result_detail_fraction", false},
                      FigureCase{"recoil80",
                                 [](ResultSceneParams& p) {
                                     // Stretches the span to about 109.1 s so that 200
                                     // compressions still make 110 /min. The larger count is
                                     // needed to get a share between 79% and 80%.
                                     p.second = 60 * 200 / 110.0;
                                     p.totalCompressCount = 200;
                                     p.passPeak = 200;
                                     // 159 of 200 is 79.5%, which is shown as 80% and passes: the
                                     // verdict goes by the rounded figure, not by the raw share.
                                     // The next case has 87 of 110, about 79.1%, which rounds to
                                     // 79% and fails.
                                     p.recoilPass = 159;
                                 },
                                 "80%", "cpr_result_detail_recoil", true},
                      FigureCase{"recoil79", [](ResultSceneParams& p) { p.recoilPass = 87; }, "79%",
                                 "cpr_result_detail_recoil", false},
                      FigureCase{"depth80", [](ResultSceneParams& p) { p.passPeak = 88; }, "80%",
                                 "cpr_result_detail_depth", true},
                      FigureCase{"depth79", [](ResultSceneParams& p) { p.passPeak = 87; }, "79%",
                                 "cpr_result_detail_depth", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The badges' labels are set in 12 up to the narrow-screen width, that width included, and in
// 16 beyond it.
TEST(ResultScene, LabelSizeChangesJustPastTheNarrowScreenWidth) {
    struct Case {
        int screenWidth;  // pixels, on a screen 800 high: the content width is half of it
        double labelSize;
    };
    // The content width is half the pixels: 1200 gives 600 and still the small label, 1202 gives
    // 601 and the large one. 1066 and 1422 lie well to either side of the limit.
    for (const Case& c : {Case{1066, 12}, Case{1200, 12}, Case{1202, 16}, Case{1422, 16}}) {
        plat::DeviceInfo device = testing_support::device("device", "android");
        device.screenWidth = c.screenWidth;
        device.screenHeight = 800;
        MeterApp m(device);
        // The cases rest on this halving; if the scaling differed, the widths above would no
        // longer sit on the two sides of the limit.
        ASSERT_DOUBLE_EQ(m.platform().content().width, c.screenWidth / 2.0);
        m.openResult(passing());
        auto& loc = m.app->require<cpr::Localization>();
        for (const char* key : {"cpr_result_detail_rate", "cpr_result_detail_fraction",
                                "cpr_result_detail_recoil", "cpr_result_detail_depth"}) {
            auto* badge = dynamic_cast<plat::Group*>(m.named(key));
            ASSERT_TRUE(badge) << key;
            const auto shown = plat::findShowing(
                *badge, loc.text(key), m.platform().content().width, m.platform().content().height);
            ASSERT_FALSE(shown.empty()) << key;
            for (plat::DisplayObject* object : shown) {
                // The search may return objects other than text, which have no font size to
                // compare.
                if (auto* text = dynamic_cast<plat::Text*>(object)) {
                    EXPECT_EQ(text->options().fontSize, c.labelSize) << c.screenWidth << " " << key;
                }
            }
        }
    }
}

TEST(ResultScene, RecoilIconFollowsItsVerdict) {
    for (bool pass : {true, false}) {
        MeterApp m;
        ResultSceneParams params = passing();
        // 10 of 110 is about 9%, far below the limit, while rate, pause and depth still pass.
        if (!pass) params.recoilPass = 10;
        m.openResult(params);
        EXPECT_EQ(m.shows("Images/Cpr/result_pass.png"), pass);
        EXPECT_EQ(m.shows("Images/Cpr/result_fail.png"), !pass);
        // The dot behind the icon carries the verdict's colour.
        auto* recoil = dynamic_cast<plat::Group*>(m.named("cpr_result_detail_recoil"));
        ASSERT_TRUE(recoil);
        const plat::Circle* dot = nullptr;
        // Goes through the badge's direct children and keeps the last circle found, so a second
        // circle added to the badge later would be the one checked if it came after the dot.
        for (const auto& child : recoil->children()) {
            if (auto* c = dynamic_cast<const plat::Circle*>(child.get())) dot = c;
        }
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->fillColor, pass ? cpr::RESULT_PASS_COLOR : cpr::RESULT_FAIL_COLOR);
        EXPECT_DOUBLE_EQ(dot->radius(), cpr::RESULT_BADGE_DOT_RADIUS);
    }
}

TEST(ResultScene, RunWithoutCompressionsShowsDashesAndFails) {
    MeterApp m;
    ResultSceneParams params;
    // Everything else keeps its default. A span that isn't a whole number also shows that the
    // seconds keep their decimal.
    params.second = 61.5;
    m.openResult(params);
    // With no compressions there is nothing to take a share of, so these two figures are empty
    // instead of 0%, and their badges show kNoFigure. The rate still has a value, since 0 over
    // 61.5 s is 0.
    EXPECT_FALSE(m.result().figures().recoil.has_value());
    EXPECT_FALSE(m.result().figures().depth.has_value());
    for (const char* badge : {"cpr_result_detail_recoil", "cpr_result_detail_depth"}) {
        auto* group = dynamic_cast<plat::Group*>(m.named(badge));
        ASSERT_TRUE(group);
        EXPECT_FALSE(plat::findShowing(*group, cpr::kNoFigure, m.platform().content().width,
                                       m.platform().content().height)
                         .empty())
            << badge;
    }
    EXPECT_TRUE(m.shows("0 /min"));
    EXPECT_TRUE(m.shows("Images/Cpr/total_result_fail.png"));
    EXPECT_TRUE(m.shows("Mean: 0.0 cm"));
    EXPECT_TRUE(m.shows("61.5" + m.app->require<cpr::Localization>().text("cpr_second")));
}

TEST(ResultScene, ShowsTheSpanAndTheMeanDepth) {
    MeterApp m;
    m.openResult(passing());
    const std::string second = m.app->require<cpr::Localization>().text("cpr_second");
    // A whole number of seconds is written without a decimal point, unlike the 61.5 above.
    EXPECT_TRUE(m.shows("60" + second));
    EXPECT_TRUE(m.shows("Mean: 5.4 cm"));
    // The page opens on the detail panel: its toggle is lit, the chart's is not, and the chart's
    // grid isn't showing.
    EXPECT_TRUE(m.shows("Images/Cpr/detail_on.png"));
    EXPECT_TRUE(m.shows("Images/Cpr/chart_off.png"));
    EXPECT_FALSE(m.shows("Images/Cpr/result_grid_map_bg.png"));
}

TEST(ResultScene, ParamsSurviveTheTripThroughSceneParameters) {
    ResultSceneParams p = passing();
    // passing() leaves these three alone, so they get values here. The two counts differ so that
    // swapping them on the way would be noticed.
    p.averagePulseRate = 0.5;
    p.tooDeepCount = 3;
    p.tooNCount = 4;
    ResultSceneParams back = cpr::resultParamsFromValue(cpr::resultParamsToValue(p));
    EXPECT_EQ(back.highPassData, p.highPassData);
    // Compared exactly: the trip must not round, as the page does its own rounding when it shows
    // the figures.
    EXPECT_EQ(back.second, p.second);
    EXPECT_EQ(back.averagePulseRate, p.averagePulseRate);
    EXPECT_EQ(back.tooDeepCount, 3);
    EXPECT_EQ(back.tooNCount, 4);
    EXPECT_EQ(back.averageDepth, p.averageDepth);
}

TEST(ResultScene, ChartToggleSlidesToTheWholeTrace) {
    MeterApp m;
    m.openResult(passing());
    m.tap(*m.showing("Images/Cpr/chart_off.png").front());
    // The toggles change as soon as the tap lands, while the panels are still moving; switching()
    // stays true until the slide is over.
    EXPECT_TRUE(m.result().switching());
    EXPECT_TRUE(m.shows("Images/Cpr/chart_on.png"));
    EXPECT_TRUE(m.shows("Images/Cpr/detail_off.png"));
    // Touches during the slide change nothing.
    m.tap(*m.showing("Images/Cpr/detail_off.png").front());
    EXPECT_EQ(m.result().activePanel(), CPRResultScene::Panel::Chart);
    m.advance(450);
    EXPECT_FALSE(m.result().switching());
    EXPECT_TRUE(m.shows("Images/Cpr/result_grid_map_bg.png"));
    EXPECT_FALSE(m.shows("Images/Cpr/score_circle.png"));
    EXPECT_TRUE(m.shows(m.app->require<cpr::Localization>().text("cpr_time")));

    auto* trace = dynamic_cast<plat::Line*>(m.named("trace"));
    ASSERT_TRUE(trace);
    // The line has one point more than there are samples, because it begins with a point of its
    // own. Sample i is therefore point i + 1, and five samples make six points.
    ASSERT_EQ(trace->points().size(), passing().highPassData.size() + 1);
    // Samples lie one unit apart, so the fifth ends at x = 5.
    EXPECT_DOUBLE_EQ(trace->points().back().x, 5);
    // From the centre line: a push (a negative value, as the live trace records it) upward,
    // a return downward.
    EXPECT_DOUBLE_EQ(trace->points()[4].y, -10);
    // Point 3 is sample 2, whose value is 20. y grows downward, so a positive value lies below the
    // centre line, and values are drawn without scaling.
    EXPECT_DOUBLE_EQ(trace->points()[3].y, 20);

    // The active toggle does nothing.
    m.tap(*m.showing("Images/Cpr/chart_on.png").front());
    EXPECT_FALSE(m.result().switching());
    m.tap(*m.showing("Images/Cpr/detail_off.png").front());
    m.advance(450);
    EXPECT_EQ(m.result().activePanel(), CPRResultScene::Panel::Detail);
    EXPECT_TRUE(m.shows("Images/Cpr/score_circle.png"));
}

// A second switch while the first one slides (either toggle, early or late in the slide) is
// ignored: the first one ends on its own panel, and only then does the next switch act.
TEST(ResultScene, ASwitchDuringTheSlideChangesNothing) {
    // Milliseconds into the slide: just begun, midway and late.
    for (double into : {10.0, 200.0, 340.0}) {
        MeterApp m;
        m.openResult(passing());
        m.tap(*m.showing("Images/Cpr/chart_off.png").front());
        m.advance(into);
        // One toggle leads back to the panel being left, the other belongs to the panel sliding
        // in.
        for (const char* toggle : {"Images/Cpr/detail_off.png", "Images/Cpr/chart_on.png"}) {
            auto shown = m.showing(toggle);
            ASSERT_FALSE(shown.empty()) << toggle;
            // The tap is still taken by the toggle, though it changes nothing.
            EXPECT_TRUE(m.tap(*shown.front())) << toggle;
        }
        EXPECT_EQ(m.result().activePanel(), CPRResultScene::Panel::Chart) << into;
        EXPECT_TRUE(m.shows("Images/Cpr/chart_on.png")) << into;
        EXPECT_FALSE(m.shows("Images/Cpr/detail_on.png")) << into;
        // Runs well past the end of the first slide. Had one of the taps been kept for later, the
        // page would now be sliding back or showing the detail panel.
        m.advance(450);
        EXPECT_TRUE(m.shows("Images/Cpr/result_grid_map_bg.png")) << into;
        EXPECT_FALSE(m.shows("Images/Cpr/score_circle.png")) << into;
        EXPECT_FALSE(m.result().switching()) << into;
        // Shows that the block lifts once the slide has ended.
        m.tap(*m.showing("Images/Cpr/detail_off.png").front());
        m.advance(450);
        EXPECT_TRUE(m.shows("Images/Cpr/score_circle.png")) << into;
        EXPECT_FALSE(m.shows("Images/Cpr/result_grid_map_bg.png")) << into;
    }
}

TEST(ResultScene, LongRunScrollsSideways) {
    MeterApp m;
    ResultSceneParams params = passing();
    // Long enough to be wider than the chart's view; with the handful of samples in passing()
    // there would be nothing to scroll.
    params.highPassData.assign(3000, 4.0);
    m.openResult(params);
    m.tap(*m.showing("Images/Cpr/chart_off.png").front());
    m.advance(450);
    auto* scroller = dynamic_cast<plat::ScrollView*>(m.named("chart"));
    ASSERT_TRUE(scroller);
    EXPECT_GT(scroller->scrollSize().width, scroller->width());
    EXPECT_TRUE(scroller->options().verticalScrollDisabled);
}

TEST(ResultScene, RestartOpensTheMeterAfresh) {
    MeterApp m;
    m.openMeter();
    m.tap(*m.named("start"));
    // End works only from 60 s of measured time on, and that starts a little after the tap on
    // Start, hence the spare seconds.
    m.advance(65000);
    m.tap(*m.named("end"));
    m.advance(600);
    ASSERT_EQ(m.scenes().currentSceneId(), CPRResultScene::kIdentifier);
    m.tap(*m.named("restart"));
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), cpr::CPRStartScene::kIdentifier);
    EXPECT_TRUE(m.shows("Images/Cpr/start_nurse.png"));
    // The meter must hold nothing of the run just finished: no count of announcements, no clock
    // reading and no samples.
    EXPECT_FALSE(m.meter().started());
    EXPECT_EQ(m.meter().announced(), 0);
    EXPECT_EQ(m.meter().shownTenths(), 0);
    EXPECT_TRUE(m.meter().highPassData().empty());
    auto path = m.app->require<cpr::SceneHandler>().getScenePath();
    // Also guards the index below, which would wrap round on a path shorter than two.
    ASSERT_GE(path.size(), 3u);
    // Restart goes forward to a new meter page and leaves the result in the path behind it,
    // instead of stepping back to the earlier meter.
    EXPECT_EQ(path[path.size() - 2], CPRResultScene::kIdentifier);
}

TEST(ResultScene, HomeAsksAndYesGoesToTheMenu) {
    MeterApp m;
    m.openResult(passing());
    m.tap(*m.named("home"));
    auto& alerts = m.platform().get<plat::Alerts>();
    ASSERT_EQ(alerts.open().size(), 1u);
    EXPECT_EQ(alerts.open()[0].title, "Warning");
    // Buttons are counted from 1, in the order the alert lists them, so this is "Yes".
    alerts.answerOldest(1);
    m.advance(600);
    EXPECT_EQ(m.scenes().currentSceneId(), kMainScene);
}

// The switch and home take touches beyond their pictures, as far as a fingertip needs (48
// units): a touch just under the chart toggle's picture switches, one just left of home's
// asks to leave, and one between them takes neither.
TEST(ResultScene, TogglesAndHomeTakeTouchesBeyondTheirPictures) {
    MeterApp m;
    m.openResult(passing());
    // Measured before the tap, because this picture is replaced as soon as the chart becomes
    // active.
    const plat::Rect chart = m.showing("Images/Cpr/chart_off.png").front()->contentBounds();
    const plat::Rect home = m.named("home")->contentBounds();
    const double centreX = (chart.xMin + chart.xMax) / 2, centreY = (chart.yMin + chart.yMax) / 2;
    ASSERT_LT(chart.height(), 44.0);  // the touch area is larger than what is drawn
    // A 48-unit touch area reaches 24 from its centre. 22 is inside that, yet outside a picture
    // less than 44 high, whose half is under 22.
    EXPECT_TRUE(m.tapAt(centreX, centreY + 22));
    EXPECT_EQ(m.result().activePanel(), CPRResultScene::Panel::Chart);
    // Lets the slide finish, so that the touches below meet a page at rest.
    m.advance(450);

    auto& alerts = m.platform().get<plat::Alerts>();
    // With the touch 1.5 units out that is taken below, this pins the edge of home's touch area to
    // between 1.5 and 4.5 units left of its picture.
    EXPECT_FALSE(m.tapAt(home.xMin - 4.5, (home.yMin + home.yMax) / 2)) << "between the two";
    EXPECT_TRUE(alerts.open().empty());
    EXPECT_TRUE(m.tapAt(home.xMin - 1.5, (home.yMin + home.yMax) / 2));
    EXPECT_EQ(alerts.open().size(), 1u);
}

// The meter's leave alert speaks the trainee's language; in English it keeps its words.
TEST(ResultScene, TheLeaveAlertIsInTheLanguage) {
    // The two Chinese cases share title and buttons, so it is the message that tells traditional
    // from simplified script.
    struct Case {
        const char* language;
        const char* title;
        const char* message;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"en-GB", "Warning", "Are you sure go to home page?", {"Yes", "No"}},
        {"zh-HK", "警告", "確定要返回主頁嗎？", {"是", "否"}},
        {"zh-Hans-CN", "警告", "确定要返回主页吗？", {"是", "否"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        plat::DeviceInfo device = testing_support::device("simulator");
        // The language has to be in the device info before MeterApp is built from it.
        plat::setLanguageTag(device, c.language);
        MeterApp m(device);
        m.openResult(passing());
        m.tap(*m.named("home"));
        auto& alerts = m.platform().get<plat::Alerts>();
        ASSERT_EQ(alerts.open().size(), 1u);
        EXPECT_EQ(alerts.open()[0].title, c.title);
        EXPECT_EQ(alerts.open()[0].message, c.message);
        // The order counts as well as the words, since an answer is given by button number.
        EXPECT_EQ(alerts.open()[0].buttons, c.buttons);
    }
}

// Texts are written out in full, not taken from the tables, so a wrong or missing entry in a table
// shows up here.
struct LanguageCase {
    const char* language;
    const char* rate;     // 110 compressions in 60 s
    const char* mean;     // under the depth figure
    const char* chart;    // under the chart
    const char* verdict;  // beside the overall verdict's picture
};

class ResultLanguages : public ::testing::TestWithParam<LanguageCase> {};

// Units, the mean and the verdict word come from the language tables; a run that fails on
// one figure says so in words too.
TEST_P(ResultLanguages, FiguresHaveTheirUnitsAndTheVerdictItsWord) {
    const LanguageCase& c = GetParam();
    for (bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        plat::DeviceInfo device = testing_support::device("simulator");
        plat::setLanguageTag(device, c.language);
        MeterApp m(device);
        ResultSceneParams params = passing();
        // 10 of 110 fails the depth share alone. Rate and mean depth come from other fields, so
        // their texts are expected unchanged in both runs.
        if (!pass) params.passPeak = 10;
        m.openResult(params);
        EXPECT_TRUE(m.shows(c.rate));
        EXPECT_TRUE(m.shows(c.mean));
        auto* word = dynamic_cast<const cpr::GlowText*>(m.named("verdictWord"));
        ASSERT_TRUE(word);
        auto& loc = m.app->require<cpr::Localization>();
        // The passing word is checked against the literal, the failing one just against the
        // table's own entry.
        EXPECT_EQ(word->sharp()->shows(), pass ? c.verdict : loc.text("cpr_result_fail"));
        // Beside the picture, not on it.
        const plat::Rect picture = m.named("verdict")->contentBounds();
        const plat::Rect text = word->contentBounds();
        EXPECT_GE(text.xMin, picture.xMax);

        m.tap(*m.showing("Images/Cpr/chart_off.png").front());
        // Tied to the slide's constant, with 100 ms to spare, so a change to the slide's length
        // doesn't break the test.
        m.advance(cpr::RESULT_PANEL_SLIDE_TIME + 100);
        ASSERT_EQ(m.result().activePanel(), CPRResultScene::Panel::Chart);
        EXPECT_TRUE(m.shows(c.chart));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ResultLanguages,
    ::testing::Values(LanguageCase{"en-GB", "110 /min", "Mean: 5.4 cm",
                                   "Mean depth 5.4 cm (target 5–6 cm)", "Pass"},
                      LanguageCase{"zh-HK", "110 次/分", "平均 5.4 厘米",
                                   "平均深度 5.4 厘米（目標 5–6 厘米）", "合格"},
                      LanguageCase{"zh-Hans-CN", "110 次/分", "平均 5.4 厘米",
                                   "平均深度 5.4 厘米（目标 5–6 厘米）", "合格"}),
    [](const auto& info) {
        // Test names can't contain hyphens, so "zh-Hans-CN" becomes "zh_Hans_CN".
        std::string name = info.param.language;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The trace is drawn inside the chart's frame, however far a value reaches and however long
// the run: the frame lies inside the picture's edges, so the picture's box is not enough.
TEST(ResultScene, TheTraceStaysInsideTheChartsFrame) {
    MeterApp m;
    ResultSceneParams params = passing();
    // Sets the length; the loop then swings every sample from -1000 to 1000 and back, far beyond
    // the chart's height both ways.
    params.highPassData.assign(3000, 0.0);
    for (std::size_t i = 0; i < params.highPassData.size(); ++i)
        params.highPassData[i] = i % 2 ? 1000.0 : -1000.0;
    m.openResult(params);
    m.tap(*m.showing("Images/Cpr/chart_off.png").front());
    m.advance(cpr::RESULT_PANEL_SLIDE_TIME + 100);
    const plat::DisplayObject* picture = m.showing("Images/Cpr/result_grid_map_bg.png").front();
    const plat::Rect box = picture->contentBounds();
    // The insets are shares of the picture's size, taken off at both sides: an inset of 0.1 on a
    // box 300 wide would move each edge in by 30.
    const plat::Rect frame{box.xMin + cpr::RESULT_CHART_INSET_X * (box.xMax - box.xMin),
                           box.yMin + cpr::RESULT_CHART_INSET_Y * (box.yMax - box.yMin),
                           box.xMax - cpr::RESULT_CHART_INSET_X * (box.xMax - box.xMin),
                           box.yMax - cpr::RESULT_CHART_INSET_Y * (box.yMax - box.yMin)};
    auto* scroller = dynamic_cast<plat::ScrollView*>(m.named("chart"));
    ASSERT_TRUE(scroller);
    const plat::Rect view = scroller->contentBounds();
    // The small tolerance absorbs rounding in the coordinate sums.
    EXPECT_GE(view.xMin, frame.xMin - 1e-9);
    EXPECT_LE(view.xMax, frame.xMax + 1e-9);
    auto* trace = dynamic_cast<plat::Line*>(m.named("trace"));
    ASSERT_TRUE(trace);
    // The right edge is left out of these checks: a trace this long runs on past the view until it
    // is scrolled.
    const plat::Rect drawn = trace->contentBounds();
    EXPECT_GE(drawn.yMin, frame.yMin);
    EXPECT_LE(drawn.yMax, frame.yMax);
    EXPECT_GE(drawn.xMin, frame.xMin - 1e-9);
    // Scrolled to its end, the trace's end is inside the frame too.
    scroller->scrollToPosition(-1e9, 0);
    // The scroll asks for far more than there is, so this holds only if the scroller stops at the
    // end of its contents.
    EXPECT_LE(trace->contentBounds().xMax, frame.xMax + 1e-9);
    // The end must also lie close to the frame's right edge, within 5 units. Without this, a trace
    // scrolled much too far left would pass the check above.
    EXPECT_GT(trace->contentBounds().xMax, frame.xMax - 5);
}
