#include "app/quest/QuestionDetails.hpp"

#include <algorithm>
#include <utility>

#include "app/l10n/Localization.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/core/Tween.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

namespace {

// Layout constants, fractions of the content width W or height H unless a unit is named.
constexpr double QUESTION_Y = -0.2;            // H
constexpr double OPTIONAL_QUESTION_Y = -0.25;  // H
constexpr double QUESTION_SIZE = 18.0;
constexpr double OPTION_TEXT_SIZE = 16.0;
constexpr double PICTURE_WIDTH = 0.2;        // W, "imageText" options
constexpr double PICTURE_TEXT_BELOW = 0.65;  // picture heights below the picture's centre
constexpr double LINE_HEIGHT = 1.25;         // font sizes, one line of an option text
constexpr double CHARACTER_WIDTH = 355.5;    // units, the picture under the body spots
constexpr double SPOT_WIDTH = 0.3;           // of the character's width
constexpr double SPOT_STEP_EXTRA = 30.0;     // units added to half a spot picture's width
constexpr double DESC_GAP = 10.0;            // units under the question text
constexpr double WIDE_TEXT = 0.7;            // W
constexpr double SITUATION_WIDTH = 0.22;     // W
constexpr double CAPTION_GAP = 20.0;         // units under the situation picture
constexpr double ARROW_WIDTH = 0.03;         // W
constexpr double INDICATE_BOX_WIDTH = 0.05;  // W
constexpr double INDICATE_ROW_GAP = 10.0;    // units between option rows
constexpr double MULTIPLE_BOX_WIDTH = 0.07;  // W
constexpr double MULTIPLE_TEXT_SIZE = 18.0;
constexpr double CORRECT_MARK_WIDTH = 0.4;  // of the option picture's width
constexpr double REVIEW_GREY = 0.5;
constexpr double SPREAD_SCALE = 0.4;
constexpr double RESULT_ICON_WIDTH = 60.0;      // units
constexpr double RESULT_PICTURE_WIDTH = 200.0;  // units
constexpr double RESULT_COUNT_SIZE = 48.0;

constexpr const char* kCorrectMark = "total_correct.png";
constexpr const char* kBoxPlain = "MC_Q4_box_blue.png";
constexpr const char* kBoxChosen = "MC_Q4_box_red.png";
constexpr const char* kVictim = "victim.png";
constexpr const char* kArrow = "rightArrow.png";

std::string key(int n, const std::string& rest) {
    return "question_Q" + std::to_string(n) + rest;
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

double imageTextSize(int n) {
    if (n == 21 || n == 24 || n == 25 || n == 26) return 12.0;
    if (n == 15 || n == 20 || n == 22 || n == 23) return 14.0;
    return OPTION_TEXT_SIZE;
}

// ---- the bank -----------------------------------------------------------------------------

struct BankRow {
    int n;
    const char* type;
    std::vector<std::string> pictures;  // without "_blue.png" / "_red.png"; boxes: empty
    std::vector<int> correct;
    std::vector<int> textKeys;  // option texts by key number, in option order
    int boxes = 0;
};

std::vector<std::string> lettered(const std::string& stem, const std::string& letters) {
    std::vector<std::string> out;
    for (char c : letters)
        out.push_back(stem + c);
    return out;
}

std::vector<BankRow> bankRows() {
    const std::vector<int> k4{1, 2, 3, 4};
    auto abcd = [](int n) { return lettered("MC_Q" + std::to_string(n), "abcd"); };
    return {
        {1, "imageText", abcd(1), {3}, k4},
        {2, "imageText", abcd(2), {2}, {2, 1, 4, 3}},
        {3, "optional", lettered("MC_Q3", "abcde"), {2, 3}, {}},
        {4, "indicate", {}, {3}, k4, 4},
        {5, "optional", lettered("MC_Q5", "acedb"), {2, 5}, {}},
        {6, "indicate", {}, {3}, k4, 4},
        {7, "indicate", {}, {3}, k4, 4},
        {8, "indicate", {}, {3}, k4, 4},
        {9, "imageText", {"MC_Q9_left", "MC_Q9_right"}, {1}, {1, 2}},
        {10, "imageText", abcd(10), {4}, k4},
        {11, "optional", lettered("MC_Q11", "bedac"), {4}, {}},
        {12, "multiple", {}, {4}, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {13, "imageText", abcd(13), {3}, k4},
        {14, "imageText", abcd(13), {2}, k4},
        {15, "imageText", abcd(15), {1}, k4},
        {16, "multiple", {}, {4}, k4, 4},
        {17, "multiple", {}, {1}, k4, 4},
        {18, "imageText", abcd(18), {3}, k4},
        {19, "imageText", abcd(19), {3}, {}},
        {20, "imageText", abcd(20), {4}, k4},
        {21, "imageText", abcd(21), {2}, k4},
        {22, "imageText", abcd(22), {3}, k4},
        {23, "imageText", abcd(23), {1}, k4},
        {24, "imageText", abcd(24), {4}, k4},
        {25, "imageText", abcd(25), {2}, k4},
        {26, "imageText", abcd(26), {1}, k4},
    };
}

Question questionFrom(const BankRow& row, const Localization& loc) {
    Question q;
    q.questionIndex = row.n;
    q.questionType = row.type;
    q.title = loc.text("question_title_" + std::to_string(row.n));
    q.question = loc.text(key(row.n, ""));
    q.correctIndex = row.correct;
    std::size_t count = row.boxes > 0 ? static_cast<std::size_t>(row.boxes) : row.pictures.size();
    for (std::size_t i = 0; i < count; ++i) {
        AnswerOption option;
        if (row.boxes > 0) {
            option.imagePath = kBoxPlain;
            option.imageChoose = kBoxChosen;
        } else {
            option.imagePath = row.pictures[i] + "_blue.png";
            option.imageChoose = row.pictures[i] + "_red.png";
        }
        int number = static_cast<int>(i) + 1;
        if (contains(row.correct, number)) option.imageCorrect = kCorrectMark;
        if (q.questionType != "optional") {
            option.imageDesc = row.textKeys.empty()
                                   ? std::string()
                                   : loc.text(key(row.n, "_A" + std::to_string(row.textKeys[i])));
        }
        q.answer.push_back(std::move(option));
    }
    if (row.n == 12) q.answer[7].imageChoose = "tick.png";
    if (q.questionType == "optional") {
        q.characterImage = kVictim;
        q.questionDesc = row.n == 11 ? std::string() : loc.text(key(row.n, "_Desc"));
    }
    if (q.questionType == "indicate") {
        const char* picture = row.n <= 6 ? "MC_Q4_no_response.png" : "MC_Q7_chest_compression.png";
        q.image.push_back({picture, loc.text(key(row.n, "_Desc"))});
        q.indicate = kArrow;
    }
    return q;
}

// ---- quest result as a record -------------------------------------------------------------

plat::Value intList(const std::vector<int>& list) {
    auto table = plat::Table::make();
    for (int v : list)
        table->push(v);
    return table;
}

std::vector<int> intsFrom(const plat::Value& value) {
    std::vector<int> out;
    if (!value.isTable()) return out;
    for (const plat::Value& v : value.asTable()->items())
        out.push_back(static_cast<int>(v.asNumber()));
    return out;
}

plat::Value optionValue(const AnswerOption& o) {
    auto t = plat::Table::make();
    t->set("imagePath", o.imagePath);
    t->set("imageChoose", o.imageChoose);
    if (!o.imageCorrect.empty()) t->set("imageCorrect", o.imageCorrect);
    if (o.imageDesc) t->set("imageDesc", *o.imageDesc);
    if (o.numFrames > 0) {
        t->set("width", o.width);
        t->set("height", o.height);
        t->set("numFrames", o.numFrames);
        t->set("time", o.time);
        t->set("contentWidth", o.contentWidth);
        t->set("contentHeight", o.contentHeight);
    }
    return t;
}

AnswerOption optionFrom(const plat::Value& v) {
    AnswerOption o;
    o.imagePath = v["imagePath"].asString();
    o.imageChoose = v["imageChoose"].asString();
    o.imageCorrect = v["imageCorrect"].asString();
    if (v["imageDesc"].isString()) o.imageDesc = v["imageDesc"].asString();
    o.width = v["width"].asNumber();
    o.height = v["height"].asNumber();
    o.numFrames = static_cast<int>(v["numFrames"].asNumber());
    o.time = v["time"].asNumber();
    o.contentWidth = v["contentWidth"].asNumber();
    o.contentHeight = v["contentHeight"].asNumber();
    return o;
}

plat::Value recordValue(const WrongAnswer& r) {
    auto t = plat::Table::make();
    t->set("title", r.title);
    t->set("questionIndex", r.questionIndex);
    t->set("questionType", r.questionType);
    t->set("question", r.question);
    auto answers = plat::Table::make();
    for (const AnswerOption& o : r.answer)
        answers->push(optionValue(o));
    t->set("answer", answers);
    t->set("correctIndex", intList(r.correctIndex));
    t->set("characterImage", r.characterImage);
    if (r.questionDesc) t->set("questionDesc", *r.questionDesc);
    auto images = plat::Table::make();
    for (const QuestionImage& i : r.questionImage) {
        images->push(plat::Table::object({{"imagePath", i.imagePath}, {"imageDesc", i.imageDesc}}));
    }
    t->set("questionImage", images);
    t->set("indicate", r.indicate);
    t->set("spreadImage", r.spreadImage);
    t->set("userSelectWrongTable", intList(r.userSelectWrongTable));
    return t;
}

WrongAnswer recordFrom(const plat::Value& v) {
    WrongAnswer r;
    r.title = v["title"].asString();
    r.questionIndex = static_cast<int>(v["questionIndex"].asNumber());
    r.questionType = v["questionType"].asString();
    r.question = v["question"].asString();
    if (v["answer"].isTable()) {
        for (const plat::Value& o : v["answer"].asTable()->items())
            r.answer.push_back(optionFrom(o));
    }
    r.correctIndex = intsFrom(v["correctIndex"]);
    r.characterImage = v["characterImage"].asString();
    if (v["questionDesc"].isString()) r.questionDesc = v["questionDesc"].asString();
    if (v["questionImage"].isTable()) {
        for (const plat::Value& i : v["questionImage"].asTable()->items()) {
            r.questionImage.push_back({i["imagePath"].asString(), i["imageDesc"].asString()});
        }
    }
    r.indicate = v["indicate"].asString();
    r.spreadImage = v["spreadImage"].asString();
    r.userSelectWrongTable = intsFrom(v["userSelectWrongTable"]);
    return r;
}

void showChosen(OptionView& option, bool chosen) {
    if (option.choosingImage) option.choosingImage->isVisible = chosen;
    if (option.answerImage) option.answerImage->isVisible = !chosen || !option.choosingImage;
}

}  // namespace

// ---- bank and cards -----------------------------------------------------------------------

std::vector<Question> buildQuestionBank(const Localization& localization) {
    std::vector<Question> bank;
    for (const BankRow& row : bankRows())
        bank.push_back(questionFrom(row, localization));
    return bank;
}

QuestionCard cardOf(const Question& q, plat::DisplayPtr confirmBtn) {
    QuestionCard s;
    s.questionTitle = q.title;
    s.questionIndex = q.questionIndex;
    s.questionType = q.questionType;
    s.question = q.question;
    s.answer = q.answer;
    s.correctIndex = q.correctIndex;
    s.characterImage = q.characterImage;
    s.questionDesc = q.questionDesc;
    s.questionImage = q.image;
    s.indicate = q.indicate;
    s.spreadSheet = q.spreadImage;
    s.correctResult = q.resultCorrect;
    s.wrongResult = q.resultWrong;
    s.resultCorrectImage = q.resultCorrectImage;
    s.resultWrongImage = q.resultWrongImage;
    s.confirmBtn = std::move(confirmBtn);
    return s;
}

QuestionCard cardOf(const WrongAnswer& r, bool fromFields) {
    QuestionCard s;
    s.questionTitle = r.title;
    s.questionIndex = r.questionIndex;
    s.questionType = r.questionType;
    s.question = r.question;
    s.answer = r.answer;
    s.correctIndex = r.correctIndex;
    s.characterImage = r.characterImage;
    s.questionDesc = r.questionDesc;
    s.questionImage = r.questionImage;
    s.indicate = r.indicate;
    // The record itself carries its sheet as spreadImage, which the renderer does not read.
    if (fromFields) s.spreadSheet = r.spreadImage;
    s.userSelectWrongTable = r.userSelectWrongTable;
    return s;
}

plat::Value toValue(const QuestResult& result) {
    auto list = plat::Table::make();
    for (const WrongAnswer& r : result.wrongAnswers)
        list->push(recordValue(r));
    return plat::Table::array({plat::Value(list), result.correct, result.wrong});
}

QuestResult questResultFrom(const plat::Value& value) {
    QuestResult result;
    if (value[1].isTable()) {
        for (const plat::Value& r : value[1].asTable()->items()) {
            result.wrongAnswers.push_back(recordFrom(r));
        }
    }
    result.correct = static_cast<int>(value[2].asNumber());
    result.wrong = static_cast<int>(value[3].asNumber());
    return result;
}

// ---- the view -----------------------------------------------------------------------------

QuestionView::QuestionView(QuestionDetails& details, QuestionCard card)
    : details_(details), card_(std::move(card)) {}

int QuestionView::getCorrectIndex() const {
    return details_.correct_;
}
int QuestionView::getWrongIndex() const {
    return details_.wrong_;
}
bool QuestionView::checkCorrectFnc() {
    return details_.mark(*this);
}

// ---- the module ---------------------------------------------------------------------------

struct QuestionDetails::Layout {
    double W = 0.0, H = 0.0;
    bool review = false;
    plat::DisplayPtr questionText;
};

QuestionDetails::QuestionDetails(App& app)
    : app_(app),
      platform_(app.platform()),
      globalFunction_(app.require<GlobalFunction>()),
      displayUtility_(app.require<DisplayUtility>()) {}

plat::GroupPtr QuestionDetails::createTitleGroup(const std::string& title) {
    auto group = plat::Group::create();
    text(group.get(), title, 0.0, 0.0, kTitleSize, std::nullopt, true);
    return group;
}

void QuestionDetails::initData() {
    correct_ = 0;
    wrong_ = 0;
}

plat::DisplayPtr QuestionDetails::image(plat::Group* parent, const std::string& file,
                                        double width) {
    if (file.empty()) return nullptr;
    return displayUtility_.loadImageWithWidth(parent, std::string(kQuestionImageDir) + file, width);
}

plat::DisplayPtr QuestionDetails::text(plat::Group* parent, const std::string& s, double x,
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

QuestionViewPtr QuestionDetails::getQuestionType(QuestionCard card, bool review, bool reset) {
    if (!review) choice_.clear();
    if (reset) wrongAnswers_.clear();
    auto view = std::make_shared<QuestionView>(*this, std::move(card));
    const QuestionCard& s = view->card_;
    if (s.questionType == "optional") {
        view->correct_ = s.correctIndex;
    } else if (!s.correctIndex.empty()) {
        view->correct_ = {s.correctIndex.front()};
    }

    Layout layout;
    layout.W = platform_.content().width;
    layout.H = platform_.content().height;
    layout.review = review;
    if (s.questionType != "result") {
        double y = (s.questionType == "optional" ? OPTIONAL_QUESTION_Y : QUESTION_Y) * layout.H;
        layout.questionText = text(view.get(), s.question, 0.0, y, QUESTION_SIZE, layout.W, true);
    }

    if (s.questionType == "imageText") {
        drawImageText(*view, layout);
    } else if (s.questionType == "optional") {
        drawOptional(*view, layout);
    } else if (s.questionType == "indicate") {
        drawIndicate(*view, layout);
    } else if (s.questionType == "multiple") {
        drawMultiple(*view, layout);
    } else if (s.questionType == "spread") {
        drawSpread(*view, layout);
    } else if (s.questionType == "result") {
        drawResult(*view);
    }

    if (review) showReviewState(*view);
    return view;
}

OptionViewPtr QuestionDetails::makeOption(QuestionView& view, const AnswerOption& answer, int index,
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

void QuestionDetails::addCorrectMark(QuestionView& view, OptionView& option, bool onPicture) {
    const AnswerOption& answer = view.card_.answer[static_cast<std::size_t>(option.index - 1)];
    plat::DisplayPtr picture = option.answerImage;
    if (answer.imageCorrect.empty()) {
        if (view.card_.questionType == "spread") return;
        plat::Color grey(REVIEW_GREY, REVIEW_GREY, REVIEW_GREY);
        if (option.answerImage) option.answerImage->tint = grey;
        if (option.choosingImage) option.choosingImage->tint = grey;
        return;
    }
    if (!picture) return;
    option.correctingImage =
        image(&option, answer.imageCorrect, CORRECT_MARK_WIDTH * picture->width());
    if (!option.correctingImage) return;
    option.correctingImage->isVisible = false;
    option.correctingImage->x = picture->x + (onPicture ? 0.0 : 0.25 * picture->width());
    option.correctingImage->y = picture->y + (onPicture ? 0.0 : 0.25 * picture->height());
}

void QuestionDetails::showReviewState(QuestionView& view) {
    for (const OptionViewPtr& option : view.options_) {
        if (contains(view.card_.userSelectWrongTable, option->index)) showChosen(*option, true);
    }
    for (const OptionViewPtr& option : view.options_) {
        if (option->correctingImage) {
            option->correctingImage->isVisible = true;
            option->correctingImage->toFront();
        }
    }
}

void QuestionDetails::drawImageText(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    const double pictureWidth = PICTURE_WIDTH * layout.W;
    double x = 0.0, previousWidth = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, pictureWidth, view);
        double pictureHeight = option->answerImage ? option->answerImage->height() : 0.0;
        const double size = imageTextSize(n);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), 0.0,
                                      PICTURE_TEXT_BELOW * pictureHeight, size, pictureWidth, true);
        // A text that wraps grows downwards: its first line keeps the place of a single line.
        label->y += std::max(0.0, label->height() - size * LINE_HEIGHT) / 2.0;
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
        if (!layout.review)
            attachTapHandling(view, option);
        else
            addCorrectMark(view, *option, false);
    }
    if (n == 19) view.y += 0.1 * view.height();
}

