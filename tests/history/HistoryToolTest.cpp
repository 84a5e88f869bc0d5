// `cpr-meter history` on a history file that the trainer's store wrote on a device:
// enciphered, with damaged records among good ones. The tool prints the trainer's own CSV
// and the records as JSON, with the store's key from --key or a settings file, and refuses
// plainly without the key or with a wrong one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "MeasureSupport.hpp"
#include "app/history/History.hpp"
#include "app/store/SaveData.hpp"

using nlohmann::json;

namespace {

struct Outcome {
    int status;
    std::string out;
};

// Runs the tool through the shell and collects what it prints. Because 2>&1 joins its error output
// to the rest, out holds notices and data in one text, and the arguments are subject to the
// shell's own parsing.
Outcome meter(const std::string& args) {
    FILE* pipe = ::popen((std::string(CPR_METER_BIN) + " " + args + " 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    // Reads until the tool closes its end, and only then calls pclose, which waits for it to
    // finish and yields the status that WEXITSTATUS reduces to the exit code.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    return {WEXITSTATUS(::pclose(pipe)), out};
}

// Leaves a history file on disk for the tool to open: two runs and two quizzes recorded by
// History, then two damaged entries added through the store. What History itself loads from that
// file becomes the expected result in records.
struct StoredHistory : ::testing::Test {
    measure_test::AppFixture f;  // a device: the store enciphers under the shipped key
    std::string path;
    std::vector<cpr::HistoryRecord> records;

    void SetUp() override {
        auto& history = f.get<cpr::History>();
        cpr::ResultSceneParams pass;
        pass.second = 61.3;
        pass.averagePulseRate = 0.5;
        pass.totalCompressCount = 113;
        pass.totalPauseTime = 4.2;
        pass.passPeak = 101;
        pass.recoilPass = 99;
        pass.tooDeepCount = 2;
        pass.tooNCount = 10;
        pass.averageDepth = 5.37;
        // Differs from the passing run in count and depth only: 70 compressions in 61.3 s are
        // about 69 a minute.
        cpr::ResultSceneParams fail = pass;
        fail.totalCompressCount = 70;
        fail.averageDepth = 3.9;
        ASSERT_TRUE(history.recordMeterRun(pass));
        ASSERT_TRUE(history.recordMeterRun(fail));
        ASSERT_TRUE(history.recordQuiz({11, 26, 13, false, {1, 2, 5}}));
        ASSERT_TRUE(history.recordQuiz({26, 26, 13, true, {}}));
        // Damaged records among them.
        auto stored = f.get<cpr::SaveData>().load(cpr::kHistoryFile);
        ASSERT_TRUE(stored);
        (*stored)["records"].asTable()->push(plat::Table::object({{"activity", "meter"}}));
        // Lists count from 1, so this is the quiz with score 11. It is copied first because
        // setting the score on the stored table itself would spoil the good record.
        plat::Value halfScore = plat::deepCopy((*stored)["records"][3]);
        halfScore.asTable()->set("score", 11.5);
        (*stored)["records"].asTable()->push(halfScore);
        ASSERT_TRUE(f.get<cpr::SaveData>().save(cpr::kHistoryFile, *stored));
        path = f.p->files().pathFor(cpr::kHistoryFile, plat::Directory::Document).string();
        records = history.load().records;
        // The four good records only; the entry without figures and the one with half a point are
        // left out.
        ASSERT_EQ(records.size(), 4u);
        // Makes sure the file is really enciphered, since the key would otherwise not matter to
        // the tests below.
        ASSERT_NE(f.p->files().read(cpr::kHistoryFile, plat::Directory::Document)->front(), '{');
    }
};

TEST_F(StoredHistory, PrintsTheTrainersCsvWithTheStoresKey) {
    Outcome o = meter("history --key 9B1F6A2C5E07 " + path);
    ASSERT_EQ(o.status, 0) << o.out;
    // Unreadable records are reported ahead of the CSV but do not count as failure: the status
    // stays 0.
    EXPECT_EQ(o.out, "cpr-meter: " + path + ": 2 records cannot be read and are left out\n" +
                         cpr::historyCsv(records));
}

TEST_F(StoredHistory, PrintsJsonWithTheKeyOfASettingsFile) {
    const std::string settings =
        f.p->files().pathFor("settings.json", plat::Directory::Temporary).string();
    f.p->files().write("settings.json", plat::Directory::Temporary,
                       R"({"SAVE_DATA_DEFAULT_KEY": "9B1F6A2C5E07"})");
    Outcome o = meter("history --json --settings " + settings + " " + path + " 2>/dev/null");
    ASSERT_EQ(o.status, 0) << o.out;
    // The notice about unreadable records may stand before the JSON in the joined output, so
    // parsing starts at the first brace.
    const std::string text = o.out.substr(o.out.find('{'));
    json j = json::parse(text);
    ASSERT_EQ(j["records"].size(), 4u);
    EXPECT_EQ(j["records"][0]["compressions"], 113);
    EXPECT_DOUBLE_EQ(j["records"][0]["meanDepthCm"].get<double>(), 5.37);
    // Comes from count and span: 113 / 61.3 s * 60 = 110.6, shown as 111. The stored 0.5 s per
    // compression would have given 120.
    EXPECT_EQ(j["records"][0]["figures"]["rate"], 111);
    EXPECT_EQ(j["records"][1]["verdict"]["overall"], false);
    EXPECT_EQ(j["records"][2]["wrongQuestions"], json::array({1, 2, 5}));
    EXPECT_EQ(j["records"][2]["time"], records[2].time);
    // A quiz without mistakes still has its list, empty, not null or absent.
    EXPECT_EQ(j["records"][3]["wrongQuestions"], json::array());
}

TEST_F(StoredHistory, RefusesWithoutTheKeyOrWithAWrongOne) {
    struct Case {
        std::string args;
        std::string says;
    };
    // Each case breaks one thing: no key, a wrong key, a file that does not exist, no file named.
    // The status is 2 for all four, so the message has to tell them apart.
    for (const Case& c : {Case{"history " + path, "give the store's key"},
                          Case{"history --key other " + path, "does not open with this key"},
                          Case{"history --key 9B1F6A2C5E07 /no/such/file", "cannot be read"},
                          Case{"history", "history needs a FILE"}}) {
        Outcome o = meter(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << c.args << ": " << o.out;
    }
}

}  // namespace
