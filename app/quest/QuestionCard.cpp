/*
 * Copies a bank question or a wrong-answer record into the one card form the renderer takes. The
 * bank overload attaches the Confirm picture, while the record overload attaches the user's marked
 * choice. Each leaves the other's field empty.
 */
#include "app/quest/QuestionCard.hpp"

#include <utility>

namespace cpr {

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
    // Some names change on the way: image becomes questionImage here, and spreadImage becomes
    // spreadSheet below.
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

// confirmBtn stays null on this path, and updateConfirm in QuestionDetails does nothing for a card
// without one.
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

}  // namespace cpr
