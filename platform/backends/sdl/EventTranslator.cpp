/*
 * Turns SDL events into queued touches and keys, scroll movements, exit requests and suspend or
 * resume events. Everything enters through handle(), and positions pass through toContent(), which
 * relies on the sizes last given to setGeometry(). Pointer presses and keys are offered to the
 * alert card first; a press it takes is not queued as a touch or key. The mouse fields carry one
 * press from button down through motion to release, so motion without an accepted press sends
 * nothing.
 */
#include "platform/backends/sdl/EventTranslator.hpp"

#include <cmath>

#include <algorithm>

#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/system/SystemEvents.hpp"

namespace plat::sdl {

namespace {

// SDL names a touch's finger with a number of the device; the platform's touch ids for fingers
// start above the mouse's.
std::uint64_t fingerTouch(SDL_FingerID finger) {
    // Finger 0 becomes touch 100 and finger 3 becomes 103, which keeps them clear of the mouse (1)
    // and its mirror (2).
    return EventTranslator::kFirstFingerTouch + static_cast<std::uint64_t>(finger);
}

}  // namespace

EventTranslator::EventTranslator(Platform& platform) : platform_(platform) {}

void EventTranslator::setGeometry(int windowWidth, int windowHeight, int pixelWidth,
                                  int pixelHeight) {
    // At least 1 each, because toContent() divides by the window's size.
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
}

// Goes from window points to surface pixels, then undoes the viewport's offset and scale. With 800
// points over 1600 pixels, x = 100 is pixel 200; a viewport at x = 40 with scale 2 makes that
// content x = 80. The result is not clamped, so a position left of the viewport comes out
// negative.
Point EventTranslator::toContent(double windowX, double windowY) const {
    double px = windowX * pixelWidth_ / windowWidth_;
    double py = windowY * pixelHeight_ / windowHeight_;
    Viewport v = Viewport::fit(platform_.content(), pixelWidth_, pixelHeight_);
    return {(px - v.x) / v.scale, (py - v.y) / v.scale};
}

void EventTranslator::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            platform_.requestExit(0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            mouseMotion(event.motion);
            break;
        case SDL_MOUSEWHEEL:
            wheel(event.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(event.tfinger);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key);
            break;
        case SDL_WINDOWEVENT:
            window(event.window);
            break;
        default:
            break;
    }
}

void EventTranslator::touch(TouchPhase phase, std::uint64_t id, Point at) {
    platform_.get<Input>().queueTouch(phase, id, at.x, at.y);
}

// Only the left button counts. The alert card sees a press before the app does, and mouseDown_
// records whether the app got it.
void EventTranslator::mouseButton(const SDL_MouseButtonEvent& e) {
    // Touch screens reach us as finger events; their copies as mouse events are dropped.
    if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT) return;
    Point at = toContent(e.x, e.y);
    AlertCards& alerts = platform_.get<AlertCards>();
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        // mouseDown_ stays false for a press the card takes, so the motion after it is ignored and
        // its release goes back to the card.
        if (alerts.pointerDown(at)) return;
        mouseDown_ = true;
        // Ctrl is read once, at the press: pressing or letting go of it during the drag does not
        // change the gesture.
        pinching_ = (SDL_GetModState() & KMOD_CTRL) != 0;
        mirrorDown_ = false;
        pinchCentre_ = at;
        lastMouse_ = at;
        touch(TouchPhase::Began, kMouseTouch, at);
        return;
    }
    // The app saw no press, so the release is the card's.
    if (!mouseDown_) {
        alerts.pointerUp(at);
        return;
    }
    // A press the app saw is ended for the app even when an alert has opened since; otherwise its
    // touch would stay down.
    mouseDown_ = false;
    touch(TouchPhase::Ended, kMouseTouch, at);
    // The mirrored finger ends opposite the mouse: with the centre at (100, 100) and the mouse at
    // (140, 100) it lifts at (60, 100).
    if (mirrorDown_) {
        touch(TouchPhase::Ended, kMirrorTouch,
              {2 * pinchCentre_.x - at.x, 2 * pinchCentre_.y - at.y});
    }
    pinching_ = mirrorDown_ = false;
}

void EventTranslator::mouseMotion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
    Point at = toContent(e.x, e.y);
    // Motion that maps to the same content position would queue a move that goes nowhere.
    if (at.x == lastMouse_.x && at.y == lastMouse_.y) return;
    lastMouse_ = at;
    if (!pinching_) {
        touch(TouchPhase::Moved, kMouseTouch, at);
        return;
    }
    // The mouse and its mirror are twice as far apart as the mouse is from the centre, so the
    // separation of 60 is reached 30 units from where the drag began.
    Point mirror{2 * pinchCentre_.x - at.x, 2 * pinchCentre_.y - at.y};
    if (!mirrorDown_) {
        // The second finger goes down once the two are as far apart as two fingertips, so a
        // pinch never starts with both on one spot; until then the first holds still, as a
        // finger waiting for the second would, and no one-finger gesture begins.
        if (std::hypot(at.x - mirror.x, at.y - mirror.y) < kMirrorSeparation) return;
        // This event sends only the second finger's start. The first finger is still where it was
        // pressed, and its move follows with the next motion.
        touch(TouchPhase::Began, kMirrorTouch, mirror);
        mirrorDown_ = true;
        return;
    }
    touch(TouchPhase::Moved, kMouseTouch, at);
    touch(TouchPhase::Moved, kMirrorTouch, mirror);
}

