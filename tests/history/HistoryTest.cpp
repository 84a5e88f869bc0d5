/*
 * Drives History through an app fixture with a fixed clock: runs and quizzes are recorded, loaded
 * back and compared with the figures that went in. The file beneath is also read and written
 * directly, through SaveData or the platform's files, which lets tests plant full, damaged or
 * foreign content that History then has to load, append to or clear. One test lets a forked child
 * die during a save and checks the file from the parent. The closing tests pin the text of local
 * times and of the CSV export.
 */
#include "app/history/History.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MeasureSupport.hpp"
#include "app/store/SaveData.hpp"
#include "platform/system/WallClock.hpp"

using cpr::Activity;
using cpr::History;
using cpr::HistoryRecord;
using cpr::kHistoryFile;
using cpr::QuizFigures;
using cpr::ResultSceneParams;
using cpr::SaveData;
using measure_test::AppFixture;
using plat::Directory;
using plat::Table;
using plat::Value;

namespace {

constexpr std::int64_t kNewYear = 1798761600;  // 2027-01-01T00:00:00Z

// Figures of a 60-second run with 2 seconds of pause. averagePulseRate holds seconds per
// compression, so 110 compressions give 60 / 110 = 0.545, and the check for zero keeps an empty
// run from dividing by it. Compressions that are not correct count as tooNCount, and recoil is
// perfect, so rate and depth are what sets two runs apart.
ResultSceneParams run(int compressions, double depth, int correct) {
    ResultSceneParams p;
    p.second = 60.0;
    p.averagePulseRate = compressions ? 60.0 / compressions : 0;
    p.totalCompressCount = compressions;
    p.totalPauseTime = 2.0;
    p.passPeak = correct;
    p.recoilPass = compressions;
    p.tooNCount = compressions - correct;
    p.averageDepth = depth;
    return p;
}
const ResultSceneParams kPassing = run(110, 5.4, 100);  // 110 a minute, 91 % deep enough
const ResultSceneParams kFailing = run(90, 4.6, 30);    // too slow, too shallow

// The score alone decides passing: 13 of 26 passes, 12 does not. The wrong questions are taken as
// given and need not add up with the score, as in quiz(5, {}).
QuizFigures quiz(int score, std::vector<int> wrong) {
    return {score, 26, 13, score >= 13, std::move(wrong)};
}

struct HistoryFixture : ::testing::Test {
    AppFixture f;
    // Initialised from f, so f has to stay declared above it.
    History& history = f.get<History>();
    void SetUp() override { f.p->get<plat::WallClock>().fix(kNewYear); }
    // A missing file reads as empty text here, not as an error.
    std::string fileText() {
        return f.p->files().read(kHistoryFile, Directory::Document).value_or("");
    }
    // Writes a history of `count` passing runs as the store would.
    void seed(std::size_t count) {
        auto records = Table::make();
        for (std::size_t i = 0; i < count; ++i) {
            HistoryRecord r = history.meterRecord(kPassing);
            // The compression count doubles as a serial number from 0 up, so a test can tell which
            // records are left.
            r.run.totalCompressCount = static_cast<int>(i);
            records->push(toValue(r));
        }
        ASSERT_TRUE(f.get<SaveData>().save(kHistoryFile, Table::object({{"records", records}})));
    }
};

TEST_F(HistoryFixture, RunsAndQuizzesComeBackNewestLastWithTheirFigures) {
    EXPECT_TRUE(history.load().records.empty());
    ASSERT_TRUE(history.recordMeterRun(kPassing));
    ASSERT_TRUE(history.recordMeterRun(kFailing));
    ASSERT_TRUE(history.recordQuiz(quiz(20, {3, 7, 12, 15, 20, 21})));

    // Enciphered under the store's key, as every save on a device.
    EXPECT_NE(fileText().front(), '{');
    auto list = f.get<History>().load();
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.unreadable, 0u);
    const HistoryRecord& pass = list.records[0];
    EXPECT_EQ(pass.activity, Activity::Meter);
    EXPECT_EQ(pass.run.totalCompressCount, 110);
    EXPECT_DOUBLE_EQ(pass.run.averageDepth, 5.4);
    EXPECT_TRUE(pass.verdict.overall);
    // kFailing has full recoil, so its recoil verdict passes while rate (90 a minute) and depth
    // (4.6 cm) fail; the good part must not rescue the overall verdict.
    EXPECT_FALSE(list.records[1].verdict.overall);
    EXPECT_FALSE(list.records[1].verdict.rate);
    EXPECT_FALSE(list.records[1].verdict.depth);
    EXPECT_TRUE(list.records[1].verdict.recoil);
    const HistoryRecord& q = list.records[2];
    EXPECT_EQ(q.activity, Activity::Quiz);
    EXPECT_EQ(q.quiz.score, 20);
    EXPECT_TRUE(q.quiz.passed);
    EXPECT_EQ(q.quiz.wrongQuestions, (std::vector<int>{3, 7, 12, 15, 20, 21}));
    EXPECT_EQ(q.time.substr(0, 4), "2027");

