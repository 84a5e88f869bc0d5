/*
 * Turns stored records into the text of the history export, and figures into the text that stands
 * for them. historyCsv writes one header line and then one line a record, each built as a list of
 * cells that addRow joins and escapes. header and row walk the same three tables in the same
 * order, so a column added to a table appears in both; the five quiz columns are spelled out by
 * hand in each and must be kept in step.
 */
#include "app/measure/ResultRecord.hpp"

#include <cstdio>

namespace cpr {

namespace {

struct VerdictColumn {
    const char* name;
    bool ResultVerdict::*member;
};
// These names become column headings next to those of kFigureFields, where "rate" is already the
// figure itself, hence the suffix. The stored record uses the shorter names of kVerdictFields.
constexpr VerdictColumn kVerdictColumns[] = {
    {"rateVerdict", &ResultVerdict::rate},     {"pauseVerdict", &ResultVerdict::pause},
    {"recoilVerdict", &ResultVerdict::recoil}, {"depthVerdict", &ResultVerdict::depth},
    {"verdict", &ResultVerdict::overall},
};

const char* passText(bool pass) {
    return pass ? "pass" : "fail";
}

std::string withUnit(std::string_view name, std::string_view unit) {
    std::string column(name);
    if (!unit.empty()) column += " (" + std::string(unit) + ")";
    return column;
}

// Every cell is a figure, a time or one of our words; quoting keeps a stray comma or quote
// from shifting the columns all the same.
std::string cell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted cell is doubled, so a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void addRow(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ',';
        out += cell(cells[i]);
    }
    // The line break ends the last row too, so with no records the text is the header line alone.
    out += "\r\n";
}

std::vector<std::string> header() {
    std::vector<std::string> h{"time (ISO 8601 local)", "activity"};
    for (const ResultField& f : kResultFields)
        h.push_back(withUnit(f.name, f.unit));
    for (const FigureField& c : kFigureFields)
        h.push_back(withUnit(c.name, c.unit));
    for (const VerdictColumn& c : kVerdictColumns)
        h.push_back(c.name);
    for (const char* column : {"score (correct answers)", "questions", "passMark (correct answers)",
                               "passed", "wrongQuestions (numbers)"}) {
        h.emplace_back(column);
    }
    return h;
}

// Has to push exactly one cell for each column of header, in its order. Cells that do not apply to
// the activity are left empty rather than skipped, since a missing one would move the rest of the
// row to the left.
std::vector<std::string> row(const HistoryRecord& r) {
    std::vector<std::string> cells{r.time, r.activity == Activity::Meter ? "meter" : "quiz"};
    const bool meter = r.activity == Activity::Meter;
    const ResultFigures figures = resultFigures(r.run);
    for (const ResultField& f : kResultFields) {
        cells.push_back(meter ? figureText(f.get(r.run), f.whole) : "");
    }
    for (const FigureField& c : kFigureFields) {
        cells.push_back(meter ? figureText(figures.*c.member) : "");
    }
    for (const VerdictColumn& c : kVerdictColumns) {
        cells.push_back(meter ? passText(r.verdict.*c.member) : "");
    }
    if (meter) {
        // One blank for each quiz column: score, questions, pass mark, passed, wrong questions.
        cells.insert(cells.end(), 5, "");
        return cells;
    }
    std::string wrong;
    // Joined with spaces, not commas, so that questions 2 and 5 give "2 5", which needs no
    // quoting.
    for (int n : r.quiz.wrongQuestions) {
        if (!wrong.empty()) wrong += ' ';
        wrong += std::to_string(n);
    }
    cells.push_back(std::to_string(r.quiz.score));
    cells.push_back(std::to_string(r.quiz.questions));
    cells.push_back(std::to_string(r.quiz.passMark));
    cells.push_back(r.quiz.passed ? "yes" : "no");
    cells.push_back(wrong);
    return cells;
}

}  // namespace

const std::array<FigureField, 4> kFigureFields{{
    {"rate", "per minute", &ResultFigures::rate},
    {"pauseShare", "%", &ResultFigures::pause},
    {"recoilShare", "%", &ResultFigures::recoil},
    {"correctDepthShare", "%", &ResultFigures::depth},
}};

const std::array<VerdictField, 5> kVerdictFields{{
    {"rate", &ResultVerdict::rate},
    {"pause", &ResultVerdict::pause},
    {"recoil", &ResultVerdict::recoil},
    {"depth", &ResultVerdict::depth},
    {"overall", &ResultVerdict::overall},
}};

std::string figureText(double value, bool whole) {
    char text[32];
    // Whole figures are rounded before printing because printf commonly rounds an exact half to
    // the even neighbour: 2.5 would print as "2".
    std::snprintf(text, sizeof text, whole ? "%.0f" : "%.1f", whole ? roundHalfUp(value) : value);
    return text;
}

// A figure without a value gives an empty text, which keeps it apart from a real 0.
std::string figureText(const std::optional<double>& value) {
    return value ? figureText(*value, true) : std::string();
}

std::string historyCsv(const std::vector<HistoryRecord>& records) {
    std::string out;
    addRow(out, header());
    for (const HistoryRecord& r : records)
        addRow(out, row(r));
    return out;
}

}  // namespace cpr
