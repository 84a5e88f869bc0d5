// The drawing of one question: the question text, and the options laid out by the question's
// type ("imageText", "optional", "indicate", "multiple", "spread", "result"), with the correct
// marks, the wrong marks of the wrongly chosen options and the grey of the other options in
// review mode. What a tap on an option does is
// the caller's (QuestionDetails), handed in as the layout's attachTaps.
#pragma once

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/quest/QuestionCard.hpp"
#include "platform/core/Display.hpp"

namespace plat {
class Platform;
}

namespace cpr {

class GlobalFunction;
class DisplayUtility;
class QuestionDetails;

// One option on screen.
class OptionView : public plat::Group {
  public:
    plat::DisplayPtr answerImage;      // plain picture
    plat::DisplayPtr choosingImage;    // chosen picture
    plat::DisplayPtr correctingImage;  // correct mark, review mode only
    plat::DisplayPtr wrongImage;       // wrong mark on a wrongly chosen option, review only
    double orgWidth = 0.0, orgHeight = 0.0;
    int index = 0;  // the option's number, from 1
    bool isTouched = false;
    bool optional = false;  // takes several answers

    // Shows the chosen picture instead of the plain one, or back.
    void showChosen(bool chosen);
};
using OptionViewPtr = std::shared_ptr<OptionView>;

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
    friend class QuestionDrawing;
    QuestionDetails& details_;
    QuestionCard card_;
    std::vector<int> correct_;
    std::vector<OptionViewPtr> options_;
};
using QuestionViewPtr = std::shared_ptr<QuestionView>;

class QuestionDrawing {
  public:
    struct Layout {
        double W = 0.0, H = 0.0;  // content width and height
        // The width sizes are shares of: the content width, but no more than at 16:9, so that
        // on a wider screen pictures do not grow taller than the rows they stand in.
        double sizing() const { return std::min(W, 16.0 / 9.0 * H); }
        bool review = false;
        plat::DisplayPtr questionText;
        std::function<void(QuestionView&, const OptionViewPtr&)> attachTaps;  // answering mode
    };

    QuestionDrawing(plat::Platform& platform, GlobalFunction& globalFunction,
                    DisplayUtility& displayUtility);

    // The question text and the options of the card's type, the counts shown by "result".
    void draw(QuestionView& view, Layout& layout, int correctCount, int wrongCount);
    // Review mode, after all options: the user's choice shown, then every correct mark.
    void showReviewState(QuestionView& view);

    plat::DisplayPtr image(plat::Group* parent, const std::string& file, double width);
    plat::DisplayPtr text(plat::Group* parent, const std::string& text, double x, double y,
                          double size, std::optional<double> width, bool centred);

  private:
    void drawImageText(QuestionView& view, Layout& layout);
    void drawOptional(QuestionView& view, Layout& layout);
    void drawIndicate(QuestionView& view, Layout& layout);
    void drawMultiple(QuestionView& view, Layout& layout);
    void drawSpread(QuestionView& view, Layout& layout);
    void drawResult(QuestionView& view, int correctCount, int wrongCount);
    OptionViewPtr makeOption(QuestionView& view, const AnswerOption& option, int index,
                             double pictureWidth, plat::Group& parent);
    // Answering mode: the taps; review mode: the correct mark, on the picture or beside it.
    void finishOption(QuestionView& view, Layout& layout, const OptionViewPtr& option,
                      bool markOnPicture);
    void addCorrectMark(QuestionView& view, OptionView& option, bool onPicture);
    // A hidden wrong mark where a correct mark would stand, when the user chose the option.
    void addWrongMark(QuestionView& view, OptionView& option, double x, double y, double width);

    plat::Platform& platform_;
    GlobalFunction& globalFunction_;
    DisplayUtility& displayUtility_;
};

}  // namespace cpr
