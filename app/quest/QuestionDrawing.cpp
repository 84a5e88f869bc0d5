#include "app/quest/QuestionDrawing.hpp"

#include <algorithm>
#include <utility>

#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

namespace {

// Layout constants: fractions of the content width W or height H, or content units (text
// sizes are font sizes in content units). The per-question nudges stay where they are used.
constexpr double kQuestionY = -0.2;               // H, the question text below the view's origin
constexpr double kOptionalQuestionY = -0.25;      // H, the same for "optional"
constexpr double kQuestionSize = 18.0;            // units
constexpr double kOptionTextSize = 16.0;          // units
constexpr double kSmallOptionTextSize = 14.0;     // units, questions 15, 20, 22, 23
constexpr double kSmallestOptionTextSize = 12.0;  // units, questions 21, 24, 25, 26
constexpr double kPictureWidth = 0.2;             // W, "imageText" options
constexpr double kPictureTextBelow = 0.65;        // picture heights below the picture's centre
constexpr double kLineHeight = 1.25;              // font sizes, one line of an option text
constexpr double kCharacterWidth = 355.5;         // units, the picture under the body spots
constexpr double kSpotWidth = 0.3;                // of the character's width
constexpr double kSpotStepExtra = 30.0;           // units added to half a spot picture's width
constexpr double kDescGap = 10.0;                 // units under the question text
constexpr double kWideText = 0.7;                 // W
constexpr double kSituationWidth = 0.22;          // W
constexpr double kCaptionGap = 20.0;              // units under the situation picture
constexpr double kArrowWidth = 0.03;              // W
constexpr double kIndicateBoxWidth = 0.05;        // W
constexpr double kIndicateRowGap = 10.0;          // units between option rows
constexpr double kMultipleBoxWidth = 0.07;        // W
constexpr double kMultipleTextSize = 18.0;        // units
constexpr double kCorrectMarkWidth = 0.4;         // of the option picture's width
constexpr double kReviewGrey = 0.5;               // grey level of the options that were not correct
constexpr double kSpreadScale = 0.4;              // of the frames' natural size
constexpr double kSpreadTextSize = 14.0;          // units (12 for question 24)
constexpr double kSpreadCycleTime = 1000.0;       // ms, when an option names none
constexpr double kResultIconWidth = 60.0;         // units
constexpr double kResultIconY = -30.0;            // units, the correct icon; the wrong one lower
constexpr double kResultPictureWidth = 200.0;     // units
constexpr double kResultPictureY = 20.0;          // units
constexpr double kResultCountSize = 48.0;         // units

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

double imageTextSize(int n) {
    if (n == 21 || n == 24 || n == 25 || n == 26) return kSmallestOptionTextSize;
    if (n == 15 || n == 20 || n == 22 || n == 23) return kSmallOptionTextSize;
    return kOptionTextSize;
}

}  // namespace

void OptionView::showChosen(bool chosen) {
    if (choosingImage) choosingImage->isVisible = chosen;
    if (answerImage) answerImage->isVisible = !chosen || !choosingImage;
}

QuestionDrawing::QuestionDrawing(plat::Platform& platform, GlobalFunction& globalFunction,
                                 DisplayUtility& displayUtility)
    : platform_(platform), globalFunction_(globalFunction), displayUtility_(displayUtility) {}

void QuestionDrawing::draw(QuestionView& view, Layout& layout, int correctCount, int wrongCount) {
    const QuestionCard& s = view.card_;
    if (s.questionType != "result") {
        double y = (s.questionType == "optional" ? kOptionalQuestionY : kQuestionY) * layout.H;
        layout.questionText = text(&view, s.question, 0.0, y, kQuestionSize, layout.W, true);
    }
    if (s.questionType == "imageText") {
        drawImageText(view, layout);
    } else if (s.questionType == "optional") {
        drawOptional(view, layout);
    } else if (s.questionType == "indicate") {
        drawIndicate(view, layout);
    } else if (s.questionType == "multiple") {
        drawMultiple(view, layout);
    } else if (s.questionType == "spread") {
        drawSpread(view, layout);
    } else if (s.questionType == "result") {
        drawResult(view, correctCount, wrongCount);
    }
}

