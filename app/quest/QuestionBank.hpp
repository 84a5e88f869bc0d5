// The quest's 26 questions in quest order, their texts looked up in the language tables.
//
// Option numbers (correctIndex, the user's choices) count from 1: they are what the bank and
// the wrong-answer records hold, and what the screens show.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cpr {

class Localization;

constexpr int kQuestionCount = 26;
constexpr int kPassMark = 13;  // correct answers of the 26
constexpr const char* kQuestionImageDir = "Images/Question/";

struct AnswerOption {
    std::string imagePath;                 // plain picture ("_blue"), file name
    std::string imageChoose;               // chosen picture ("_red"), file name
    std::string imageCorrect;              // the correct mark, only on correct options
    std::optional<std::string> imageDesc;  // absent on "optional" options
    // "spread" only: frame size, frame count, ms per cycle, size of the chosen frame sheet.
    double width = 0.0, height = 0.0;
    int numFrames = 0;
    double time = 0.0;
    double contentWidth = 0.0, contentHeight = 0.0;
};

struct QuestionImage {
    std::string imagePath;
    std::string imageDesc;
};

// An entry of the bank.
struct Question {
    int questionIndex = 0;
    std::string questionType;  // "imageText", "optional", "indicate", "multiple"
    std::string title;
    std::string question;
    std::vector<int> correctIndex;  // one entry except for "optional"
    std::vector<AnswerOption> answer;
    std::optional<std::string> questionDesc;  // "optional" only
    std::string characterImage;               // "optional" only
    std::vector<QuestionImage> image;         // "indicate" only
    std::string indicate;                     // "indicate" only
    std::string spreadImage, resultCorrect, resultWrong, resultCorrectImage, resultWrongImage;
};

// The bank in quest order, its texts looked up now.
std::vector<Question> buildQuestionBank(const Localization& localization);

}  // namespace cpr
