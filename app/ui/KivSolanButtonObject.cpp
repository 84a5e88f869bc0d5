/*
 * Builds a button's background, optional pressed image and label, then turns each touch into a
 * look and a call to the listener. create wires onTouch to handleTouch, which switches the look
 * through showPressed and showNormal and then forwards the event. The pressed opacity and colour
 * are read at each touch, so they can be set after create has returned. Both looks write the same
 * alpha and fill, so what one changes the other has to restore.
 */
#include "app/ui/KivSolanButtonObject.hpp"

#include <cmath>

#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/Input.hpp"

namespace cpr {

KivSolanButton::KivSolanButton(plat::Platform& platform, KivButtonOptions options)
    : platform_(platform), options_(std::move(options)) {}

// Drops the touch handler as well as the active flag. Since create is where the handler is
// installed, setButtonActive(true) alone does not bring touches back.
void KivSolanButton::removeListener() {
    onTouch = nullptr;
    active_ = false;
}

void KivSolanButton::fillBackground(const std::vector<double>& color) {
    plat::Color c = plat::Color::fromList(color);
    // A shape takes the colour as its fill and an image as its tint. A null button fails both
    // tests and is left alone.
    if (auto* shape = dynamic_cast<plat::Shape*>(button.get())) {
        shape->setFillColor(c);
    } else if (button) {
        button->tint = c;
    }
}

bool KivSolanButton::handleTouch(const plat::TouchEvent& event) {
    if (!active_) return false;
    if (pressedAlpha_ || pressedColor_) {
        if (event.phase == plat::TouchPhase::Began) {
            showPressed(event);
        } else if (event.phase == plat::TouchPhase::Moved) {
            auto scrollView = options_.scrollViewTakeFocus.lock();
            // Movement on either axis counts, and the comparison is strict: at the default
            // threshold of 20, a move of exactly 20 stays with the button and 21 hands over.
            if (scrollView && (std::abs(event.y - event.yStart) > dragThreshold_ ||
                               std::abs(event.x - event.xStart) > dragThreshold_)) {
                showNormal();
                scrollView->takeFocus(event);
            }
        } else {
            showNormal();
            platform_.get<plat::Input>().setFocus(nullptr, event.id);
        }
    }
    // The listener also receives the move that handed the touch to the scroll view.
    if (options_.listener) options_.listener(event);
    return true;
}

void KivSolanButton::showPressed(const plat::TouchEvent& event) {
    if (pressedAlpha_) button->alpha = *pressedAlpha_;
    if (pressedColor_) fillBackground(*pressedColor_);
    // With a pressed image the background is hidden, which overrides the pressed opacity set just
    // above.
    if (overButton) {
        overButton->alpha = 1.0;
        button->alpha = 0.0;
    }
    platform_.get<plat::Input>().setFocus(this, event.id);
}

void KivSolanButton::showNormal() {
    if (pressedAlpha_) button->alpha = options_.buttonAlpha;
    if (pressedColor_) fillBackground(options_.buttonDefaultColor);
    if (overButton) {
        overButton->alpha = 0.0;
        // The background returns at the restored opacity (full until a pressed one is set).
        button->alpha = pressedAlpha_ ? options_.buttonAlpha : 1.0;
    }
}

KivSolanButtonPtr KivSolanButtonObject::create(KivButtonOptions options) {
    plat::Platform& platform = app_.platform();
    auto self = std::make_shared<KivSolanButton>(platform, std::move(options));
    // The options were moved into the button, so everything below reads its copy and not the
    // emptied parameter.
    const KivButtonOptions& o = self->options_;
    DisplayUtility& images = app_.require<DisplayUtility>();

    if (!o.buttonImage) {
        double height = o.buttonHeight.value_or(0.0);
        std::shared_ptr<plat::Shape> shape;
        if (o.isRounded) {
            shape = plat::RoundedRectangle::create(self.get(), 0, 0, o.buttonWidth, height,
                                                   o.cornerRadius);
        } else {
            shape = plat::Rectangle::create(self.get(), 0, 0, o.buttonWidth, height);
        }
        shape->strokeWidth = o.strokeWidth;
        shape->setStrokeColor(plat::Color::fromList(o.strokeColor));
        self->button = shape;
    } else {
        // A given height takes precedence over the width; the width sizes the image when there is
        // no height.
        auto loadSized = [&](const std::string& path) -> plat::DisplayPtr {
            return o.buttonHeight
                       ? images.loadImageWithHeight(
                             {.parent = self.get(), .path = path, .side = *o.buttonHeight})
                       : images.loadImageWithWidth(
                             {.parent = self.get(), .path = path, .side = o.buttonWidth});
        };
        self->button = loadSized(*o.buttonImage);
        if (o.overButtonImage) {
            self->overButton = loadSized(*o.overButtonImage);
            if (self->overButton) self->overButton->alpha = 0.0;
        }
    }
    if (self->button) self->fillBackground(o.buttonDefaultColor);

    NewTextOptions text;
    text.text = o.buttonText;
    text.font = o.textFont;
    text.fontSize = o.textFontSize;
    self->label = app_.require<GlobalFunction>().newText(text);
    self->label->setFillColor(o.textColor);
    self->insert(self->label);

    if (!o.isSkipTouch) {
        // A raw pointer, because a shared one held by the button's own handler would be a cycle
        // that keeps the button alive.
        KivSolanButton* button = self.get();
        self->onTouch = [button](const plat::TouchEvent& event) {
            return button->handleTouch(event);
        };
    }
    return self;
}

}  // namespace cpr