    // The fields are stored under the names of the one table of result fields.
    auto stored = f.get<SaveData>().load(kHistoryFile);
    ASSERT_TRUE(stored);
    for (const cpr::ResultField& field : cpr::kResultFields) {
        // Lists in a Value count from 1, so this is the first record, the one at index 0 of the
        // loaded vector.
        EXPECT_TRUE((*stored)["records"][1][field.name].isNumber()) << field.name;
    }
}

TEST_F(HistoryFixture, KeepsTheNewestThousand) {
    // The history starts exactly full, numbered from 0, so each append has to push out one record:
    // the failing run drops 0, the quiz drops 1.
    seed(cpr::kHistoryLimit);
    ASSERT_TRUE(history.recordMeterRun(kFailing));
    auto first = history.load();
    ASSERT_EQ(first.records.size(), cpr::kHistoryLimit);
    EXPECT_EQ(first.records.front().run.totalCompressCount, 1);
    ASSERT_TRUE(history.recordQuiz(quiz(5, {})));
    auto list = history.load();
    ASSERT_EQ(list.records.size(), cpr::kHistoryLimit);
    EXPECT_EQ(list.records.front().run.totalCompressCount, 2);  // 0 and 1 dropped
    // Last but one is the failing run with its 90 compressions, which the quiz moved up by one
    // place.
    EXPECT_EQ(list.records[cpr::kHistoryLimit - 2].run.totalCompressCount, 90);
    EXPECT_EQ(list.records.back().activity, Activity::Quiz);
}

TEST_F(HistoryFixture, AnUnreadableRecordHidesNoOtherAndIsKept) {
    auto good = toValue(history.meterRecord(kPassing));
    auto noDepth = toValue(history.meterRecord(kFailing));
    // A missing figure makes the whole record unreadable; it is not filled in with zero.
    noDepth.asTable()->remove("meanDepthCm");
    auto halfCount = toValue(history.meterRecord(kFailing));
    // A count must be a whole number: 90.5 is refused, not rounded.
    halfCount.asTable()->set("compressions", 90.5);
    auto records = Table::array({good, noDepth, Value("garbage"),
                                 Table::object({{"time", "x"}, {"activity", "sleep"}}), halfCount,
                                 toValue(history.quizRecord(quiz(13, {1})))});
    ASSERT_TRUE(f.get<SaveData>().save(kHistoryFile, Table::object({{"records", records}})));

    auto list = history.load();
    // Unreadable are noDepth, the bare text, the unknown activity and halfCount; the first passing
    // run and the quiz remain.
    EXPECT_EQ(list.unreadable, 4u);
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.records[1].quiz.score, 13);
    // Appending keeps the unreadable ones as they were: a later version may read them.
    ASSERT_TRUE(history.recordMeterRun(kPassing));
    auto stored = f.get<SaveData>().load(kHistoryFile);
    ASSERT_TRUE(stored);
    // Six planted entries and the new run make seven, so appending works on the stored list and
    // not on the two records that load returned.
    EXPECT_EQ((*stored)["records"].asTable()->length(), 7u);
    EXPECT_EQ((*stored)["records"][3].asString(), "garbage");
}

TEST_F(HistoryFixture, AnUnreadableFileIsKeptAsideBeforeANewHistoryStarts) {
    // Written past the store, so the content is not in the form SaveData saves.
    f.p->files().write(kHistoryFile, Directory::Document, "not a history at all");
    EXPECT_TRUE(history.load().records.empty());
    // Recording has to succeed although the old file cannot be read: its bytes move to the aside
    // file unchanged, and the new history starts with this one record.
    ASSERT_TRUE(history.recordQuiz(quiz(26, {})));
    EXPECT_EQ(f.p->files().read(cpr::kHistoryAsideFile, Directory::Document),
              std::optional<std::string>("not a history at all"));
    EXPECT_EQ(history.load().records.size(), 1u);
    // Clearing takes the records kept aside too.
    ASSERT_TRUE(history.clear());
    EXPECT_FALSE(f.p->files().exists(cpr::kHistoryAsideFile, Directory::Document));
    EXPECT_FALSE(f.p->files().exists(kHistoryFile, Directory::Document));
}

