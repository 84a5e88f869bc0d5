/*
 * Builds question pages and turns taps on their options into a choice that can be marked.
 * getQuestionType prepares the marking state, has the drawing code fill a view and hooks up its
 * options. Each release then goes through onOptionReleased, which updates the pictures, the choice
 * and the Confirm button, and a view's checkCorrectFnc leads back to mark. The choice, the counts
 * and the wrong-answer list live in one marking_ shared by all views, so only one page can be
 * answered at a time.
 */
#include "app/quest/QuestionDetails.hpp"

#include <utility>

#include "app/l10n/Localization.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/core/Tween.hpp"
#include "platform/media/Alerts.hpp"

namespace cpr {

QuestionView::QuestionView(QuestionDetails& details, QuestionCard card)
    : details_(details), card_(std::move(card)) {}

// The figure is the quest's running count, not this view's, so any view of the quest gives the
// same number.
int QuestionView::getCorrectIndex() const {
    return details_.correctCount();
}
int QuestionView::getWrongIndex() const {
    return details_.wrongCount();
}
bool QuestionView::checkCorrectFnc() {
    return details_.mark(*this);
}

QuestionDetails::QuestionDetails(App& app)
    : platform_(app.platform()),
      loc_(app.require<Localization>()),
      drawing_(app.platform(), app.require<GlobalFunction>(), app.require<DisplayUtility>()) {}

// The group is made without a parent; the caller inserts it, and the text sits at the group's own
// origin.
plat::GroupPtr QuestionDetails::createTitleGroup(const std::string& title) {
    auto group = plat::Group::create();
    drawing_.text(group.get(), title, 0.0, 0.0, kTitleSize, std::nullopt, true);
    return group;
}

// Wrong-answer records survive this call; they go when getQuestionType is called with reset.
void QuestionDetails::initData() {
    marking_.zeroCounts();
}

QuestionViewPtr QuestionDetails::getQuestionType(QuestionCard card, bool review, bool reset) {
    // A review page leaves the current choice alone, while an answering page must not inherit the
    // previous page's.
    if (!review) marking_.clearChoice();
    if (reset) marking_.clearWrongAnswers();
    auto view = std::make_shared<QuestionView>(*this, std::move(card));
    // Read from the view's card, because the parameter was moved from on the line above.
    view->correct_ = QuestionMarking::correctListOf(view->card_);

    QuestionDrawing::Layout layout;
    layout.W = platform_.content().width;
    layout.H = platform_.content().height;
    layout.review = review;
    layout.attachTaps = [this](QuestionView& shown, const OptionViewPtr& option) {
        attachTapHandling(shown, option);
    };
    drawing_.draw(*view, layout, marking_.correct(), marking_.wrong());
    // Comes after draw, since it works on what draw has put into the view.
    if (review) drawing_.showReviewState(*view);
    return view;
}

void QuestionDetails::attachTapHandling(QuestionView& view, const OptionViewPtr& option) {
    // The option holds this handler and the view holds the option, so a strong pointer here would
    // be a cycle that keeps the page alive. shared_from_this needs the view to be owned already,
    // which make_shared in getQuestionType sees to.
    std::weak_ptr<plat::DisplayObject> weakView = view.shared_from_this();
    OptionView* raw = option.get();
    option->onTouch = [this, weakView, raw](const plat::TouchEvent& event) {
        auto viewObject = weakView.lock();
        if (!viewObject) return true;
        // A new touch may land while the last tap's animation runs. Stopping it and restoring the
        // original size lets the next growth start from there.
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
        // The sizes are captured by value and the picture comes from the callback's argument, so
        // shrinking back does not depend on the option still existing.
        grow.onComplete = [&tweens, w, h](plat::DisplayObject& grown) {
            plat::TweenParams shrink;
            shrink.time = kTapGrowTime;
            shrink.width = w;
            shrink.height = h;
            tweens.to(grown.shared_from_this(), shrink);
        };
        // Ends a growth or shrink still running, so that two tweens do not pull at the same size.
        tweens.cancelAll(chosen.get());
        tweens.to(chosen, grow);
    }
    option.isTouched = !option.isTouched;
    if (!option.optional) {
        if (option.isTouched) {
            // The loop also clears the tapped option, which is why it is switched on again
            // afterwards. With 2 chosen, a tap on 3 clears both, then sets 3 as the sole choice; a
            // second tap on 3 takes the other branch and leaves nothing chosen.
            for (const OptionViewPtr& other : view.options_) {
                other->isTouched = false;
                other->showChosen(false);
            }
            option.isTouched = true;
            option.showChosen(true);
            marking_.chooseOnly(option.index);
        } else {
            option.showChosen(false);
            marking_.clearChoice();
        }
    } else if (option.isTouched) {
        // Options of this kind switch independently: taps on 1 and 3 choose both, and another tap
        // on 1 leaves 3.
        option.showChosen(true);
        marking_.add(option.index);
    } else {
        option.showChosen(false);
        marking_.remove(option.index);
    }
    updateConfirm(view);
}

void QuestionDetails::updateConfirm(QuestionView& view) {
    // A card may come without a button, as review cards do. Visibility follows the shared choice,
    // so undoing the last tap hides Confirm again.
    if (view.card_.confirmBtn) view.card_.confirmBtn->isVisible = !marking_.choice().empty();
}

bool QuestionDetails::mark(QuestionView& view) {
    switch (marking_.mark(view.card_, view.correct_)) {
        case QuestionMarking::Outcome::NothingChosen:
            platform_.get<plat::Alerts>().show(loc_.text("quest_select_title"),
                                               loc_.text("quest_select_message"),
                                               {loc_.text("quest_select_ok")});
            return false;
        // A skipped question counts as dealt with, so the quest moves on as it does after a right
        // or wrong answer.
        case QuestionMarking::Outcome::Skipped:
        case QuestionMarking::Outcome::Correct:
        case QuestionMarking::Outcome::Wrong:
            break;
    }
    return true;
}

}  // namespace cpr
