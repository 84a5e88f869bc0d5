/*
 * Carries a quest result through a scene parameter and back, and condenses it for the history.
 * toValue turns the structs into nested tables, record by record and option by option, and
 * questResultFrom rebuilds them through the matching readers. Writers and readers agree only by
 * their key names and array places, so a field added to one side must be added to the other. The
 * functions keep no state and work on copies, so a rebuilt result is independent of the one that
 * was sent.
 */
#include "app/quest/QuestResult.hpp"

#include <algorithm>
#include <utility>

namespace cpr {

namespace {

// Order is kept, and so is an empty list, which becomes an empty table.
plat::Value intList(const std::vector<int>& list) {
    auto table = plat::Table::make();
    for (int v : list)
        table->push(v);
    return table;
}

// Anything but a table gives an empty list. Numbers are cut to int, so a stored 3 returns as 3 and
// a 3.7 would also become 3.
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
    // The correct mark is written only where there is one, so the key's presence itself tells a
    // correct option apart.
    if (!o.imageCorrect.empty()) t->set("imageCorrect", o.imageCorrect);
    if (o.imageDesc) t->set("imageDesc", *o.imageDesc);
    // Frame data belongs to animated options only. A still picture has numFrames 0, and its table
    // carries none of these six keys.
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
    // The type test keeps an absent description apart from an empty one: without the key the
    // optional stays unset, while "" comes back as a set, empty text.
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
    // Options must keep their order, because correctIndex and userSelectWrongTable refer to them
    // by number from 1. With a choice of {2}, the second entry here is the one the user picked.
    for (const AnswerOption& o : r.answer)
        answers->push(optionValue(o));
    t->set("answer", answers);
    t->set("correctIndex", intList(r.correctIndex));
    t->set("characterImage", r.characterImage);
    // Left out when unset, so that recordFrom can restore the optional as unset.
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
    // A missing or malformed list leaves the record without options instead of being walked as a
    // table.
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

}  // namespace

plat::Value toValue(const QuestResult& result) {
    auto list = plat::Table::make();
    for (const WrongAnswer& r : result.wrongAnswers)
        list->push(recordValue(r));
    // The places are fixed: list, correct count, wrong count. Table places count from 1, so
    // questResultFrom reads them as 1, 2 and 3.
    return plat::Table::array({plat::Value(list), result.correct, result.wrong});
}

QuestResult questResultFrom(const plat::Value& value) {
    QuestResult result;
    // Without a table in the first place the result simply has no wrong-answer records; the counts
    // are read either way.
    if (value[1].isTable()) {
        for (const plat::Value& r : value[1].asTable()->items()) {
            result.wrongAnswers.push_back(recordFrom(r));
        }
    }
    result.correct = static_cast<int>(value[2].asNumber());
    result.wrong = static_cast<int>(value[3].asNumber());
    return result;
}

// The total is the sum of both counts, not kQuestionCount. With 14 right and 12 wrong the score is
// 14 of 26 and the quiz is passed; the mark itself is enough, so 13 passes and 12 does not.
QuizFigures quizFigures(const QuestResult& result) {
    QuizFigures quiz;
    quiz.score = result.correct;
    quiz.questions = result.correct + result.wrong;
    quiz.passMark = kPassMark;
    quiz.passed = result.correct >= kPassMark;
    for (const WrongAnswer& w : result.wrongAnswers)
        quiz.wrongQuestions.push_back(w.questionIndex);
    // Records arrive in the order they were stored; sorting gives the history ascending question
    // numbers whatever that order was.
    std::sort(quiz.wrongQuestions.begin(), quiz.wrongQuestions.end());
    return quiz;
}

}  // namespace cpr