void QuestionDrawing::finishOption(QuestionView& view, Layout& layout, const OptionViewPtr& option,
                                   bool markOnPicture) {
    if (!layout.review)
        layout.attachTaps(view, option);
    else
        addCorrectMark(view, *option, markOnPicture);
}
plat::DisplayPtr QuestionDrawing::image(plat::Group* parent, const std::string& file,
                                        double width) {
    if (file.empty()) return nullptr;
    return displayUtility_.loadImageWithWidth(
        {.parent = parent, .path = std::string(kQuestionImageDir) + file, .side = width});
}

plat::DisplayPtr QuestionDrawing::text(plat::Group* parent, const std::string& s, double x,
                                       double y, double size, std::optional<double> width,
                                       bool centred) {
    NewTextOptions options;
    options.parent = parent;
    options.text = s;
    options.x = x;
    options.y = y;
    options.fontSize = size;
    options.width = width;
    options.align = centred ? plat::TextAlign::Center : plat::TextAlign::Left;
    return globalFunction_.newText(options);
}

OptionViewPtr QuestionDrawing::makeOption(QuestionView& view, const AnswerOption& answer, int index,
                                          double pictureWidth, plat::Group& parent) {
    auto option = std::make_shared<OptionView>();
    parent.insert(option);
    option->index = index;
    option->name = "option" + std::to_string(index);
    option->answerImage = image(option.get(), answer.imagePath, pictureWidth);
    option->choosingImage = image(option.get(), answer.imageChoose, pictureWidth);
    if (option->choosingImage) {
        option->choosingImage->isVisible = false;
        option->orgWidth = option->choosingImage->width();
        option->orgHeight = option->choosingImage->height();
    }
    view.options_.push_back(option);
    return option;
}

void QuestionDrawing::addCorrectMark(QuestionView& view, OptionView& option, bool onPicture) {
    const AnswerOption& answer = view.card_.answer[static_cast<std::size_t>(option.index - 1)];
    plat::DisplayPtr picture = option.answerImage;
    if (answer.imageCorrect.empty()) {
        if (view.card_.questionType == "spread") return;
        plat::Color grey(kReviewGrey, kReviewGrey, kReviewGrey);
        if (option.answerImage) option.answerImage->tint = grey;
        if (option.choosingImage) option.choosingImage->tint = grey;
        return;
    }
    if (!picture) return;
    option.correctingImage =
        image(&option, answer.imageCorrect, kCorrectMarkWidth * picture->width());
    if (!option.correctingImage) return;
    option.correctingImage->isVisible = false;
    option.correctingImage->x = picture->x + (onPicture ? 0.0 : 0.25 * picture->width());
    option.correctingImage->y = picture->y + (onPicture ? 0.0 : 0.25 * picture->height());
}

void QuestionDrawing::showReviewState(QuestionView& view) {
    for (const OptionViewPtr& option : view.options_) {
        if (contains(view.card_.userSelectWrongTable, option->index)) option->showChosen(true);
    }
    for (const OptionViewPtr& option : view.options_) {
        if (option->correctingImage) {
            option->correctingImage->isVisible = true;
            option->correctingImage->toFront();
        }
    }
}

void QuestionDrawing::drawImageText(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    const double pictureWidth = kPictureWidth * layout.W;
    double x = 0.0, previousWidth = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, pictureWidth, view);
        double pictureHeight = option->answerImage ? option->answerImage->height() : 0.0;
        const double size = imageTextSize(n);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), 0.0,
                                      kPictureTextBelow * pictureHeight, size, pictureWidth, true);
        // A text that wraps grows downwards: its first line keeps the place of a single line.
        label->y += std::max(0.0, label->height() - size * kLineHeight) / 2.0;
        if (n == 21 && number == 3) label->x += 0.05 * label->width();
        if (n == 23 && number == 4) label->y += 0.2 * label->height();
        if (i == 0) {
            x = (s.answer.size() == 2 ? -0.5 : -1.5) * option->width();
        } else {
            x += previousWidth;
        }
        previousWidth = option->width();
        option->x = x;
        option->y = 0.1 * option->height();
        finishOption(view, layout, option, false);
    }
    if (n == 19) view.y += 0.1 * view.height();
}

