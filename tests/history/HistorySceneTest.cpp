// The history screen end to end, headless, started as on a device: records made by a meter
// run on the simulator's replay, a failing result and a marked quiz are listed newest first
// with the figures their screens showed, drawn in the trend, exported as CSV and cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedRun.hpp"
#include "app/history/History.hpp"
#include "app/history/HistoryScene.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRResultScene.hpp"
#include "app/meter/CPRStartScene.hpp"
#include "app/meter/MeterScreen.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Text.hpp"

using cpr::HistoryScene;

namespace {

constexpr const char* kHistoryIcon = "Images/Common/history.png";

// Too slow and too shallow: 90 compressions in a minute, 30 of them deep enough.
cpr::ResultSceneParams failingRun() {
    // The counts agree with each other: 30 deep enough and 60 too shallow make the 90
    // compressions. The list and CSV checks below rest on these values, so a change here must be
    // carried over to them.
    cpr::ResultSceneParams p;
    p.second = 60.0;
    p.averagePulseRate = 0.7;
    p.totalCompressCount = 90;
    p.totalPauseTime = 1.0;
    p.passPeak = 30;
    p.recoilPass = 88;
    p.tooNCount = 60;
    p.averageDepth = 4.6;
    return p;
}

// Searches depth first, the root included, and returns the first match or null. The pointer is not
// owned and lasts only as long as the tree, so look it up again after the view is rebuilt.
plat::DisplayObject* named(plat::DisplayObject& root, const std::string& name) {
    if (root.name == name) return &root;
    if (auto* group = dynamic_cast<plat::Group*>(&root)) {
        for (const plat::DisplayPtr& child : group->children()) {
            if (auto* found = named(*child, name)) return found;
        }
    }
    return nullptr;
}

// Goes on below a match, unlike named, so nested and repeated objects are all counted.
std::size_t countOf(plat::DisplayObject& root, const std::string& name) {
    std::size_t n = root.name == name ? 1 : 0;
    if (auto* group = dynamic_cast<plat::Group*>(&root)) {
        for (const plat::DisplayPtr& child : group->children())
            n += countOf(*child, name);
    }
    return n;
}

struct HistoryRun : testing_support::ScriptedRun {
    std::string text(const char* key) { return app.require<cpr::Localization>().text(key); }
    const std::string& current() { return p->get<plat::SceneManager>().currentSceneId(); }
    // Dereferences the scene's view, so the history screen must have been entered first.
    plat::Group& view() { return *app.require<HistoryScene>().scene()->view(); }
    // Looks for the part inside its row, because the rows use the same part names. A missing row
    // or part comes back as a marker text, so the failed comparison tells which one was absent.
    std::string shown(const std::string& row, const char* part) {
        auto* r = named(view(), row);
        if (!r) return "<no " + row + ">";
        auto* t = dynamic_cast<plat::Text*>(named(*r, part));
        return t ? t->text() : "<no " + std::string(part) + ">";
    }
    // Goes from the main menu into the history screen; home is the way back.
    void menu() {
        run("tap \"" + std::string(kHistoryIcon) + "\"");
        run("wait 600");
        ASSERT_EQ(current(), HistoryScene::kIdentifier);
    }
    void home() {
        run("tap \"Images/Common/home.png\"");
        run("wait 600");
        ASSERT_EQ(current(), "Scene.MainScene");
    }
    // A passing run of the simulator's replay; its result screen's figures.
    cpr::ResultFigures meterRun() {
        run("tap \"Images/Common/cpr_measurement.png\"");
        run("wait 600");
        run("tap \"" + text("cpr_start_btn") + "\"");
        run("wait 65000");
        run("tap \"" + text("cpr_play_end") + "\"");
        run("wait 600");
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(current(), cpr::CPRResultScene::kIdentifier);
        return app.require<cpr::CPRResultScene>().figures();
    }
};

TEST_F(HistoryRun, ListsTheRecordsNewestFirstDrawsTheTrendExportsAndClears) {
    cpr::startUp(app);
    run("wait 2500");
    menu();
    run("expect \"" + text("history_empty") + "\"");
    EXPECT_EQ(named(view(), "trend_rate"), nullptr);
    home();

    const cpr::ResultFigures passing = meterRun();
    // The rate is needed again for row3, so the test stops here without it.
    ASSERT_TRUE(passing.rate.has_value());
    run("expect \"Images/Cpr/total_result_pass.png\"");
    p->get<plat::SceneManager>().gotoScene("Scene.MainScene");
    run("wait 600");
    // Shows the result screen with prepared figures instead of a second run. Entering it is enough
    // to store a record: only the quiz is recorded by an explicit call, yet three records are
    // found below.
    p->get<plat::SceneManager>().gotoScene(
        cpr::CPRResultScene::kIdentifier,
        plat::Table::object({{"params", cpr::resultParamsToValue(failingRun())}}));
    run("wait 600");
    run("expect \"Images/Cpr/total_result_fail.png\"");
    ASSERT_TRUE(app.require<cpr::History>().recordQuiz({20, 26, 13, true, {3, 7, 12, 15, 20, 21}}));
    p->get<plat::SceneManager>().gotoScene("Scene.MainScene");
    run("wait 600");
    menu();

    ASSERT_EQ(app.require<HistoryScene>().shown().records.size(), 3u);
    EXPECT_EQ(shown("row1", "figures"), text("history_score") + " 20/26");
    EXPECT_EQ(shown("row1", "verdict"), text("history_pass"));
    // 90 compressions in 60 seconds give 90 per minute; the rate comes from the count, not from
    // averagePulseRate.
    EXPECT_EQ(shown("row2", "figures"),
              "90 " + text("history_per_minute") + "   4.6 " + text("history_cm"));
    EXPECT_EQ(shown("row2", "verdict"), text("history_fail"));
    // The records are held oldest first while the rows run newest first, so index 0 is the meter
    // run shown in row3.
    const auto& sim = app.require<HistoryScene>().shown().records[0];
    EXPECT_EQ(shown("row3", "figures"),
              cpr::figureText(passing.rate) + " " + text("history_per_minute") + "   " +
                  cpr::figureText(sim.run.averageDepth, false) + " " + text("history_cm"));
    EXPECT_EQ(shown("row3", "verdict"), text("history_pass"));
    EXPECT_EQ(named(view(), "row4"), nullptr);

    // Two runs make a line in the rate and depth trends over their bands; one quiz a dot.
    for (const char* chart : {"trend_rate", "trend_depth"}) {
        auto* trend = named(view(), chart);
        ASSERT_NE(trend, nullptr) << chart;
        EXPECT_NE(named(*trend, "line"), nullptr) << chart;
        EXPECT_EQ(countOf(*trend, "band"), 1u) << chart;
    }
    // A single point has nothing to be joined to.
    EXPECT_EQ(named(*named(view(), "trend_quiz"), "line"), nullptr);

    // The export's rows carry the figures the list shows.
    run("tap \"" + text("history_export") + "\"");
    const auto csv = p->files().read(cpr::kHistoryExportFile, plat::Directory::Document);
    ASSERT_TRUE(csv.has_value());
    // The later numbers follow from failingRun: 1.0 of 60 seconds is 1.7 percent, written as 2; 88
    // of 90 gives 98 and 30 of 90 gives 33.
    EXPECT_NE(
        csv->find(",meter,60.0,0.7,90,1.0,30,88,0,60,4.6,90,2,98,33,fail,pass,pass,fail,fail,"),
        std::string::npos)
        << *csv;
    // The run columns stay empty in a quiz row, so that the quiz values keep their own columns.
    EXPECT_NE(csv->find(",quiz,,,,,,,,,,,,,,,,,,,20,26,13,yes,3 7 12 15 20 21"), std::string::npos);
    const std::string where =
        p->files().pathFor(cpr::kHistoryExportFile, plat::Directory::Document).string();
    EXPECT_EQ(app.require<HistoryScene>().exportMessage(), text("history_saved_to") + "\n" + where);

    // Clearing asks first; cancelling keeps every record.
    run("tap \"" + text("history_clear") + "\"");
    // The second button cancels and the first confirms. Both outcomes are checked through a new
    // load(), so they concern the stored records and not just the list on screen.
    run("alert 2");
    run("wait 100");
    EXPECT_EQ(app.require<cpr::History>().load().records.size(), 3u);
    run("tap \"" + text("history_clear") + "\"");
    run("alert 1");
    run("wait 100");
    EXPECT_TRUE(app.require<cpr::History>().load().records.empty());
    // The open screen has to show the empty text by itself, without being entered again.
    run("expect \"" + text("history_empty") + "\"");
    home();
}

}  // namespace