// Scrolls the view directly, without queueing any touch.
void EventTranslator::wheel(const SDL_MouseWheelEvent& e) {
    ScrollView* view = scrollViewAt(platform_, toContent(e.mouseX, e.mouseY));
    if (!view) return;
    // The precise values keep fractions of a notch: 0.5 scrolls 20 units.
    double dx = e.preciseX * kWheelStep, dy = e.preciseY * kWheelStep;
    // SDL reports both axes negated in this mode, so they are turned back.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    const ScrollViewOptions& o = view->options();
    // A view that scrolls only sideways takes the wheel's turns as sideways.
    if (o.verticalScrollDisabled && dx == 0) std::swap(dx, dy);
    // Cleared after the swap above, so that a sideways-only view still gets the turn while a view
    // with both directions disabled stays put.
    if (o.horizontalScrollDisabled) dx = 0;
    if (o.verticalScrollDisabled) dy = 0;
    Point offset = view->contentOffset();
    view->scrollToPosition(offset.x - dx, offset.y + dy);
}

void EventTranslator::finger(const SDL_TouchFingerEvent& e) {
    // SDL gives finger positions as fractions of the window, so 0.5 in a window 800 points wide is
    // point 400.
    Point at = toContent(e.x * windowWidth_, e.y * windowHeight_);
    AlertCards& alerts = platform_.get<AlertCards>();
    if (e.type == SDL_FINGERDOWN && alerts.pointerDown(at)) return;
    // With an alert open the lift goes to the card, and the app's touch is cancelled rather than
    // ended, so a finger that was down before the alert opened does not complete a tap beneath it.
    if (e.type == SDL_FINGERUP && alerts.current()) {
        alerts.pointerUp(at);
        touch(TouchPhase::Cancelled, fingerTouch(e.fingerId), at);
        return;
    }
    TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                       : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                : TouchPhase::Moved;
    touch(phase, fingerTouch(e.fingerId), at);
}

std::string EventTranslator::keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Input::kBackKey;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_SPACE:
            return "space";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_VOLUMEUP:
            return "volumeUp";
        case SDLK_VOLUMEDOWN:
            return "volumeDown";
        case SDLK_MENU:
            return "menu";
        default:
            break;
    }
    // SDL's codes for these keys are their ASCII characters, so the code itself is the name.
    // Letters come out lower case whatever Shift does.
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) {
        return std::string(1, static_cast<char>(key));
    }
    return {};
}

void EventTranslator::key(const SDL_KeyboardEvent& e) {
    // A held key queues one press, not a stream of them.
    if (e.repeat) return;
    SDL_Keycode code = e.keysym.sym;
    // Ctrl+Q quits as desktop programs do, whatever is open; neither press nor release
    // reaches the app.
    if (code == SDLK_q && (e.keysym.mod & KMOD_CTRL)) {
        if (e.type == SDL_KEYDOWN) platform_.requestExit(0);
        return;
    }
    // Asked before the key is named, so that keys without a platform name reach the card as well.
    if (e.type == SDL_KEYDOWN && platform_.get<AlertCards>().key(code)) {
        heldByAlert_.push_back(code);
        return;
    }
    // The release of a key that went to the alert card belongs to it too, although the alert
    // it answered has closed: an Escape that chose a button is no back key.
    auto held = std::find(heldByAlert_.begin(), heldByAlert_.end(), code);
    // Each remembered press swallows one release; after that the key works for the app again.
    if (e.type == SDL_KEYUP && held != heldByAlert_.end()) {
        heldByAlert_.erase(held);
        return;
    }
    std::string name = keyName(code);
    if (name.empty()) return;
    platform_.get<Input>().queueKey(std::move(name),
                                    e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up);
}

// minimised_ keeps suspend and resume in pairs. SDL also reports a restore when a maximised window
// returns to its normal size, and that must not resume an app that was never suspended.
void EventTranslator::window(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
        minimised_ = true;
        platform_.get<SystemEvents>().dispatch(SystemEvent::ApplicationSuspend);
    } else if (e.event == SDL_WINDOWEVENT_RESTORED && minimised_) {
        minimised_ = false;
        platform_.get<SystemEvents>().dispatch(SystemEvent::ApplicationResume);
    }
}

}  // namespace plat::sdl
