// A finished activity as the trainee's history keeps it: a meter run's result fields and
// verdicts, or a quiz's score, with the local time it ended; and the history as CSV (one row
// a record, oldest first, a header that names each column with its unit). The app's history
// and cpr-meter both write their CSV here, so a column is named once; the figures are written
// as the screens show them, so a row reads as the screen did.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/measure/CPRResult.hpp"

namespace cpr {

enum class Activity { Meter, Quiz };

struct QuizFigures {
    int score = 0;      // correct answers
    int questions = 0;  // asked
    int passMark = 0;   // correct answers needed to pass
    bool passed = false;
    std::vector<int> wrongQuestions;  // numbers of the questions answered wrongly, from 1
};

struct HistoryRecord {
    std::string time;  // ISO 8601 local time with its offset, "2027-01-01T20:03:53+08:00"
    Activity activity = Activity::Meter;
    ResultSceneParams run;  // meter: the result fields (the trace is not kept)
    ResultVerdict verdict;  // meter: as judged when the result was shown
    QuizFigures quiz;
};

// How a stored record spells what is not a result field.
namespace record_keys {
constexpr const char* kTime = "time";
constexpr const char* kActivity = "activity";
constexpr const char* kMeter = "meter";
constexpr const char* kQuiz = "quiz";
constexpr const char* kVerdict = "verdict";
constexpr const char* kScore = "score";
constexpr const char* kQuestions = "questions";
constexpr const char* kPassMark = "passMark";
constexpr const char* kPassed = "passed";
constexpr const char* kWrongQuestions = "wrongQuestions";
}  // namespace record_keys

// A run's figures (ResultFigures) as the export names them, with their units.
struct FigureField {
    std::string_view name;
    std::string_view unit;
    std::optional<double> ResultFigures::*member;
};
extern const std::array<FigureField, 4> kFigureFields;

struct VerdictField {
    std::string_view name;  // in a stored record's "verdict"
    bool ResultVerdict::*member;
};
extern const std::array<VerdictField, 5> kVerdictFields;

std::string historyCsv(const std::vector<HistoryRecord>& records);

// How the screens and the export write a figure: a count or a share whole, a time or a depth
// to a tenth; "" for a figure without a divisor.
std::string figureText(double value, bool whole);
std::string figureText(const std::optional<double>& value);

}  // namespace cpr
