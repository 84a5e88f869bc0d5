/*
 * Tests that draw questions of the quest's bank through QuestionDetails, tap their options by
 * touch and then read back what was chosen, marked, recorded and laid out. The views hold the
 * pictures and the touch flags, while the current choice, both counts and the list of wrong
 * answers live in the one QuestionDetails module, so views drawn in one test share them. A usual
 * pass is draw, tap, checkCorrectFnc, then the counts or the list. A view has to be placed on the
 * stage before it can be tapped, and placing one removes the one before it.
 */
#include "app/quest/QuestionDetails.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "QuestSupport.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/DisplayObjects.hpp"

using cpr::QuestionCard;
using cpr::QuestionViewPtr;

namespace {

// What every object below `object` shows (pictures' paths, texts).
void collectShown(const plat::DisplayObject& object, std::vector<std::string>& out) {
    // An object with nothing to show returns an empty string and is left out, so the list holds
    // only real paths and texts.
    if (!object.shows().empty()) out.push_back(object.shows());
    if (auto* group = dynamic_cast<const plat::Group*>(&object)) {
        for (const plat::DisplayPtr& child : group->children())
            collectShown(*child, out);
    }
}

// QuestFixture's constructor has finished before the members here are initialised, so bank can
// already read the language tables through loc.
struct Renderer : ::testing::Test, QuestFixture {
    std::vector<cpr::Question> bank = cpr::buildQuestionBank(*loc);
    // Plays the confirm button. cardOf passes it on with the card, and the tests read its
    // isVisible after taps.
    std::shared_ptr<plat::Rectangle> confirm = plat::Rectangle::create(nullptr, 0, 0, 10, 10);

    // Draws bank question n in answering mode where the quest screen puts it.
    QuestionViewPtr draw(int n, bool reset = false) {
        // n counts from 1 as the questions do, and at() throws for a number outside the bank
        // instead of reading past it. The last argument empties the list of wrong answers when
        // true.
        QuestionViewPtr view = details->getQuestionType(
            cpr::cardOf(bank.at(static_cast<std::size_t>(n - 1)), confirm), false, reset);
        place(view);
        return view;
    }
    // Draws from a stored record instead of the bank. Reset stays false, since the list the record
    // came from must survive the drawing.
    QuestionViewPtr drawReview(const cpr::WrongAnswer& record) {
        QuestionViewPtr view = details->getQuestionType(cpr::cardOf(record, true), true, false);
        place(view);
        return view;
    }
    // The former area leaves the stage first; otherwise its options would still lie there and
    // could take the taps meant for the new view. The layouts place things around their own
    // origin, so the area puts that origin at mid-width: with a content height of 400 it sits at y
    // = 0.8 * 400 / 2 + 20 = 180.
    void place(const QuestionViewPtr& view) {
        if (shown) shown->removeSelf();
        auto area = plat::Group::create(&p->stage());
        area->x = p->content().width / 2;
        area->y = 0.8 * p->content().height / 2 + 20;
        area->insert(view);
        shown = area;
    }
    // Chooses the options in order and marks the answer.
    bool answer(QuestionViewPtr view, const std::vector<int>& choice) {
        for (int k : choice)
            tapOption(*view, k);
        // True means that a choice was marked, not that it was right: a wrong choice returns true
        // as well, and an empty one returns false.
        return view->checkCorrectFnc();
    }
    // The two pictures swap when an option is chosen, so both are checked; an option showing both
    // at once does not count as chosen.
    static bool chosen(const cpr::OptionView& o) {
        return o.choosingImage->isVisible && !o.answerImage->isVisible;
    }
    // The area now on the stage, null until the first draw, kept so that the next place() can
    // remove it.
    plat::GroupPtr shown;
};

}  // namespace

