/*
 * Passes hardware key events from the platform's input to an ordered list of callbacks. Activation
 * adds one platform listener that forwards to dispatch, and the destructor takes it off again.
 * Being active and being enabled are separate states: a disabled handler keeps its listener and
 * still answers events.
 */
#include "app/shell/HardwareButtonHandler.hpp"

#include <algorithm>
#include <cstdio>

namespace cpr {

KeyCallback makeSceneKeyCallback(const std::string& sceneName, std::function<bool()> backAction) {
    return makeKeyCallback(sceneName + " key", [backAction](const plat::KeyEvent& event) {
        if (event.keyName != plat::Input::kBackKey || event.phase != plat::KeyPhase::Up) {
            // False lets the next callback see the event, as it also does below when there is no
            // back action.
            return false;
        }
        return backAction ? backAction() : false;
    });
}

HardwareButtonHandler::HardwareButtonHandler(App& app) : app_(app) {
    activate();
}

HardwareButtonHandler::~HardwareButtonHandler() {
    deactivate();
}

void HardwareButtonHandler::activate() {
    // A second listener would overwrite listener_, and the first could then no longer be removed.
    if (active_) return;
    listener_ = app_.platform().get<plat::Input>().addKeyListener(
        [this](const plat::KeyEvent& event) { return dispatch(event); });
    active_ = true;
}

void HardwareButtonHandler::deactivate() {
    if (!active_) return;
    if (auto* input = app_.platform().find<plat::Input>()) input->removeKeyListener(listener_);
    active_ = false;
}

void HardwareButtonHandler::addCallback(const KeyCallback& callback, bool toFront) {
    // dispatch dereferences the entries unchecked, so a null callback must not enter the list.
    if (!callback) return;
    auto found = std::find(callbacks_.begin(), callbacks_.end(), callback);
    if (toFront) {
        // Erased before the insertion, which would invalidate the iterator. Moving C to the front
        // turns A, B, C into C, A, B.
        if (found != callbacks_.end()) callbacks_.erase(found);
        callbacks_.insert(callbacks_.begin(), callback);
    } else if (found == callbacks_.end()) {
        callbacks_.push_back(callback);
    }
}

void HardwareButtonHandler::removeCallback(const KeyCallback& callback) {
    std::erase(callbacks_, callback);
}

void HardwareButtonHandler::printCallbackList() const {
    for (const KeyCallback& callback : callbacks_) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(callback.get()));
        app_.platform().console().line(callback->name.empty() ? std::string(address)
                                                              : callback->name);
    }
}

bool HardwareButtonHandler::dispatch(const plat::KeyEvent& event) {
    if (!enabled_) return true;
    // A callback may change the list while it is asked.
    std::vector<KeyCallback> asked = callbacks_;
    // Walking the copy means a callback removed during this event is still asked and kept alive,
    // while one added waits for the next event.
    for (const KeyCallback& callback : asked) {
        if (callback->fn && callback->fn(event)) return true;
    }
    return false;
}

}  // namespace cpr
