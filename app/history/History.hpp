// The trainee's own history: a record of every finished meter run and every marked quiz, kept
// by the save store (the same encipherment and atomic writes as every save) in one file,
// newest last, at most kHistoryLimit records (the oldest dropped first).
//
// A record is read on its own: one that cannot be read (damaged, written by a later version)
// is counted and kept in the file untouched, and never hides the others. A history file that
// yields no record at all is moved aside before a new one is started, so that nothing is
// overwritten that a later version or a researcher could still read.
//
// A meter record names its figures as kResultFields does (their `name`), so the screen, the
// export and cpr-meter read one spelling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/App.hpp"
#include "app/core/Result.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/measure/ResultRecord.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

constexpr std::size_t kHistoryLimit = 1000;  // records
constexpr const char* kHistoryFile = "history.dat";
constexpr const char* kHistoryAsideFile = "history-unreadable.dat";
constexpr int kHistoryFormat = 1;

plat::Value toValue(const HistoryRecord& record);
// Nothing for a value that is not a whole record of a known activity.
std::optional<HistoryRecord> historyRecordFrom(const plat::Value& value);

// The time `seconds` after the epoch on a clock `offsetSeconds` ahead of UTC.
std::string isoLocalTime(std::int64_t seconds, int offsetSeconds);
// The device's own offset from UTC at that time (its time zone and summer time).
int localUtcOffset(std::int64_t seconds);

// The records of a history file's table; those that cannot be read only counted.
struct HistoryList {
    std::vector<HistoryRecord> records;  // oldest first
    std::size_t unreadable = 0;
};
HistoryList historyListFrom(const plat::Value& file);

constexpr const char* kHistoryExportFile = "cpr-history.csv";

class History {
  public:
    static constexpr const char* kModuleName = "System/History";

    explicit History(App& app);

    // A record stamped with the device's local time now.
    HistoryRecord meterRecord(const ResultSceneParams& run) const;
    HistoryRecord quizRecord(QuizFigures quiz) const;

    Result<void> append(const HistoryRecord& record);
    // What the result screens call: the record stamped now and appended; a failure is
    // written to the debug log, and the screen shows its result all the same.
    Result<void> recordMeterRun(const ResultSceneParams& run);
    Result<void> recordQuiz(QuizFigures quiz);
    // The same for a record made already (the result screen hands the record it keeps on).
    Result<void> appendLogged(const HistoryRecord& record);
    HistoryList load() const;
    // Removes every record; the file goes with them, and an unreadable one kept aside.
    Result<void> clear();

  private:
    std::string now() const;

    App& app_;
};

}  // namespace cpr
