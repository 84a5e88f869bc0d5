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
constexpr double kCaptionSideGap = 3.0;           // units each side: the cards stand edge to edge
constexpr double kCharacterWidth = 355.5;         // units, the picture under the body spots
constexpr double kSpotWidth = 0.3;                // of the character's width
constexpr double kSpotStepExtra = 30.0;           // units added to half a spot picture's width
constexpr double kDescGap = 10.0;                 // units under the question text
constexpr double kWideText = 0.7;                 // W
constexpr double kQuestionWidth = 0.8;            // W: inside the window, clear of the home icon
constexpr double kWindowHalf = 0.45;              // W: from the view's origin to the window's side
constexpr double kWindowPadding = 10.0;           // units kept free inside the window's side
// Where a question's view and its buttons lie (the screens of the quest): the view's origin
// at 0.4 H + 20, the buttons' tops a little above 0.85 H.
constexpr double kQuestOriginY = 0.4;       // H
constexpr double kQuestOriginDrop = 20.0;   // units
constexpr double kQuestButtonsTop = 0.79;   // H
constexpr double kFigureGap = 6.0;          // units between the figure and texts or buttons
constexpr double kSituationWidth = 0.22;    // W
constexpr double kCaptionGap = 20.0;        // units under the situation picture
constexpr double kArrowWidth = 0.03;        // W
constexpr double kIndicateBoxWidth = 0.05;  // W
constexpr double kIndicateRowGap = 10.0;    // units between option rows
constexpr double kMultipleBoxWidth = 0.07;  // W
constexpr double kMultipleTextSize = 18.0;  // units
constexpr double kGridLabelGap = 6.0;       // units from a grid box to its label
constexpr double kGridColumnGap = 14.0;     // units from a grid label to the next box
constexpr double kCorrectMarkWidth = 0.4;   // of the option picture's width
constexpr double kReviewGrey = 0.5;         // grey level of the options that were not correct
// A chosen picture is a tick in a box; greyed it still reads as "right", so a wrongly chosen
// option carries this cross where a correct one carries its mark.
constexpr const char* kWrongMark = "wrong_mark.png";
// The situation's caption: white on a red glow. Red letters on the blue window read at about
// 1.2:1; white ones at 4.7:1, and the glow keeps the caption's warning red around them.
const plat::Color kCautionText(1.0f, 1.0f, 1.0f);
constexpr double kSpreadScale = 0.4;           // of the frames' natural size
constexpr double kSpreadTextSize = 14.0;       // units (12 for question 24)
constexpr double kSpreadCycleTime = 1000.0;    // ms, when an option names none
constexpr double kResultIconWidth = 60.0;      // units
constexpr double kResultIconY = -30.0;         // units, the correct icon; the wrong one lower
constexpr double kResultPictureWidth = 200.0;  // units
constexpr double kResultPictureY = 20.0;       // units
constexpr double kResultCountSize = 48.0;      // units

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::size_t indexIn(const plat::Group& parent, const plat::DisplayObject& child) {
    const auto& children = parent.children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == &child) return i;
    }
    return children.size();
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
        layout.questionText =
            text(&view, s.question, 0.0, y, kQuestionSize, kQuestionWidth * layout.W, true);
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
        if (picture) {
            addWrongMark(view, option, picture->x + (onPicture ? 0.0 : 0.25 * picture->width()),
                         picture->y + (onPicture ? 0.0 : 0.25 * picture->height()),
                         kCorrectMarkWidth * picture->width());
        }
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

void QuestionDrawing::addWrongMark(QuestionView& view, OptionView& option, double x, double y,
                                   double width) {
    if (!contains(view.card_.userSelectWrongTable, option.index)) return;
    option.wrongImage = image(&option, kWrongMark, width);
    if (!option.wrongImage) return;
    option.wrongImage->name = "wrongMark";
    option.wrongImage->isVisible = false;
    option.wrongImage->x = x;
    option.wrongImage->y = y;
}

void QuestionDrawing::showReviewState(QuestionView& view) {
    for (const OptionViewPtr& option : view.options_) {
        if (contains(view.card_.userSelectWrongTable, option->index)) option->showChosen(true);
    }
    for (const OptionViewPtr& option : view.options_) {
        for (const plat::DisplayPtr& mark : {option->correctingImage, option->wrongImage}) {
            if (!mark) continue;
            mark->isVisible = true;
            mark->toFront();
        }
    }
}

