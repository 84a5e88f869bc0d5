/*
 * Runs a choice of option numbers through marking against a question card and checks what is left
 * afterwards. The tests build a fresh marking and a card from the helper, set the choice with add,
 * remove or chooseOnly, then call mark and read the outcome, the two counts and the list of wrong
 * answers. Marking does not use up the choice: it stays in place until it is changed or cleared.
 */
#include "app/quest/QuestionMarking.hpp"

#include <gtest/gtest.h>

using cpr::QuestionCard;
using cpr::QuestionMarking;
using Outcome = QuestionMarking::Outcome;

namespace {

// The title is built from the number, so card 3 carries "title 3", and the sheet name is fixed.
// That lets a test recognise both again in a wrong-answer record.
QuestionCard card(int n, const std::string& type, std::vector<int> correct) {
    QuestionCard c;
    c.questionIndex = n;
    c.questionType = type;
    c.questionTitle = "title " + std::to_string(n);
    c.correctIndex = std::move(correct);
    c.spreadSheet = "sheet.png";
    return c;
}

}  // namespace

// Each row goes through correctListOf first, which is where the type matters: for "imageText" with
// {3, 1} only 3 is right. An empty choice moves neither count and records nothing.
TEST(QuestionMarking, MarksTheChoiceAgainstTheCorrectListOfItsType) {
    struct Case {
        const char* type;
        std::vector<int> correctIndex;
        std::vector<int> adds;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"optional", {2, 3}, {3, 2}, Outcome::Correct},     // a set, in any order
        {"optional", {2, 3}, {2}, Outcome::Wrong},          // part of the set
        {"optional", {2, 3}, {1, 2, 3}, Outcome::Wrong},    // more than the set
        {"optional", {2, 3}, {2, 2, 3}, Outcome::Correct},  // a number joins once
        {"imageText", {3, 1}, {3}, Outcome::Correct},       // only the first counts
        {"imageText", {3, 1}, {1}, Outcome::Wrong},
        {"multiple", {4}, {}, Outcome::NothingChosen},
    };
    for (const Case& c : cases) {
        // All rows fail at the same expectations, so the trace names the added options of the row
        // at fault.
        SCOPED_TRACE(testing::PrintToString(c.adds));
        QuestionMarking marking;
        QuestionCard shown = card(5, c.type, c.correctIndex);
        for (int option : c.adds)
            marking.add(option);
        EXPECT_EQ(marking.mark(shown, QuestionMarking::correctListOf(shown)), c.outcome);
        EXPECT_EQ(marking.correct(), c.outcome == Outcome::Correct ? 1 : 0);
        EXPECT_EQ(marking.wrong(), c.outcome == Outcome::Wrong ? 1 : 0);
        EXPECT_EQ(marking.wrongAnswers().size(), c.outcome == Outcome::Wrong ? 1u : 0u);
    }
}

TEST(QuestionMarking, AWrongAnswerKeepsTheChoiceAsItWasWhenMarked) {
    QuestionMarking marking;
    QuestionCard shown = card(3, "optional", {2, 3});
    marking.add(1);
    marking.add(4);
    marking.add(2);
    marking.remove(4);  // the rest closes up
    EXPECT_EQ(marking.choice(), (std::vector<int>{1, 2}));
    ASSERT_EQ(marking.mark(shown, {2, 3}), Outcome::Wrong);
    // The choice changes after marking, so a record that followed the live choice would show {5}
    // instead of {1, 2}.
    marking.chooseOnly(5);
    const cpr::WrongAnswer& record = marking.wrongAnswers().at(0);
    EXPECT_EQ(record.userSelectWrongTable, (std::vector<int>{1, 2}));
    EXPECT_EQ(record.questionIndex, 3);
    EXPECT_EQ(record.title, "title 3");
    EXPECT_EQ(record.spreadImage, "sheet.png");  // the card's sheet under the record's name
    EXPECT_EQ(record.correctIndex, (std::vector<int>{2, 3}));
}

// One wrong and one right answer bring the counts to 2. Zeroing them must leave the record and the
// choice {3} alone.
TEST(QuestionMarking, CountsAndTheWrongListAreClearedSeparately) {
    QuestionMarking marking;
    QuestionCard first = card(1, "imageText", {3});
    marking.chooseOnly(1);
    marking.mark(first, {3});
    marking.chooseOnly(3);
    marking.mark(first, {3});
    EXPECT_EQ(marking.correct() + marking.wrong(), 2);

    marking.zeroCounts();
    EXPECT_EQ(marking.correct() + marking.wrong(), 0);
    EXPECT_EQ(marking.wrongAnswers().size(), 1u);
    EXPECT_EQ(marking.choice(), (std::vector<int>{3}));
    marking.clearWrongAnswers();
    EXPECT_TRUE(marking.wrongAnswers().empty());
    marking.clearChoice();
    EXPECT_EQ(marking.mark(first, {3}), Outcome::NothingChosen);
}

// The index is one past the question count. It gives Skipped before the empty choice is
// considered, otherwise the first mark would return NothingChosen.
TEST(QuestionMarking, ACardBeyondTheBankIsNotMarked) {
    QuestionMarking marking;
    QuestionCard result = card(cpr::kQuestionCount + 1, "result", {});
    EXPECT_EQ(marking.mark(result, {}), Outcome::Skipped);  // even with nothing chosen
    marking.chooseOnly(1);
    EXPECT_EQ(marking.mark(result, {}), Outcome::Skipped);
    EXPECT_EQ(marking.correct() + marking.wrong(), 0);
}