void QuestionDetails::drawOptional(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    if (s.questionDesc && layout.questionText) {
        double y = layout.questionText->y + layout.questionText->height() / 2.0 + DESC_GAP;
        text(&view, *s.questionDesc, 0.0, y, OPTION_TEXT_SIZE, WIDE_TEXT * layout.W, true);
    }
    const double C = CHARACTER_WIDTH;
    plat::DisplayPtr character = image(&view, s.characterImage, C);
    const double Hc = character ? character->height() : 0.0;
    if (character) character->y = 0.25 * Hc;

    const double pictureWidth = SPOT_WIDTH * C;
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
        cx += pictureWidth / 2.0 + SPOT_STEP_EXTRA;
        if (!layout.review)
            attachTapHandling(view, option);
        else
            addCorrectMark(view, *option, false);
    }
}

void QuestionDetails::drawIndicate(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const int n = s.questionIndex;
    auto situation = plat::Group::create(&view);
    double pictureHeight = 0.0;
    if (!s.questionImage.empty()) {
        const QuestionImage& shown = s.questionImage.front();
        plat::DisplayPtr picture =
            image(situation.get(), shown.imagePath, SITUATION_WIDTH * layout.W);
        if (picture) {
            picture->x = -1.25 * picture->width();
            pictureHeight = picture->height();
            NewTextOptions caption;
            caption.parent = situation.get();
            caption.text = shown.imageDesc;
            caption.x = picture->x;
            caption.y = pictureHeight / 2.0 + CAPTION_GAP;
            caption.fontSize = OPTION_TEXT_SIZE;
            caption.width = WIDE_TEXT * layout.W;
            caption.align = plat::TextAlign::Center;
            caption.glowColor = {1.0, 0.0, 0.0};
            globalFunction_.newText(caption)->setFillColor(plat::Color(1.0f, 0.0f, 0.0f));
            plat::DisplayPtr arrow = image(situation.get(), s.indicate, ARROW_WIDTH * layout.W);
            if (arrow) arrow->x = picture->x + 0.75 * picture->width();
        }
    }
    double y = -0.25 * pictureHeight;
    const double boxWidth = INDICATE_BOX_WIDTH * layout.W;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        OptionViewPtr option =
            makeOption(view, s.answer[i], static_cast<int>(i) + 1, boxWidth, view);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), 0.0, 0.0,
                                      OPTION_TEXT_SIZE, WIDE_TEXT * layout.W, false);
        label->x = 0.75 * boxWidth + label->width() / 2.0;
        option->y = y;
        y += (option->answerImage ? option->answerImage->height() : 0.0) + INDICATE_ROW_GAP;
        if (n == 7 || n == 8) option->x += 0.08 * option->width();
        if (!layout.review)
            attachTapHandling(view, option);
        else
            addCorrectMark(view, *option, true);
    }
    if (n == 7 || n == 8) {
        situation->x += 0.1 * situation->width();
        situation->y += 0.1 * situation->height();
    }
}

