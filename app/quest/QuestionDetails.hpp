// The quest's question renderer and its marking state, the module "Modules/QuestionDetails".
//
// getQuestionType draws one question as a view group (origin where the screen's window lies)
// in answering mode (options react to taps, the card's Confirm button shows while something
// is chosen) or in review mode (the user's choice shown, correct options marked, the others
// grey, nothing reacts). checkCorrectFnc of a view marks the current choice once: it counts a
// correct or a wrong answer and records each wrong one with the choice as it was then.
//
// The counts, the wrong-answer list and the current choice are module-wide: they outlive the
// screens so the pass and review screens read what the quest left. initData zeroes the counts
// only; drawing with the reset flag empties the wrong-answer list; drawing in answering mode
// empties the current choice. Drawing in review mode changes none of them.
//
// The bank, the result records, the layouts per type and the marking each have their own
// file; this header brings them all.
#pragma once

#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/quest/QuestResult.hpp"
#include "app/quest/QuestionBank.hpp"
#include "app/quest/QuestionCard.hpp"
#include "app/quest/QuestionDrawing.hpp"
#include "app/quest/QuestionMarking.hpp"
#include "platform/core/Display.hpp"

namespace cpr {

class Localization;

class QuestionDetails {
  public:
    static constexpr const char* kModuleName = "Modules/QuestionDetails";
    explicit QuestionDetails(App& app);

    static constexpr double kTitleSize = 18.0;     // units
    static constexpr double kTapGrowTime = 100.0;  // ms to 1.2 times, and as long back
    static constexpr double kTapGrowScale = 1.2;

    // A group with the text centred on its origin.
    plat::GroupPtr createTitleGroup(const std::string& text);
    void initData();
    QuestionViewPtr getQuestionType(QuestionCard card, bool review, bool reset);
    const std::vector<WrongAnswer>& getWrongAnswer() const { return marking_.wrongAnswers(); }

    int correctCount() const { return marking_.correct(); }
    int wrongCount() const { return marking_.wrong(); }
    const std::vector<int>& currentChoice() const { return marking_.choice(); }

  private:
    friend class QuestionView;

    void attachTapHandling(QuestionView& view, const OptionViewPtr& option);
    void onOptionReleased(QuestionView& view, OptionView& option);
    void updateConfirm(QuestionView& view);
    bool mark(QuestionView& view);

    plat::Platform& platform_;
    Localization& loc_;
    QuestionDrawing drawing_;
    QuestionMarking marking_;
};

}  // namespace cpr
