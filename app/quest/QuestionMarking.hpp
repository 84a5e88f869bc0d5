// The quest's marking state: the correct and wrong counts, the wrong-answer list and the
// current choice (option numbers of the question on screen, each at most once, in the order
// chosen). It is module-wide in QuestionDetails, so it outlives the screens: the pass and
// review screens read what the quest left.
#pragma once

#include <vector>

#include "app/quest/QuestResult.hpp"
#include "app/quest/QuestionCard.hpp"

namespace cpr {

class QuestionMarking {
  public:
    enum class Outcome {
        Skipped,        // not a bank question (beyond the 26): nothing counted
        NothingChosen,  // nothing counted; the quest stays on the question
        Correct,
        Wrong,  // counted and recorded with the choice as it was
    };

    // The options a card is marked against: all of an "optional" question's, else the first.
    static std::vector<int> correctListOf(const QuestionCard& card);

    void zeroCounts();
    void clearWrongAnswers() { wrongAnswers_.clear(); }
    void clearChoice() { choice_.clear(); }

    // One-answer questions: the choice becomes `option` alone, or empty.
    void chooseOnly(int option) { choice_ = {option}; }
    // Several-answer questions: `option` joins the end of the choice, or leaves it (the rest
    // closes up).
    void add(int option);
    void remove(int option);

    Outcome mark(const QuestionCard& card, const std::vector<int>& correctList);

    int correct() const { return correct_; }
    int wrong() const { return wrong_; }
    const std::vector<WrongAnswer>& wrongAnswers() const { return wrongAnswers_; }
    const std::vector<int>& choice() const { return choice_; }

  private:
    int correct_ = 0;
    int wrong_ = 0;
    std::vector<WrongAnswer> wrongAnswers_;
    std::vector<int> choice_;
};

}  // namespace cpr