void QuestionDrawing::drawImageText(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    const double pictureWidth = kPictureWidth * layout.sizing();
    double x = 0.0, previousWidth = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, pictureWidth, view);
        double pictureHeight = option->answerImage ? option->answerImage->height() : 0.0;
        const double size = imageTextSize(n);
        plat::DisplayPtr label =
            text(option.get(), s.answer[i].imageDesc.value_or(""), 0.0,
                 kPictureTextBelow * pictureHeight, size, pictureWidth - 2 * kCaptionSideGap, true);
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
        // A tenth of the option's height below the origin, the height it has with one line of
        // text: a longer text must not move its card.
        const double oneLine =
            label->height() > 0.0
                ? pictureHeight / 2.0 + kPictureTextBelow * pictureHeight + size * kLineHeight / 2.0
                : pictureHeight;
        option->y = 0.1 * std::max(pictureHeight, oneLine);
        finishOption(view, layout, option, false);
    }
    if (n == 19) view.y += 0.1 * view.height();
}

void QuestionDrawing::drawOptional(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    plat::DisplayPtr desc;
    if (s.questionDesc && layout.questionText) {
        // The line's top stands kDescGap under the question, however many lines either has.
        double y = layout.questionText->y + layout.questionText->height() / 2.0 + kDescGap;
        desc = text(&view, *s.questionDesc, 0.0, y, kOptionTextSize, kWideText * layout.W, true);
        desc->y += desc->height() / 2.0;
    }
    double C = kCharacterWidth;
    plat::DisplayPtr character = image(&view, s.characterImage, C);
    double Hc = character ? character->height() : 0.0;
    double figureY = 0.25 * Hc;
    if (character && Hc > 0.0) {
        // The figure stands a quarter of its height below the origin. Where that would reach
        // under the buttons or up into the question's lines, it moves into the room between
        // them, and shrinks with its spots as a whole when that room is lower than it.
        const double origin = kQuestOriginY * layout.H + kQuestOriginDrop;
        const double bottom = kQuestButtonsTop * layout.H - kFigureGap - origin;
        double top = -0.25 * Hc;
        if (layout.questionText) {
            double textBottom = layout.questionText->y + layout.questionText->height() / 2.0;
            if (desc) textBottom = desc->y + desc->height() / 2.0;
            top = std::max(top, textBottom + kFigureGap);
        }
        const double fit = std::min(1.0, (bottom - top) / Hc);
        if (fit > 0.0 && fit < 1.0) {
            C *= fit;
            Hc *= fit;
            character->setSize(C, Hc);
        }
        figureY = std::max(top + Hc / 2.0, std::min(0.25 * Hc, bottom - Hc / 2.0));
        character->y = figureY;
    }
    const double pictureWidth = kSpotWidth * C;
    double cx = -0.55 * C, cy = figureY;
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
    // The spots reach further left than right of the figure: the whole is centred instead.
    double left = character ? character->x - C / 2.0 : 0.0, right = -left;
    for (const OptionViewPtr& option : view.options_) {
        if (!option->answerImage) continue;
        left = std::min(left, option->answerImage->x - option->answerImage->width() / 2.0);
        right = std::max(right, option->answerImage->x + option->answerImage->width() / 2.0);
    }
    const double shift = -(left + right) / 2.0;
    if (character) character->x += shift;
    for (const OptionViewPtr& option : view.options_)
        option->x += shift;
}

