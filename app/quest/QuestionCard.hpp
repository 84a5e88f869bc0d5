// The input of the question renderer: a bank question in answering mode, or a wrong-answer
// record in review mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/quest/QuestResult.hpp"
#include "app/quest/QuestionBank.hpp"
#include "platform/core/Display.hpp"

namespace cpr {

struct QuestionCard {
    std::string questionTitle;
    int questionIndex = 0;
    std::string questionType;
    std::string question;
    std::vector<AnswerOption> answer;
    std::vector<int> correctIndex;
    std::string characterImage;
    std::optional<std::string> questionDesc;
    std::vector<QuestionImage> questionImage;
    std::string indicate;
    std::string spreadSheet, correctResult, wrongResult, resultCorrectImage, resultWrongImage;
    std::vector<int> userSelectWrongTable;  // review mode: the user's choice
    plat::DisplayPtr confirmBtn;            // answering mode: shown while something is chosen
};

QuestionCard cardOf(const Question& question, plat::DisplayPtr confirmBtn);
// A review page's card. `fromFields` builds it field by field (spreadImage given as
// spreadSheet); otherwise it stands for the record handed over as it is.
QuestionCard cardOf(const WrongAnswer& record, bool fromFields);

}  // namespace cpr