TEST_F(Renderer, BankHasTheTypesCorrectOptionsAndPicturesOfEveryQuestion) {
    ASSERT_EQ(bank.size(), 26u);
    // A number in none of these sets belongs to an imageText question.
    const std::set<int> optional{3, 5, 11}, indicate{4, 6, 7, 8}, multiple{12, 16, 17};
    for (const cpr::Question& q : bank) {
        SCOPED_TRACE(q.questionIndex);
        // Question 5 is in the first set and must have five options, 12 must have eight, and one
        // named nowhere here, such as 1, has four.
        std::size_t options = optional.count(q.questionIndex) ? 5
                              : q.questionIndex == 9          ? 2
                              : q.questionIndex == 12         ? 8
                                                              : 4;
        EXPECT_EQ(q.answer.size(), options);
        std::string type = optional.count(q.questionIndex)   ? "optional"
                           : indicate.count(q.questionIndex) ? "indicate"
                           : multiple.count(q.questionIndex) ? "multiple"
                                                             : "imageText";
        EXPECT_EQ(q.questionType, type);
        EXPECT_FALSE(q.title.empty());
        EXPECT_FALSE(q.question.empty());
        for (std::size_t i = 0; i < q.answer.size(); ++i) {
            const cpr::AnswerOption& o = q.answer[i];
            // correctIndex counts from 1 and i from 0. For question 3 with {2, 3}, the options at
            // i = 1 and i = 2 must carry the mark's picture and the others an empty name.
            bool isCorrect =
                std::count(q.correctIndex.begin(), q.correctIndex.end(), int(i) + 1) > 0;
            EXPECT_EQ(o.imageCorrect, isCorrect ? "total_correct.png" : "");
            for (const std::string& file : {o.imagePath, o.imageChoose}) {
                EXPECT_TRUE(std::filesystem::exists(testing_support::assetsDir() /
                                                    cpr::kQuestionImageDir / file))
                    << file;
            }
            // Three states are told apart: no text at all for the optional type, a text that is
            // present but empty in question 19, and a filled one elsewhere.
            EXPECT_EQ(o.imageDesc.has_value(), type != "optional");
            bool textless = q.questionIndex == 19;
            if (o.imageDesc) {
                EXPECT_EQ(o.imageDesc->empty(), textless) << i;
            }
        }
    }
    // Takes the question's number, whereas the plain bank[...] lines below take a position, one
    // less: bank[4] is question 5.
    auto correct = [&](int n) { return bank[std::size_t(n - 1)].correctIndex; };
    EXPECT_EQ(correct(3), (std::vector<int>{2, 3}));
    EXPECT_EQ(correct(5), (std::vector<int>{2, 5}));
    EXPECT_EQ(correct(12), (std::vector<int>{4}));
    EXPECT_EQ(bank[1].answer[1].imageDesc, loc->text("question_Q2_A1"));
    // File names do not follow positions: the second option of question 5 uses the picture
    // lettered c, and the fourth of question 11 the one lettered a.
    EXPECT_EQ(bank[4].answer[1].imagePath, "MC_Q5c_blue.png");
    EXPECT_EQ(bank[10].answer[3].imagePath, "MC_Q11a_blue.png");
    EXPECT_EQ(bank[11].answer[7].imageChoose, "tick.png");
    EXPECT_EQ(bank[13].answer[0].imagePath, "MC_Q13a_blue.png");
    EXPECT_EQ(bank[10].questionDesc, std::string());
    EXPECT_EQ(bank[3].image.at(0).imagePath, "MC_Q4_no_response.png");
    EXPECT_EQ(bank[7].image.at(0).imageDesc, loc->text("question_Q8_Desc"));
}