void QuestionDrawing::drawIndicate(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    auto situation = plat::Group::create(&view);
    double pictureHeight = 0.0;
    if (!s.questionImage.empty()) {
        const QuestionImage& shown = s.questionImage.front();
        plat::DisplayPtr picture =
            image(situation.get(), shown.imagePath, kSituationWidth * layout.sizing());
        if (picture) {
            picture->x = -1.25 * picture->width();
            pictureHeight = picture->height();
            NewTextOptions caption;
            caption.parent = situation.get();
            caption.text = shown.imageDesc;
            caption.x = picture->x;
            caption.y = pictureHeight / 2.0 + kCaptionGap;
            caption.fontSize = kOptionTextSize;
            // Centred under the picture and inside the window's side.
            const double windowLeft = -kWindowHalf * layout.W + kWindowPadding;
            caption.width = std::min(kWideText * layout.W, 2.0 * (picture->x - windowLeft));
            caption.align = plat::TextAlign::Center;
            caption.glowColor = {0.85, 0.0, 0.0};
            globalFunction_.newText(caption)->setFillColor(kCautionText);
            plat::DisplayPtr arrow =
                image(situation.get(), s.indicate, kArrowWidth * layout.sizing());
            if (arrow) arrow->x = picture->x + 0.75 * picture->width();
        }
    }
    double y = -0.25 * pictureHeight;
    const double boxWidth = kIndicateBoxWidth * layout.sizing();
    std::vector<GlowTextPtr> labels;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        OptionViewPtr option =
            makeOption(view, s.answer[i], static_cast<int>(i) + 1, boxWidth, view);
        const double boxHeight = option->answerImage ? option->answerImage->height() : boxWidth;
        // The text keeps inside the window and to its own row, wrapping and shrinking there.
        const double shift = n == 7 || n == 8 ? 0.08 * boxWidth : 0.0;
        const double labelLeft = 0.75 * boxWidth + shift;
        NewTextOptions labelOptions;
        labelOptions.parent = option.get();
        labelOptions.text = s.answer[i].imageDesc.value_or("");
        labelOptions.fontSize = kOptionTextSize;
        labelOptions.width =
            std::min(kWideText * layout.W, kWindowHalf * layout.W - kWindowPadding - labelLeft);
        labelOptions.height = boxHeight + kIndicateRowGap - 2.0;
        labelOptions.align = plat::TextAlign::Left;
        auto label = globalFunction_.newText(labelOptions);
        label->x = 0.75 * boxWidth + label->width() / 2.0;
        labels.push_back(label);
        option->y = y;
        y += (option->answerImage ? option->answerImage->height() : 0.0) + kIndicateRowGap;
        if (n == 7 || n == 8) option->x += 0.08 * option->width();
        finishOption(view, layout, option, true);
    }
    // Texts that had to shrink into their rows set the size for all, so that the options read
    // alike.
    double smallest = kOptionTextSize;
    for (const GlowTextPtr& label : labels)
        smallest = std::min(smallest, label->sharp()->fontSize());
    for (GlowTextPtr& label : labels) {
        if (label->sharp()->fontSize() == smallest) continue;
        plat::TextOptions options = label->sharp()->options();
        NewTextOptions again;
        again.text = options.text;
        again.fontSize = smallest;
        again.width = options.width;
        again.height = options.height;
        again.align = options.align;
        again.x = label->x;
        again.y = label->y;
        plat::Group* parent = label->parent();
        const std::size_t at = indexIn(*parent, *label);
        label->removeSelf();
        auto replaced = globalFunction_.newText(again);
        parent->insert(at, replaced);
    }
    if (n == 7 || n == 8) {
        situation->x += 0.1 * situation->width();
        situation->y += 0.1 * situation->height();
    }
}

void QuestionDrawing::drawMultiple(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const double boxWidth = kMultipleBoxWidth * layout.sizing();
    const bool twoRows = s.answer.size() == 8;
    std::vector<OptionViewPtr> grid;
    double row = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, boxWidth, view);
        // In the column a text wraps inside the window (its left edge one box width right of
        // the box's centre, the column at -0.2 W).
        std::optional<double> wrap;
        if (!twoRows) {
            wrap = (kWindowHalf + 0.2) * layout.W - kWindowPadding - boxWidth;
        }
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), boxWidth,
                                      0.0, kMultipleTextSize, wrap, !twoRows ? false : true);
        if (twoRows) {
            // The label starts just after its own box, so that it reads as that box's.
            label->x = boxWidth / 2.0 + kGridLabelGap + label->width() / 2.0;
            grid.push_back(option);
        } else {
            label->x += label->width() / 2.0;
            if (i > 0) row += option->height();
            option->x = -0.2 * layout.W;
            option->y = row - option->height() / 2.0;
            finishOption(view, layout, option, true);
        }
    }
    if (twoRows) {
        // Two rows of four in shared columns, as wide as the widest option and a gap, so that
        // the rows line up and each label keeps its distance from the next box.
        double column = 0.0, height = 0.0;
        for (const OptionViewPtr& option : grid) {
            column = std::max(column, option->width() + kGridColumnGap);
            height = std::max(height, option->height());
        }
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const double x = (-2.0 + static_cast<double>(i % 4)) * column;
            grid[i]->x = x + 0.25 * column;
            grid[i]->y = i >= 4 ? height : 0.0;
            finishOption(view, layout, grid[i], true);
        }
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
        } else if (answer.imageCorrect.empty()) {
            addWrongMark(view, *option, 0.25 * shownWidth, 0.25 * shownHeight,
                         kCorrectMarkWidth * shownWidth);
        } else if (option->answerImage) {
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