void QuestionDetails::drawMultiple(QuestionView& view, Layout& layout) {
    const QuestionCard& s = view.card_;
    const double boxWidth = MULTIPLE_BOX_WIDTH * layout.W;
    const bool twoRows = s.answer.size() == 8;
    double x = 0.0, row = 0.0;
    for (std::size_t i = 0; i < s.answer.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        OptionViewPtr option = makeOption(view, s.answer[i], number, boxWidth, view);
        plat::DisplayPtr label = text(option.get(), s.answer[i].imageDesc.value_or(""), boxWidth,
                                      0.0, MULTIPLE_TEXT_SIZE, std::nullopt, true);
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
        if (!layout.review)
            attachTapHandling(view, option);
        else
            addCorrectMark(view, *option, true);
    }
    if (s.questionIndex == 12) view.y += 0.2 * view.height();
}

void QuestionDetails::drawSpread(QuestionView& view, Layout& layout) {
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
            sequence.time = answer.time > 0.0 ? answer.time : 1000.0;
            auto sprite = plat::Sprite::create(platform_, sheet, {sequence}, option.get());
            if (!sprite) return nullptr;
            sprite->xScale = sprite->yScale = SPREAD_SCALE;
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
        double shownWidth = option->answerImage ? option->answerImage->width() * SPREAD_SCALE : 0.0;
        double shownHeight =
            option->answerImage ? option->answerImage->height() * SPREAD_SCALE : 0.0;
        text(option.get(), answer.imageDesc.value_or(""), 0.0, 0.4 * shownHeight,
             n == 24 ? 12.0 : 14.0, shownWidth, true);
        double optionWidth = option->width();
        if (count == 2) {
            option->x = (i == 0 ? -0.5 : 0.5) * optionWidth;
        } else {
            x = i == 0 ? -0.75 * optionWidth : x + 0.5 * optionWidth;
            option->x = x;
        }
        if (!layout.review) {
            attachTapHandling(view, option);
        } else if (!answer.imageCorrect.empty() && option->answerImage) {
            option->correctingImage =
                image(option.get(), answer.imageCorrect, CORRECT_MARK_WIDTH * shownWidth);
            if (option->correctingImage) {
                option->correctingImage->isVisible = false;
                option->correctingImage->x = 0.25 * shownWidth;
                option->correctingImage->y = 0.25 * shownHeight;
            }
        }
    }
}

