/*
 * Turns a compact table of rows into the full question list. bankRows holds what differs between
 * questions: type, picture stems, correct option numbers and text key numbers. questionFrom
 * expands one row, builds the file names and looks up each text in the given localization. Texts
 * are fixed at that moment, so a later change of language needs a new bank.
 */
#include "app/quest/QuestionBank.hpp"

#include <algorithm>
#include <utility>

#include "app/l10n/Localization.hpp"

namespace cpr {

namespace {

constexpr const char* kCorrectMark = "total_correct.png";
constexpr const char* kBoxPlain = "MC_Q4_box_blue.png";
constexpr const char* kBoxChosen = "MC_Q4_box_red.png";
constexpr const char* kVictim = "victim.png";
constexpr const char* kArrow = "rightArrow.png";

// Text keys share one pattern: key(3, "_Desc") gives "question_Q3_Desc", and an empty rest gives
// the key of the question text itself.
std::string key(int n, const std::string& rest) {
    return "question_Q" + std::to_string(n) + rest;
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Rows are filled by position, so the order of the fields matters. A row that leaves out the last
// value has boxes at 0 and takes its options from pictures.
struct BankRow {
    int n;
    const char* type;
    std::vector<std::string> pictures;  // without "_blue.png" / "_red.png"; boxes: empty
    std::vector<int> correct;
    std::vector<int> textKeys;  // option texts by key number, in option order
    int boxes = 0;
};

// Makes one stem for each letter, in the order given: "MC_Q5" with "acedb" puts MC_Q5c second and
// MC_Q5b fifth.
std::vector<std::string> lettered(const std::string& stem, const std::string& letters) {
    std::vector<std::string> out;
    for (char c : letters)
        out.push_back(stem + c);
    return out;
}

// Rows stand in quest order and their number must stay equal to kQuestionCount, because the quest
// screen indexes the bank up to that count. Correct numbers refer to an option's place in its row,
// not to the letter of its picture: in row 5, {2, 5} means the pictures c and b. Reordering
// letters therefore means renumbering the correct options. Rows 13 and 14 share their pictures but
// have different correct options.
std::vector<BankRow> bankRows() {
    const std::vector<int> k4{1, 2, 3, 4};
    auto abcd = [](int n) { return lettered("MC_Q" + std::to_string(n), "abcd"); };
    return {
        {1, "imageText", abcd(1), {3}, k4},
        {2, "imageText", abcd(2), {2}, {2, 1, 4, 3}},
        {3, "optional", lettered("MC_Q3", "abcde"), {2, 3}, {}},
        {4, "indicate", {}, {3}, k4, 4},
        {5, "optional", lettered("MC_Q5", "acedb"), {2, 5}, {}},
        {6, "indicate", {}, {3}, k4, 4},
        {7, "indicate", {}, {3}, k4, 4},
        {8, "indicate", {}, {3}, k4, 4},
        {9, "imageText", {"MC_Q9_left", "MC_Q9_right"}, {1}, {1, 2}},
        {10, "imageText", abcd(10), {4}, k4},
        {11, "optional", lettered("MC_Q11", "bedac"), {4}, {}},
        {12, "multiple", {}, {4}, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {13, "imageText", abcd(13), {3}, k4},
        {14, "imageText", abcd(13), {2}, k4},
        {15, "imageText", abcd(15), {1}, k4},
        {16, "multiple", {}, {4}, k4, 4},
        {17, "multiple", {}, {1}, k4, 4},
        {18, "imageText", abcd(18), {3}, k4},
        {19, "imageText", abcd(19), {3}, {}},
        {20, "imageText", abcd(20), {4}, k4},
        {21, "imageText", abcd(21), {2}, k4},
        {22, "imageText", abcd(22), {3}, k4},
        {23, "imageText", abcd(23), {1}, k4},
        {24, "imageText", abcd(24), {4}, k4},
        {25, "imageText", abcd(25), {2}, k4},
        {26, "imageText", abcd(26), {1}, k4},
    };
}

Question questionFrom(const BankRow& row, const Localization& loc) {
    Question q;
    q.questionIndex = row.n;
    q.questionType = row.type;
    q.title = loc.text("question_title_" + std::to_string(row.n));
    q.question = loc.text(key(row.n, ""));
    q.correctIndex = row.correct;
    // With boxes set, the options all use the same two pictures and only their number counts;
    // otherwise there is one option for each stem.
    std::size_t count = row.boxes > 0 ? static_cast<std::size_t>(row.boxes) : row.pictures.size();
    for (std::size_t i = 0; i < count; ++i) {
        AnswerOption option;
        if (row.boxes > 0) {
            option.imagePath = kBoxPlain;
            option.imageChoose = kBoxChosen;
        } else {
            option.imagePath = row.pictures[i] + "_blue.png";
            option.imageChoose = row.pictures[i] + "_red.png";
        }
        // The loop counts from 0 and option numbers from 1, so the shift is needed before looking
        // in correct.
        int number = static_cast<int>(i) + 1;
        if (contains(row.correct, number)) option.imageCorrect = kCorrectMark;
        if (q.questionType != "optional") {
            // Row 2 has {2, 1, 4, 3}, so its first option shows the text of "question_Q2_A2". An
            // empty list, as in row 19, gives a present but empty text. A list that is not empty
            // needs an entry for each option, since the index is not checked.
            option.imageDesc = row.textKeys.empty()
                                   ? std::string()
                                   : loc.text(key(row.n, "_A" + std::to_string(row.textKeys[i])));
        }
        q.answer.push_back(std::move(option));
    }
    // Index 7 is the eighth option, so row 12 must keep its 8 boxes.
    if (row.n == 12) q.answer[7].imageChoose = "tick.png";
    if (q.questionType == "optional") {
        q.characterImage = kVictim;
        q.questionDesc = row.n == 11 ? std::string() : loc.text(key(row.n, "_Desc"));
    }
    if (q.questionType == "indicate") {
        // The "indicate" rows are 4, 6, 7 and 8: the first two share one picture, the last two the
        // other.
        const char* picture = row.n <= 6 ? "MC_Q4_no_response.png" : "MC_Q7_chest_compression.png";
        q.image.push_back({picture, loc.text(key(row.n, "_Desc"))});
        q.indicate = kArrow;
    }
    return q;
}

}  // namespace

std::vector<Question> buildQuestionBank(const Localization& localization) {
    std::vector<Question> bank;
    for (const BankRow& row : bankRows())
        bank.push_back(questionFrom(row, localization));
    return bank;
}

}  // namespace cpr
