/*
 * Turns finished meter runs and marked quizzes into table values and back, and keeps them in one
 * save file. Going in, a record is stamped, converted by toValue and given to append, which loads
 * the stored table, adds the entry at the end, trims it and saves the whole again. Coming out,
 * load hands the table to historyListFrom, which checks entries one by one and counts those it
 * refuses. History holds no records between calls.
 */
#include "app/history/History.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/core/Debug.hpp"
#include "app/store/SaveData.hpp"
#include "platform/system/WallClock.hpp"

namespace cpr {

namespace {

using namespace record_keys;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kLargestOffset = 18 * 3600;  // s: UTC offsets stay within ±18 h

// Infinity equals its own floor, so the finite check is what keeps it out; 3.0 passes and 3.5 does
// not.
bool isWhole(const plat::Value& v) {
    return v.isNumber() && std::isfinite(v.asNumber()) && std::floor(v.asNumber()) == v.asNumber();
}

plat::Value meterValue(const HistoryRecord& r) {
    auto table = plat::Table::object({{kTime, r.time}, {kActivity, kMeter}});
    for (const ResultField& f : kResultFields)
        table->set(f.name, f.get(r.run));
    auto verdict = plat::Table::make();
    for (const VerdictField& v : kVerdictFields)
        verdict->set(v.name, r.verdict.*v.member);
    table->set(kVerdict, verdict);
    return table;
}

plat::Value quizValue(const HistoryRecord& r) {
    auto wrong = plat::Table::make();
    for (int n : r.quiz.wrongQuestions)
        wrong->push(n);
    return plat::Table::object({{kTime, r.time},
                                {kActivity, kQuiz},
                                {kScore, r.quiz.score},
                                {kQuestions, r.quiz.questions},
                                {kPassMark, r.quiz.passMark},
                                {kPassed, r.quiz.passed},
                                {kWrongQuestions, wrong}});
}

// Every field of both lists has to be present with the right type, so adding one to kResultFields
// or kVerdictFields makes records stored without it unreadable. On false, r may be half filled and
// the caller drops it.
bool readMeter(const plat::Value& v, HistoryRecord& r) {
    for (const ResultField& f : kResultFields) {
        plat::Value figure = v[f.name];
        if (!figure.isNumber() || !std::isfinite(figure.asNumber())) return false;
        if (f.whole && !isWhole(figure)) return false;
        f.set(r.run, figure.asNumber());
    }
    plat::Value verdict = v[kVerdict];
    for (const VerdictField& field : kVerdictFields) {
        plat::Value b = verdict[field.name];
        if (!b.isBool()) return false;
        r.verdict.*field.member = b.asBool();
    }
    return true;
}

bool readQuiz(const plat::Value& v, HistoryRecord& r) {
    for (auto [name, member] :
         {std::pair{"score", &QuizFigures::score}, std::pair{"questions", &QuizFigures::questions},
          std::pair{"passMark", &QuizFigures::passMark}}) {
        if (!isWhole(v[name])) return false;
        r.quiz.*member = static_cast<int>(v[name].asNumber());
    }
    if (!v[kPassed].isBool()) return false;
    r.quiz.passed = v[kPassed].asBool();
    const plat::Value wrong = v[kWrongQuestions];
    if (!wrong.isTable()) return false;
    for (std::size_t i = 1; i <= wrong.asTable()->length(); ++i) {
        if (!isWhole(wrong[i])) return false;
        r.quiz.wrongQuestions.push_back(static_cast<int>(wrong[i].asNumber()));
    }
    return true;
}

// A missing or malformed list becomes a new empty table, so callers can loop over it or push to it
// without a check.
plat::TablePtr recordsOf(const plat::Value& file) {
    plat::Value records = file["records"];
    return records.isTable() ? records.asTable() : plat::Table::make();
}

}  // namespace

plat::Value toValue(const HistoryRecord& record) {
    return record.activity == Activity::Meter ? meterValue(record) : quizValue(record);
}

std::optional<HistoryRecord> historyRecordFrom(const plat::Value& value) {
    if (!value.isTable() || !value[kTime].isString()) return std::nullopt;
    HistoryRecord r;
    r.time = value[kTime].asString();
    const std::string& activity = value[kActivity].asString();
    if (activity == kMeter) {
        r.activity = Activity::Meter;
        if (!readMeter(value, r)) return std::nullopt;
    } else if (activity == kQuiz) {
        r.activity = Activity::Quiz;
        if (!readQuiz(value, r)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return r;
}

HistoryList historyListFrom(const plat::Value& file) {
    HistoryList list;
    const plat::TablePtr records = recordsOf(file);
    list.records.reserve(records->length());
    for (std::size_t i = 1; i <= records->length(); ++i) {
        if (auto record = historyRecordFrom(records->at(i))) {
            list.records.push_back(std::move(*record));
        } else {
            ++list.unreadable;
        }
    }
    return list;
}

std::string isoLocalTime(std::int64_t seconds, int offsetSeconds) {
    offsetSeconds = std::clamp(offsetSeconds, -kLargestOffset, kLargestOffset);
    const std::int64_t local = seconds + offsetSeconds;
    // Days since the epoch to a civil date (proleptic Gregorian), without the C library's
    // time zone state.
    std::int64_t days = local / kSecondsPerDay;
    std::int64_t rest = local % kSecondsPerDay;
    // Division rounds towards zero, so times before the epoch need a step back: -1 s at offset 0
    // gives rest -1, which becomes 86399 on day -1, 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // Counts days from 0000-03-01 instead: in a year that starts in March the leap day comes last
    // and shifts no month. For seconds 0 at offset 28800, z is 719468, era 4, doe 135080, yoe 369,
    // doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719468;
    // A 400-year era has 146097 days; the subtraction makes the division round down for negative
    // z, so doe stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // March to July hold 153 days, as do August to December, so this yields the month counted from
    // March as 0.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // The sign is printed apart, so the parts come from the absolute value: -12600 s is 210 min,
    // written -03:30.
    const int offset = std::abs(offsetSeconds) / 60;
    char text[160];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld%c%02d:%02d",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60),
                  offsetSeconds < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

int localUtcOffset(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be broken down counts as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

History::History(App& app) : app_(app) {
    app.require<SaveData>();
}

std::string History::now() const {
    // One clock reading serves both the time and its offset, so the two belong together even
    // around a change of summer time.
    const std::int64_t seconds = app_.platform().get<plat::WallClock>().seconds();
    return isoLocalTime(seconds, localUtcOffset(seconds));
}

HistoryRecord History::meterRecord(const ResultSceneParams& run) const {
    HistoryRecord r;
    r.time = now();
    r.activity = Activity::Meter;
    r.run = run;
    r.run.highPassData.clear();
    // Judged from the caller's run, so clearing the copy above cannot change the verdict.
    r.verdict = judge(resultFigures(run));
    return r;
}

HistoryRecord History::quizRecord(QuizFigures quiz) const {
    HistoryRecord r;
    r.time = now();
    r.activity = Activity::Quiz;
    r.quiz = std::move(quiz);
    return r;
}

Result<void> History::append(const HistoryRecord& record) {
    auto& store = app_.require<SaveData>();
    SaveData::LoadResult loaded = store.load(kHistoryFile);
    plat::TablePtr records = plat::Table::make();
    if (loaded) {
        records = recordsOf(*loaded);
    } else if (loaded.fault() == Fault::Invalid) {
        // Kept whole beside the new history: a later version, or the right key, may read it.
        auto& files = app_.platform().files();
        // Read past the store, so the bytes are copied as they stand. The copy has to succeed
        // before save replaces the file; otherwise append gives up and leaves the file alone.
        if (auto content = files.read(kHistoryFile, plat::Directory::Document)) {
            if (!files.write(kHistoryAsideFile, plat::Directory::Document, *content).ok) {
                return Result<void>::failure(Fault::WriteFailed,
                                             "the unreadable history cannot be kept aside");
            }
            app_.debug().debugLog("WARNING: unreadable history kept as " +
                                  std::string(kHistoryAsideFile));
        }
    }
    // Older entries stay raw values, so those historyRecordFrom would refuse are saved again
    // unchanged.
    records->push(toValue(record));
    if (records->length() > kHistoryLimit) {
        // Refused entries count towards the limit too. With 1001 entries drop is 1, and the copy
        // runs from 2 to 1001.
        const std::size_t drop = records->length() - kHistoryLimit;
        auto kept = plat::Table::make();
        for (std::size_t i = drop + 1; i <= records->length(); ++i)
            kept->push(records->at(i));
        records = kept;
    }
    return store.save(kHistoryFile,
                      plat::Table::object({{"format", kHistoryFormat}, {"records", records}}));
}

Result<void> History::appendLogged(const HistoryRecord& record) {
    Result<void> appended = append(record);
    if (!appended) {
        app_.debug().debugLog("WARNING: the history cannot keep this record: " +
                              appended.error().message);
    }
    return appended;
}

Result<void> History::recordMeterRun(const ResultSceneParams& run) {
    return appendLogged(meterRecord(run));
}

Result<void> History::recordQuiz(QuizFigures quiz) {
    return appendLogged(quizRecord(std::move(quiz)));
}

HistoryList History::load() const {
    SaveData::LoadResult loaded = app_.require<SaveData>().load(kHistoryFile);
    // A file that fails to load gives an empty list with unreadable at 0; that count is for
    // entries of a file that loaded.
    if (!loaded) return {};
    return historyListFrom(*loaded);
}

Result<void> History::clear() {
    // The unreadable history kept aside holds records too: clearing takes it as well.
    for (const char* file : {kHistoryAsideFile, kHistoryFile}) {
        // An absent file is no failure, so clearing twice succeeds. The main file goes last: if
        // the copy cannot be removed, the history is still there.
        if (!app_.platform().files().exists(file, plat::Directory::Document)) continue;
        if (Result<void> removed = app_.require<SaveData>().remove(file); !removed) return removed;
    }
    return Result<void>::success();
}

}  // namespace cpr
