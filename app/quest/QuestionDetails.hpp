// The quest's question bank and renderer, and the quest's marking state.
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
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

class Localization;
class GlobalFunction;
class DisplayUtility;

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

// The input of getQuestionType.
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

// The bank in quest order, its texts looked up now.
std::vector<Question> buildQuestionBank(const Localization& localization);
QuestionCard cardOf(const Question& question, plat::DisplayPtr confirmBtn);
// A review page's card. `fromFields` builds it field by field (spreadImage given as
// spreadSheet); otherwise it stands for the record handed over as it is.
QuestionCard cardOf(const WrongAnswer& record, bool fromFields);

// The quest result handed between the quest, pass and review screens:
// {wrong-answer list, correct count, wrong count}.
struct QuestResult {
    std::vector<WrongAnswer> wrongAnswers;
    int correct = 0;
    int wrong = 0;
};
plat::Value toValue(const QuestResult& result);
QuestResult questResultFrom(const plat::Value& value);

// One option on screen.
class OptionView : public plat::Group {
  public:
    plat::DisplayPtr answerImage;      // plain picture
    plat::DisplayPtr choosingImage;    // chosen picture
    plat::DisplayPtr correctingImage;  // correct mark, review mode only
    double orgWidth = 0.0, orgHeight = 0.0;
    int index = 0;
    bool isTouched = false;
    bool optional = false;  // takes several answers
};
using OptionViewPtr = std::shared_ptr<OptionView>;

class QuestionDetails;

// One drawn question.
class QuestionView : public plat::Group {
  public:
    QuestionView(QuestionDetails& details, QuestionCard card);
    int getCorrectIndex() const;
    int getWrongIndex() const;
    // Marks the current choice; false (with an alert) when nothing is chosen.
    bool checkCorrectFnc();

    const QuestionCard& card() const { return card_; }
    const std::vector<OptionViewPtr>& options() const { return options_; }
    const std::vector<int>& correctList() const { return correct_; }

  private:
    friend class QuestionDetails;
    QuestionDetails& details_;
    QuestionCard card_;
    std::vector<int> correct_;
    std::vector<OptionViewPtr> options_;
};
using QuestionViewPtr = std::shared_ptr<QuestionView>;

class QuestionDetails {
  public:
    static constexpr const char* kModuleName = "Modules/QuestionDetails";
    explicit QuestionDetails(App& app);

    static constexpr double kTitleSize = 18.0;
    static constexpr double kTapGrowTime = 100.0;  // ms to 1.2 times, and as long back
    static constexpr double kTapGrowScale = 1.2;

    // A group with the text centred on its origin.
    plat::GroupPtr createTitleGroup(const std::string& text);
    void initData();
    QuestionViewPtr getQuestionType(QuestionCard card, bool review, bool reset);
    const std::vector<WrongAnswer>& getWrongAnswer() const { return wrongAnswers_; }

    int correctCount() const { return correct_; }
    int wrongCount() const { return wrong_; }
    const std::vector<int>& currentChoice() const { return choice_; }

  private:
    friend class QuestionView;
    struct Layout;

    void drawImageText(QuestionView& view, Layout& layout);
    void drawOptional(QuestionView& view, Layout& layout);
    void drawIndicate(QuestionView& view, Layout& layout);
    void drawMultiple(QuestionView& view, Layout& layout);
    void drawSpread(QuestionView& view, Layout& layout);
    void drawResult(QuestionView& view);
    OptionViewPtr makeOption(QuestionView& view, const AnswerOption& option, int index,
                             double pictureWidth, plat::Group& parent);
    void addCorrectMark(QuestionView& view, OptionView& option, bool onPicture);
    void showReviewState(QuestionView& view);
    void attachTapHandling(QuestionView& view, const OptionViewPtr& option);
    void onOptionReleased(QuestionView& view, OptionView& option);
    void updateConfirm(QuestionView& view);
    bool mark(QuestionView& view);

    plat::DisplayPtr image(plat::Group* parent, const std::string& file, double width);
    plat::DisplayPtr text(plat::Group* parent, const std::string& text, double x, double y,
                          double size, std::optional<double> width, bool centred);

    App& app_;
    plat::Platform& platform_;
    GlobalFunction& globalFunction_;
    DisplayUtility& displayUtility_;
    int correct_ = 0;
    int wrong_ = 0;
    std::vector<WrongAnswer> wrongAnswers_;
    std::vector<int> choice_;
};

}  // namespace cpr