TEST_F(HistoryFixture, ClearingRemovesEveryRecord) {
    EXPECT_TRUE(history.clear());  // nothing to clear is no failure
    ASSERT_TRUE(history.recordMeterRun(kPassing));
    ASSERT_TRUE(history.clear());
    EXPECT_TRUE(history.load().records.empty());
    EXPECT_FALSE(f.p->files().exists(kHistoryFile, Directory::Document));
}

TEST_F(HistoryFixture, KilledMidSaveLosesNoEarlierRecord) {
    seed(400);  // well beyond the 64 KiB the dying write may reach
    // The save must be larger than the limit set below, or the child would finish its write and
    // nothing would be interrupted.
    ASSERT_GT(fileText().size(), 64u * 1024);
    const std::string before = fileText();
    // The limits and the signal bind the child only, while both processes use the same file on
    // disk. The parent can therefore look at what the dying save left behind.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dies inside the write, as on a crash or power loss: the file-size limit kills it
        // with SIGXFSZ once 64 KiB have been written.
        rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        // A write beyond this size raises SIGXFSZ, whose default action ends the process. If the
        // save finishes after all, _exit leaves with status 0 without running the test framework's
        // own exit work in the child.
        rlimit size{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        (void)history.recordMeterRun(kFailing);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal exit would mean that the save was never cut short, and the comparison below would
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // Byte for byte the same, which a save that wrote over the old file in place could not
    // achieve.
    EXPECT_EQ(fileText(), before);
    auto list = history.load();
    ASSERT_EQ(list.records.size(), 400u);
    EXPECT_EQ(list.records.back().run.totalCompressCount, 399);
}

TEST(HistoryTime, LocalTimesWithTheirOffset) {
    struct Case {
        std::int64_t seconds;
        int offset;
        const char* text;
    };
    // The offset in seconds is added before the date is split up, and is printed behind it.
    // 1798833833 is 20:03:53 UTC on 1 January 2027: eight hours more give 04:03:53 on the 2nd,
    // twelve less give 08:03:53 on the 1st. The other cases cover a negative offset with a half
    // hour, the leap days of 2024 and 2000, and a second before 1970, which must round down to the
    // day before.
    for (const Case& c : {
             Case{0, 0, "1970-01-01T00:00:00+00:00"},
             Case{1798833833, 8 * 3600, "2027-01-02T04:03:53+08:00"},
             Case{1798833833, -12 * 3600, "2027-01-01T08:03:53-12:00"},
             Case{1709208000, -(5 * 3600 + 30 * 60), "2024-02-29T06:30:00-05:30"},
             Case{951868799, 0, "2000-02-29T23:59:59+00:00"},
             Case{-1, 0, "1969-12-31T23:59:59+00:00"},
         }) {
        EXPECT_EQ(cpr::isoLocalTime(c.seconds, c.offset), c.text) << c.seconds;
    }
}

TEST_F(HistoryFixture, CsvHasAHeaderWithUnitsAndTheFiguresAsShown) {
    f.p->get<plat::WallClock>().fix(1798833833);
    std::vector<HistoryRecord> records{history.meterRecord(kPassing),
                                       history.quizRecord(quiz(12, {2, 9}))};
    // Times are set by hand so that the expected lines do not depend on the time zone of the
    // machine.
    records[0].time = "2027-01-02T04:03:53+08:00";
    records[1].time = "2027-01-02T04:10:00+08:00";
    const std::string csv = cpr::historyCsv(records);
    std::vector<std::string> lines;
    // Only text closed by CRLF counts as a line, so a last line without its ending would make the
    // count 2.
    for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(csv.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "time (ISO 8601 local),activity,spanSeconds (s),secondsPerCompression (s),"
              "compressions (compressions),pauseSeconds (s),correctDepth (compressions),"
              "correctRecoil (compressions),tooDeep (compressions),tooShallow (compressions),"
              "meanDepthCm (cm),rate (per minute),pauseShare (%),recoilShare (%),"
              "correctDepthShare (%),rateVerdict,pauseVerdict,recoilVerdict,depthVerdict,"
              "verdict,score (correct answers),questions,passMark (correct answers),passed,"
              "wrongQuestions (numbers)");
    // 60 / 110 = 0.545 s shows as 0.5, a pause of 2 s in 60 as 3 %, and 100 correct of 110 as 91
    // %. The five quiz columns stay empty.
    EXPECT_EQ(lines[1],
              "2027-01-02T04:03:53+08:00,meter,60.0,0.5,110,2.0,100,110,0,10,5.4,110,3,100,91,"
              "pass,pass,pass,pass,pass,,,,,");
    // A quiz leaves the meter columns empty. Wrong questions are parted by spaces, so the list
    // stays within one CSV field.
    EXPECT_EQ(lines[2], "2027-01-02T04:10:00+08:00,quiz,,,,,,,,,,,,,,,,,,,12,26,13,no,2 9");
}

}  // namespace