void QuestionDrawing::drawOptional(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    if (s.questionDesc && layout.questionText) {
        double y = layout.questionText->y + layout.questionText->height() / 2.0 + kDescGap;
        text(&view, *s.questionDesc, 0.0, y, kOptionTextSize, kWideText * layout.W, true);
    }
    const double C = kCharacterWidth;
    plat::DisplayPtr character = image(&view, s.characterImage, C);
    const double Hc = character ? character->height() : 0.0;
    if (character) character->y = 0.25 * Hc;

    const double pictureWidth = kSpotWidth * C;
    double cx = -0.55 * C, cy = 0.25 * Hc;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], k, pictureWidth, view);
        option->optional = n != 11;
        double px = cx, py = cy;
        double pictureHeight = option->answerImage ? option->answerImage->height() : 0.0;
        if (k == 1) {
            cx -= 0.1 * C;
            cy -= 0.4 * Hc;
        } else if (k == 2) {
            cx += 0.09 * C;
        } else if (k == 3) {
            cx -= 0.5 * C;
            cy += pictureHeight;
        }
        if (n == 11) {
            if (k == 1) {
                px = cx + 0.24 * C;
                py = cy;
                cx += 0.24 * C;
                cy += 0.2 * Hc;
            } else if (k == 2) {
                cx -= 0.05 * C;
                cy += 0.1 * Hc;
            } else if (k == 3) {
                cx -= 0.2 * C;
                cy -= 0.4 * Hc;
            } else if (k == 4) {
                cy += 0.15 * Hc;
            }
        }
        if (n == 5) {
            if (k == 2) {
                px = cx + 0.1 * C;
            } else if (k == 3) {
                px = cx + 0.6 * C;
                py = cy - 0.4 * Hc;
            }
        }
        for (const plat::DisplayPtr& picture : {option->answerImage, option->choosingImage}) {
            if (!picture) continue;
            picture->x = px;
            picture->y = py;
        }
        cx += pictureWidth / 2.0 + kSpotStepExtra;
        finishOption(view, layout, option, false);
    }
}

void QuestionDrawing::drawIndicate(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    auto situation = plat::Group::create(&view);
    double pictureHeight = 0.0;
    if (!s.questionImage.empty()) {
        const QuestionImage& shown = s.questionImage.front();
        plat::DisplayPtr picture =
            image(situation.get(), shown.imagePath, kSituationWidth * layout.W);
        if (picture) {
            picture->x = -1.25 * picture->width();
            pictureHeight = picture->height();
            NewTextOptions caption;
            caption.parent = situation.get();
            caption.text = shown.imageDesc;
            caption.x = picture->x;
            caption.y = pictureHeight / 2.0 + kCaptionGap;
            caption.fontSize = kOptionTextSize;
            caption.width = kWideText * layout.W;
            caption.align = plat::TextAlign::Center;
            caption.glowColor = {1.0, 0.0, 0.0};
            globalFunction_.newText(caption)->setFillColor(plat::Color(1.0f, 0.0f, 0.0f));
            plat::DisplayPtr arrow = image(situation.get(), s.indicate, kArrowWidth * layout.W);
            if (arrow) arrow->x = picture->x + 0.75 * picture->width();
        }
    }
    double y = -0.25 * pictureHeight;
    const double boxWidth = kIndicateBoxWidth * layout.W;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        OptionViewPtr option =
            makeOption(view, s.answer[i], static_cast<int>(i) + 1, boxWidth, view);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), 0.0, 0.0,
                                      kOptionTextSize, kWideText * layout.W, false);
        label->x = 0.75 * boxWidth + label->width() / 2.0;
        option->y = y;
        y += (option->answerImage ? option->answerImage->height() : 0.0) + kIndicateRowGap;
        if (n == 7 || n == 8) option->x += 0.08 * option->width();
        finishOption(view, layout, option, true);
    }
    if (n == 7 || n == 8) {
        situation->x += 0.1 * situation->width();
        situation->y += 0.1 * situation->height();
    }
}

void QuestionDrawing::drawMultiple(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const double boxWidth = kMultipleBoxWidth * layout.W;
    const bool twoRows = s.answer.size() == 8;
    double x = 0.0, row = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, boxWidth, view);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), boxWidth,
                                      0.0, kMultipleTextSize, std::nullopt, true);
        if (twoRows) {
            if (number == 1 || number == 5) {
                x = -2.0 * option->width();
            } else {
                x += option->width();
            }
            option->x = x + 0.25 * option->width();
            option->y = number >= 5 ? option->height() : 0.0;
        } else {
            label->x += label->width() / 2.0;
            if (i > 0) row += option->height();
            option->x = -0.2 * layout.W;
            option->y = row - option->height() / 2.0;
        }
        finishOption(view, layout, option, true);
    }
    if (s.questionIndex == 12) view.y += 0.2 * view.height();
}

