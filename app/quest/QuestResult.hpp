// The quest result handed between the quest, pass and review screens as a scene parameter,
// and its wrong-answer records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/history/History.hpp"
#include "app/quest/QuestionBank.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

// One wrongly answered question with the choice that was marked.
struct WrongAnswer {
    std::string title;
    int questionIndex = 0;
    std::string questionType;
    std::string question;
    std::vector<AnswerOption> answer;
    std::vector<int> correctIndex;
    std::string characterImage;
    std::optional<std::string> questionDesc;
    std::vector<QuestionImage> questionImage;
    std::string indicate;
    std::string spreadImage;
    std::vector<int> userSelectWrongTable;
};

// {wrong-answer list, correct count, wrong count} as a scene parameter.
struct QuestResult {
    std::vector<WrongAnswer> wrongAnswers;
    int correct = 0;
    int wrong = 0;
};
plat::Value toValue(const QuestResult& result);
QuestResult questResultFrom(const plat::Value& value);
// The quiz's figures as the history keeps them.
QuizFigures quizFigures(const QuestResult& result);

}  // namespace cpr
