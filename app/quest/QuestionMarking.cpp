/*
 * Compares the player's current choice with a list of correct options and keeps the score. Options
 * join or leave the choice first; marking then either raises the correct count or raises the wrong
 * count and stores a record holding a copy of the choice. The choice survives marking, so it stays
 * until it is cleared or replaced.
 */
#include "app/quest/QuestionMarking.hpp"

#include <algorithm>
#include <utility>

namespace cpr {

namespace {

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::vector<int> QuestionMarking::correctListOf(const QuestionCard& card) {
    if (card.questionType == "optional") return card.correctIndex;
    if (card.correctIndex.empty()) return {};
    return {card.correctIndex.front()};
}

void QuestionMarking::zeroCounts() {
    correct_ = 0;
    wrong_ = 0;
}

void QuestionMarking::add(int option) {
    if (!contains(choice_, option)) choice_.push_back(option);
}

void QuestionMarking::remove(int option) {
    choice_.erase(std::remove(choice_.begin(), choice_.end(), option), choice_.end());
}

QuestionMarking::Outcome QuestionMarking::mark(const QuestionCard& s,
                                               const std::vector<int>& correctList) {
    // Tested before the empty choice, so a card beyond the bank is skipped even when nothing was
    // chosen.
    if (s.questionIndex > kQuestionCount) return Outcome::Skipped;
    if (choice_.empty()) return Outcome::NothingChosen;
    // Order is ignored: {3, 1} matches {1, 3}, while {1} fails on size. Equal size plus
    // containment proves equality because add keeps the choice free of repeats; correctList must
    // hold none either.
    bool correct = choice_.size() == correctList.size() &&
                   std::all_of(correctList.begin(), correctList.end(),
                               [this](int c) { return contains(choice_, c); });
    if (correct) {
        ++correct_;
        return Outcome::Correct;
    }
    ++wrong_;
    WrongAnswer record;
    record.title = s.questionTitle;
    record.questionIndex = s.questionIndex;
    record.questionType = s.questionType;
    record.question = s.question;
    record.answer = s.answer;
    record.correctIndex = s.correctIndex;
    record.characterImage = s.characterImage;
    record.questionDesc = s.questionDesc;
    record.questionImage = s.questionImage;
    record.indicate = s.indicate;
    record.spreadImage = s.spreadSheet;
    record.userSelectWrongTable = choice_;
    wrongAnswers_.push_back(std::move(record));
    return Outcome::Wrong;
}

}  // namespace cpr