void QuestionDrawing::drawSpread(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    const std::size_t count = s.answer.size();
    double x = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const AnswerOption& answer = s.answer[i];
        auto option = std::make_shared<OptionView>();
        view.insert(option);
        option->index = static_cast<int>(i) + 1;
        option->name = "option" + std::to_string(option->index);
        auto animation = [&](const std::string& file) -> plat::DisplayPtr {
            plat::SheetOptions sheetOptions{answer.width, answer.height, answer.numFrames};
            auto sheet = plat::ImageSheet::create(platform_, std::string(kQuestionImageDir) + file,
                                                  sheetOptions);
            plat::SpriteSequence sequence;
            sequence.count = std::max(1, answer.numFrames);
            sequence.time = answer.time > 0.0 ? answer.time : kSpreadCycleTime;
            auto sprite = plat::Sprite::create(platform_, sheet, {sequence}, option.get());
            if (!sprite) return nullptr;
            sprite->xScale = sprite->yScale = kSpreadScale;
            if (n == 24) sprite->y -= 10.0;
            sprite->play();
            return sprite;
        };
        option->answerImage = animation(answer.imagePath);
        option->choosingImage = animation(answer.imageChoose);
        if (option->choosingImage) {
            option->choosingImage->isVisible = false;
            option->orgWidth = option->choosingImage->width();
            option->orgHeight = option->choosingImage->height();
        }
        view.options_.push_back(option);
        double shownWidth = option->answerImage ? option->answerImage->width() * kSpreadScale : 0.0;
        double shownHeight =
            option->answerImage ? option->answerImage->height() * kSpreadScale : 0.0;
        text(option.get(), answer.imageDesc.value_or(""), 0.0, 0.4 * shownHeight,
             n == 24 ? kSmallestOptionTextSize : kSpreadTextSize, shownWidth, true);
        double optionWidth = option->width();
        if (count == 2) {
            option->x = (i == 0 ? -0.5 : 0.5) * optionWidth;
        } else {
            x = i == 0 ? -0.75 * optionWidth : x + 0.5 * optionWidth;
            option->x = x;
        }
        if (!layout.review) {
            layout.attachTaps(view, option);
        } else if (!answer.imageCorrect.empty() && option->answerImage) {
            option->correctingImage =
                image(option.get(), answer.imageCorrect, kCorrectMarkWidth * shownWidth);
            if (option->correctingImage) {
                option->correctingImage->isVisible = false;
                option->correctingImage->x = 0.25 * shownWidth;
                option->correctingImage->y = 0.25 * shownHeight;
            }
        }
    }
}

void QuestionDrawing::drawResult(QuestionView& view, int correctCount, int wrongCount) {
    const QuestionCard& s = view.card_;
    const double centreX = platform_.content().width / 2.0;
    plat::DisplayPtr right = image(&view, s.correctResult, kResultIconWidth);
    plat::DisplayPtr wrong = image(&view, s.wrongResult, kResultIconWidth);
    const double iconX = 0.2 * centreX;
    const double iconHeight = right ? right->height() : kResultIconWidth;
    if (right) {
        right->x = iconX;
        right->y = -30.0;
    }
    if (wrong) {
        wrong->x = iconX;
        wrong->y = -30.0 + 1.5 * iconHeight;
    }
    text(&view, std::to_string(correctCount), iconX + kResultIconWidth, kResultIconY,
         kResultCountSize, std::nullopt, true);
    text(&view, std::to_string(wrongCount), iconX + kResultIconWidth,
         kResultIconY + 1.5 * iconHeight, kResultCountSize, std::nullopt, true);
    plat::DisplayPtr picture =
        image(&view, correctCount >= kPassMark ? s.resultCorrectImage : s.resultWrongImage,
              kResultPictureWidth);
    if (picture) {
        picture->x = iconX - 2.0 * kResultIconWidth;
        picture->y = kResultPictureY;
    }
}

}  // namespace cpr