void QuestionDetails::drawResult(QuestionView& view) {
    const QuestionCard& s = view.card_;
    const double centreX = platform_.content().width / 2.0;
    plat::DisplayPtr right = image(&view, s.correctResult, RESULT_ICON_WIDTH);
    plat::DisplayPtr wrong = image(&view, s.wrongResult, RESULT_ICON_WIDTH);
    const double iconX = 0.2 * centreX;
    const double iconHeight = right ? right->height() : RESULT_ICON_WIDTH;
    if (right) {
        right->x = iconX;
        right->y = -30.0;
    }
    if (wrong) {
        wrong->x = iconX;
        wrong->y = -30.0 + 1.5 * iconHeight;
    }
    text(&view, std::to_string(correct_), iconX + RESULT_ICON_WIDTH, -30.0, RESULT_COUNT_SIZE,
         std::nullopt, true);
    text(&view, std::to_string(wrong_), iconX + RESULT_ICON_WIDTH, -30.0 + 1.5 * iconHeight,
         RESULT_COUNT_SIZE, std::nullopt, true);
    plat::DisplayPtr picture =
        image(&view, correct_ >= kPassMark ? s.resultCorrectImage : s.resultWrongImage,
              RESULT_PICTURE_WIDTH);
    if (picture) {
        picture->x = iconX - 2.0 * RESULT_ICON_WIDTH;
        picture->y = 20.0;
    }
}