TEST_F(Renderer, SeveralAnswersAreMarkedAsASetInAnyOrder) {
    struct Case {
        int question;
        std::vector<int> taps;
        std::vector<int> choice;
        bool correct;
    };
    // The choice lists what is left after the taps, in the order it was made. Marking needs the
    // whole set: {2} falls short of question 3's {2, 3}, and {2, 5, 4} has one too many for
    // question 5's {2, 5}, so both are wrong.
    const std::vector<Case> cases{
        {3, {1, 2, 3, 1}, {2, 3}, true},  // taking 1 back closes the gap
        {3, {3, 2}, {3, 2}, true},
        {3, {2}, {2}, false},
        {5, {5, 2}, {5, 2}, true},
        {5, {2, 5, 4}, {2, 5, 4}, false},
        {11, {2, 4}, {4}, true},  // one answer: choosing 4 drops
                                  // 2
        {11, {4, 4}, {}, false},
        {1, {1, 3}, {3}, true},
        {12, {4}, {4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Sets the counts back to zero, so each case can expect exactly 0 or 1 instead of a
        // running total.
        details->initData();
        QuestionViewPtr view = draw(c.question, true);
        for (int k : c.taps)
            tapOption(*view, k);
        EXPECT_EQ(details->currentChoice(), c.choice);
        for (const cpr::OptionViewPtr& o : view->options()) {
            bool in = std::count(c.choice.begin(), c.choice.end(), o->index) > 0;
            EXPECT_EQ(o->isTouched, in) << o->index;
            EXPECT_EQ(chosen(*o), in) << o->index;
        }
        // Marking an empty choice would raise the alert and count nothing, so this case ends with
        // the checks on the options.
        if (c.choice.empty()) continue;
        EXPECT_TRUE(view->checkCorrectFnc());
        EXPECT_EQ(details->correctCount(), c.correct ? 1 : 0);
        EXPECT_EQ(details->wrongCount(), c.correct ? 0 : 1);
    }
}

TEST_F(Renderer, ConfirmShowsWhileSomethingIsChosen) {
    // Hidden beforehand, so that finding it visible proves that the tap showed it.
    confirm->isVisible = false;
    QuestionViewPtr view = draw(3, true);
    tapOption(*view, 2);
    EXPECT_TRUE(confirm->isVisible);
    // The choice goes from {2} to {2, 4} to {4}: taking one option back must not hide the button
    // while another is still chosen.
    tapOption(*view, 4);
    tapOption(*view, 2);
    EXPECT_TRUE(confirm->isVisible);
    tapOption(*view, 4);
    EXPECT_FALSE(confirm->isVisible);

    // The taps above left the choice empty, so this question starts clean without a reset. Here
    // one option is enough to show the button and taking it back hides it.
    QuestionViewPtr single = draw(7);
    tapOption(*single, 1);
    EXPECT_TRUE(confirm->isVisible);
    tapOption(*single, 1);
    EXPECT_FALSE(confirm->isVisible);
}

TEST_F(Renderer, ATapGrowsTheChosenPictureAndShrinksItBack) {
    QuestionViewPtr view = draw(1, true);
    const cpr::OptionView& option = *view->options()[2];
    double w = option.orgWidth;
    tapOption(*view, 3);
    p->advance(100);
    // Checked close to the peak of 1.2 times the resting width; the tolerance allows for the
    // moment not being the exact peak.
    EXPECT_NEAR(option.choosingImage->width(), 1.2 * w, 0.05 * w);
    p->advance(150);
    // Compared as equal, not merely near: the picture must end on orgWidth itself.
    EXPECT_DOUBLE_EQ(option.choosingImage->width(), w);
}

TEST_F(Renderer, ConfirmingNothingAlertsAndCountsNothing) {
    QuestionViewPtr view = draw(1, true);
    // False tells the caller that nothing was marked, so the quest must stay on this question.
    EXPECT_FALSE(view->checkCorrectFnc());
    auto& alerts = p->get<plat::Alerts>();
    ASSERT_EQ(alerts.open().size(), 1u);
    EXPECT_EQ(alerts.open()[0].title, "Notice");
    EXPECT_EQ(alerts.open()[0].message, "Please Select an answer");
    EXPECT_EQ(alerts.open()[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(details->correctCount() + details->wrongCount(), 0);
    EXPECT_TRUE(details->getWrongAnswer().empty());
}

TEST_F(Renderer, AWrongAnswerKeepsTheChoiceThatWasMarked) {
    QuestionViewPtr view = draw(5, true);
    // One right option out of two is not enough: {5, 1} against {2, 5} is recorded as wrong.
    EXPECT_TRUE(answer(view, {5, 1}));
    tapOption(*view, 3);  // later taps change nothing recorded
    ASSERT_EQ(details->getWrongAnswer().size(), 1u);
    const cpr::WrongAnswer& record = details->getWrongAnswer()[0];
    EXPECT_EQ(record.questionIndex, 5);
    // The record keeps the order of the taps, {5, 1} and not {1, 5}.
    EXPECT_EQ(record.userSelectWrongTable, (std::vector<int>{5, 1}));
    EXPECT_EQ(record.title, bank[4].title);
    EXPECT_EQ(record.correctIndex, (std::vector<int>{2, 5}));
}

TEST_F(Renderer, ReviewShowsTheChoiceMarksTheCorrectOptionsAndGreysTheRest) {
    QuestionViewPtr answered = draw(5, true);
    answer(answered, {5, 1});
    // A copy, so the review is drawn from data that does not depend on the module's list.
    cpr::WrongAnswer record = details->getWrongAnswer().at(0);
    int correctBefore = details->correctCount(), wrongBefore = details->wrongCount();

    QuestionViewPtr view = drawReview(record);
    const plat::Color grey(0.5f, 0.5f, 0.5f);
    for (const cpr::OptionViewPtr& o : view->options()) {
        SCOPED_TRACE(o->index);
        // With {5, 1} picked and {2, 5} correct, the five options cover each combination: 5 is
        // both, 1 only picked, 2 only correct, 3 and 4 neither.
        bool picked = o->index == 5 || o->index == 1;
        bool isCorrect = o->index == 2 || o->index == 5;
        EXPECT_EQ(chosen(*o), picked);
        // An option that is not correct may have no correctingImage at all, so the pointer is
        // tested before its visibility.
        EXPECT_EQ(o->correctingImage != nullptr && o->correctingImage->isVisible, isCorrect);
        EXPECT_EQ(o->answerImage->tint == grey, !isCorrect);
        EXPECT_EQ(o->choosingImage->tint == grey, !isCorrect);
        if (isCorrect) {
            EXPECT_NEAR(o->correctingImage->width(), 0.4 * o->answerImage->width(), 1e-9);
        }
    }
    // Nothing reacts, and drawing changed no state.
    tapOption(*view, 3);
    EXPECT_FALSE(view->options()[2]->isTouched);
    EXPECT_EQ(details->correctCount(), correctBefore);
    EXPECT_EQ(details->wrongCount(), wrongBefore);
    EXPECT_EQ(details->getWrongAnswer().size(), 1u);
}

TEST_F(Renderer, CountsAreModuleWideAndOnlyTheResetFlagEmptiesTheList) {
    QuestionViewPtr first = draw(1, true);
    // Option 3 is the right one for question 1, so this adds one wrong answer and one record; the
    // answer to question 2 below adds a correct one.
    answer(first, {1});
    QuestionViewPtr second = draw(2);
    answer(second, {2});
    // Despite their names these two return the module's counts, which is why the first view also
    // reports the answer given on the second.
    EXPECT_EQ(first->getCorrectIndex(), 1);
    EXPECT_EQ(first->getWrongIndex(), 1);
    EXPECT_EQ(second->getCorrectIndex(), first->getCorrectIndex());
    EXPECT_EQ(second->getWrongIndex(), first->getWrongIndex());

    // initData clears the counts but leaves the record in place; the draw with reset then removes
    // it.
    details->initData();
    EXPECT_EQ(second->getCorrectIndex(), 0);
    EXPECT_EQ(details->getWrongAnswer().size(), 1u);
    draw(1, true);
    EXPECT_TRUE(details->getWrongAnswer().empty());
}

TEST_F(Renderer, MarkingPastTheLastQuestionMovesOnWithoutCounting) {
    QuestionCard card = cpr::cardOf(bank[0], confirm);
    // One past the 26 questions of the bank. No option is chosen, yet marking returns true and
    // raises no alert, unlike the same call on a real question.
    card.questionIndex = 27;
    QuestionViewPtr view = details->getQuestionType(card, false, true);
    EXPECT_TRUE(view->checkCorrectFnc());
    EXPECT_EQ(details->correctCount() + details->wrongCount(), 0);
    EXPECT_TRUE(p->get<plat::Alerts>().open().empty());
}

TEST_F(Renderer, OptionsOfEveryQuestionLieApartOnScreen) {
    // Each option's own picture takes a tap at its centre, for every layout of the bank.
    for (const cpr::Question& q : bank) {
        SCOPED_TRACE(q.questionIndex);
        QuestionViewPtr view = draw(q.questionIndex, true);
        for (const cpr::OptionViewPtr& o : view->options()) {
            tapOption(*view, o->index);
            // If another option lay over this one's centre, it would take the touch and this flag
            // would stay false.
            EXPECT_TRUE(o->isTouched) << o->index;
            // A second tap takes the option back, so that choices do not pile up while the next
            // ones are tried.
            if (o->optional) tapOption(*view, o->index);
        }
    }
}

TEST_F(Renderer, QuestResultSurvivesTheSceneParameters) {
    QuestionViewPtr view = draw(5, true);
    answer(view, {1});
    // Drawn without reset, so the record of question 5 stays first in the list and this one
    // becomes the second.
    view = draw(4);
    answer(view, {1});
    cpr::QuestResult result{details->getWrongAnswer(), 0, 2};
    cpr::QuestResult back = cpr::questResultFrom(cpr::toValue(result));
    ASSERT_EQ(back.wrongAnswers.size(), 2u);
    EXPECT_EQ(back.correct, 0);
    EXPECT_EQ(back.wrong, 2);
    const cpr::WrongAnswer& r = back.wrongAnswers[1];
    EXPECT_EQ(r.questionIndex, 4);
    EXPECT_EQ(r.questionImage.at(0).imageDesc, loc->text("question_Q4_Desc"));
    EXPECT_EQ(r.answer.at(2).imageCorrect, "total_correct.png");
    EXPECT_EQ(r.answer.at(2).imageDesc, loc->text("question_Q4_A3"));
    EXPECT_EQ(back.wrongAnswers[0].questionDesc, loc->text("question_Q5_Desc"));
    // The options of question 5 have no text, and that must come back as absent, not as an empty
    // string, which is a different state in the bank.
    EXPECT_FALSE(back.wrongAnswers[0].answer.at(0).imageDesc.has_value());
}

TEST_F(Renderer, TheResultTypeShowsBothCountsAndThePictureOfThePassMark) {
    // Filled in by hand, because the bank ends at 26 and has no result card.
    QuestionCard card;
    card.questionIndex = 27;
    card.questionType = "result";
    card.correctResult = "total_correct.png";
    card.wrongResult = "tick.png";
    card.resultCorrectImage = "passRabbit.png";
    card.resultWrongImage = "failPig.png";
    // The two sides of the pass mark: 13 correct answers show the pass picture and 12 the fail
    // picture.
    for (auto [correct, picture] :
         {std::pair{13, "passRabbit.png"}, std::pair{12, "failPig.png"}}) {
        details->initData();
        // The same question, answered rightly again and again, adds one to the count each time, so
        // the loop reaches the number wanted without touching the counter.
        for (int i = 0; i < correct; ++i)
            answer(draw(1), {3});
        QuestionViewPtr view = details->getQuestionType(card, true, false);
        std::vector<std::string> shown;
        collectShown(*view, shown);
        // Whole strings are compared, so the count must be a text of its own, and a wrong count of
        // "0" cannot be found inside a "10".
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(correct)), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "0"), shown.end());
        EXPECT_NE(
            std::find(shown.begin(), shown.end(), std::string(cpr::kQuestionImageDir) + picture),
            shown.end());
        EXPECT_TRUE(view->options().empty());
    }
}

TEST_F(Renderer, LayoutsPlaceOptionsWhereTheirTypeSays) {
    const double W = p->content().width;
    const double H = p->content().height;
    // imageText: a row of groups, each starting where the previous one ends.
    QuestionViewPtr row = draw(1, true);
    const auto& o = row->options();
    double w = o[0]->width();
    // Four groups of width w centred on the origin have their centres at -1.5w, -0.5w, 0.5w and
    // 1.5w.
    EXPECT_NEAR(o[0]->x, -1.5 * w, 1e-9);
    for (std::size_t i = 1; i < o.size(); ++i)
        EXPECT_NEAR(o[i]->x, o[i - 1]->x + o[i - 1]->width(), 1e-9);
    EXPECT_NEAR(o[0]->answerImage->width(), 0.2 * W, 1e-9);
    // A tenth of a card's height below the origin, taken with one line of text, so that no
    // card moves with the length of its text.
    for (const cpr::OptionViewPtr& option : o)
        EXPECT_NEAR(option->y, o[0]->y, 1e-9);
    for (const plat::DisplayPtr& child : o[0]->children()) {
        auto label = std::dynamic_pointer_cast<cpr::GlowText>(child);
        if (!label) continue;
        // The height of the lines after the first: a label of three lines adds two line heights,
        // which are taken off before the tenth is worked out.
        const double extra =
            double(label->sharp()->lines().size() - 1) * label->sharp()->lineHeight();
        EXPECT_NEAR(o[0]->y, 0.1 * (o[0]->height() - extra), 0.5);
    }
    QuestionViewPtr two = draw(9);
    // Two groups are centred the same way, at -0.5 and 0.5 of a width.
    EXPECT_NEAR(two->options()[0]->x, -0.5 * two->options()[0]->width(), 1e-9);

    // indicate: a column of boxes one box height plus 10 apart, from a quarter of the
    // situation picture's height above the origin.
    QuestionViewPtr column = draw(4);
    const auto& boxes = column->options();
    double boxHeight = boxes[0]->answerImage->height();
    EXPECT_NEAR(boxes[0]->answerImage->width(), 0.05 * W, 1e-9);
    // The situation picture is 0.22 W wide with sides of 312 to 234. For W = 800 that is 176 by
    // 132, so the first box sits at y = -33.
    EXPECT_NEAR(boxes[0]->y, -0.25 * 0.22 * W * 234.0 / 312.0, 1e-6);
    EXPECT_NEAR(boxes[1]->y - boxes[0]->y, boxHeight + 10, 1e-9);
    QuestionViewPtr moved = draw(7);
    EXPECT_NEAR(moved->options()[0]->x, 0.08 * moved->options()[0]->width(), 1e-9);

    // multiple: two rows of four in shared columns, the second row one option height lower,
    // each label nearer its own box than the next; a single column of four.
    QuestionViewPtr grid = draw(12);
    const auto& g = grid->options();
    EXPECT_NEAR(g[4]->y - g[0]->y, g[4]->height(), 1e-9);
    const double pitch = g[1]->x - g[0]->x;
    for (std::size_t k = 0; k < 8; ++k) {
        // Columns fall at -1.75, -0.75, 0.25 and 1.25 pitches; k and k + 4 share one, as k % 4 is
        // the same for both.
        EXPECT_NEAR(g[k]->x, (-2.0 + double(k % 4) + 0.25) * pitch, 1e-9) << k;
        // The last box of a row has no neighbour to its right to compare with.
        if (k % 4 == 3) continue;
        const plat::Rect box = g[k]->answerImage->contentBounds();
        const plat::Rect next = g[k + 1]->answerImage->contentBounds();
        plat::Rect label{};
        for (const plat::DisplayPtr& child : g[k]->children()) {
            // The label is found by elimination, as the child that is none of the option's three
            // pictures.
            if (child != g[k]->answerImage && child != g[k]->choosingImage &&
                child != g[k]->correctingImage)
                label = child->contentBounds();
        }
        EXPECT_LT(label.xMin - box.xMax, next.xMin - label.xMax) << k;
    }
    EXPECT_GT(grid->y, 0.0);  // question 12 sits lower
    QuestionViewPtr list = draw(16);
    for (const cpr::OptionViewPtr& option : list->options())
        EXPECT_NEAR(option->x, -0.2 * W, 1e-9);

    // optional: the character picture 355.5 wide where there is room, about a quarter of its
    // height below the origin; spots 0.3 of its width, the first 0.55 widths left of it. Figure
    // and spots move and shrink as a whole to stay above the buttons, centred together.
    QuestionViewPtr body = draw(3);
    plat::DisplayPtr character;
    for (const plat::DisplayPtr& child : body->children()) {
        if (child->shows() == "Images/Question/victim.png") character = child;
    }
    // Stops the test here, since the lines below dereference the picture.
    ASSERT_NE(character, nullptr);
    const double C = character->width();
    EXPECT_LE(C, 355.5);
    // Shrinking is accepted only down to 0.8 of the full width, that is 284.4 units.
    EXPECT_GT(C, 0.8 * 355.5);
    EXPECT_NEAR(character->y, 0.25 * character->height(), 5.0);
    // Half the height below its centre is the figure's lower edge; it is converted to content
    // units to be compared with the screen's height.
    EXPECT_LT(body->localToContent({0, character->y + character->height() / 2}).y, 0.79 * H);
    const auto& spot = *body->options()[0];
    EXPECT_NEAR(spot.answerImage->width(), 0.3 * C, 1e-9);
    // The picture's offset inside its option is added to the option's own x, which gives a
    // position in the same coordinates as the character's.
    EXPECT_NEAR(spot.x + spot.answerImage->x - character->x, -0.55 * C, 1e-9);
}

// The empty-choice alert in each language; English keeps its words.
TEST(EmptyChoice, TheAlertIsInTheLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* message;
        const char* button;
    };
    for (const Case& c : {Case{"en", "Notice", "Please Select an answer", "OK"},
                          Case{"zh-TW", "注意", "請選擇一個答案", "確定"},
                          Case{"zh-Hans", "注意", "请选择一个答案", "确定"}}) {
        SCOPED_TRACE(c.language);
        // A new app for each language, so the tables are loaded afresh and the single open alert
        // belongs to this pass.
        QuestFixture f(c.language);
        std::vector<cpr::Question> bank = cpr::buildQuestionBank(*f.loc);
        auto confirm = plat::Rectangle::create(nullptr, 0, 0, 10, 10);
        QuestionViewPtr view =
            f.details->getQuestionType(cpr::cardOf(bank.at(0), confirm), false, true);
        EXPECT_FALSE(view->checkCorrectFnc());
        auto& alerts = f.p->get<plat::Alerts>();
        ASSERT_EQ(alerts.open().size(), 1u);
        EXPECT_EQ(alerts.open()[0].title, c.title);
        EXPECT_EQ(alerts.open()[0].message, c.message);
        EXPECT_EQ(alerts.open()[0].buttons, (std::vector<std::string>{c.button}));
    }
}