// ---- answering ----------------------------------------------------------------------------

void QuestionDetails::attachTapHandling(QuestionView& view, const OptionViewPtr& option) {
    std::weak_ptr<plat::DisplayObject> weakView = view.shared_from_this();
    OptionView* raw = option.get();
    option->onTouch = [this, weakView, raw](const plat::TouchEvent& event) {
        auto viewObject = weakView.lock();
        if (!viewObject) return true;
        if (event.phase == plat::TouchPhase::Began && raw->choosingImage) {
            platform_.tweens().cancelAll(raw->choosingImage.get());
            raw->choosingImage->setSize(raw->orgWidth, raw->orgHeight);
        } else if (event.phase == plat::TouchPhase::Ended) {
            onOptionReleased(static_cast<QuestionView&>(*viewObject), *raw);
        }
        return true;
    };
}

void QuestionDetails::onOptionReleased(QuestionView& view, OptionView& option) {
    if (option.choosingImage) {
        plat::DisplayPtr chosen = option.choosingImage;
        double w = option.orgWidth, h = option.orgHeight;
        plat::Tweens& tweens = platform_.tweens();
        plat::TweenParams grow;
        grow.time = kTapGrowTime;
        grow.width = w * kTapGrowScale;
        grow.height = h * kTapGrowScale;
        grow.onComplete = [&tweens, w, h](plat::DisplayObject& grown) {
            plat::TweenParams shrink;
            shrink.time = kTapGrowTime;
            shrink.width = w;
            shrink.height = h;
            tweens.to(grown.shared_from_this(), shrink);
        };
        tweens.cancelAll(chosen.get());
        tweens.to(chosen, grow);
    }
    option.isTouched = !option.isTouched;
    if (!option.optional) {
        if (option.isTouched) {
            for (const OptionViewPtr& other : view.options_) {
                other->isTouched = false;
                showChosen(*other, false);
            }
            option.isTouched = true;
            showChosen(option, true);
            choice_ = {option.index};
        } else {
            showChosen(option, false);
            choice_.clear();
        }
    } else if (option.isTouched) {
        showChosen(option, true);
        if (!contains(choice_, option.index)) choice_.push_back(option.index);
    } else {
        showChosen(option, false);
        choice_.erase(std::remove(choice_.begin(), choice_.end(), option.index), choice_.end());
    }
    updateConfirm(view);
}

void QuestionDetails::updateConfirm(QuestionView& view) {
    if (view.card_.confirmBtn) view.card_.confirmBtn->isVisible = !choice_.empty();
}

bool QuestionDetails::mark(QuestionView& view) {
    const QuestionCard& s = view.card_;
    if (s.questionIndex > kQuestionCount) return true;
    if (choice_.empty()) {
        platform_.get<plat::Alerts>().show("Notice", "Please Select an answer", {"OK"});
        return false;
    }
    bool correct = choice_.size() == view.correct_.size() &&
                   std::all_of(view.correct_.begin(), view.correct_.end(),
                               [this](int c) { return contains(choice_, c); });
    if (correct) {
        ++correct_;
        return true;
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
    return true;
}

}  // namespace cpr
