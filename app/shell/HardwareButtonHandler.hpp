// hardwareButtonHandler: the one dispatcher of hardware key events, with an ordered list of
// key callbacks without duplicates.
//
// A key event is answered handled at once while the dispatcher is disabled (keys are
// swallowed during scene changes); otherwise the callbacks are asked in list order and the
// first that answers true ends the dispatch. When none does, the platform's default action
// for the key follows. Callbacks are compared by identity (the shared pointer).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "platform/display/Input.hpp"

namespace cpr {

struct KeyCallbackFn {
    std::string name;  // its identity in printCallbackList
    std::function<bool(const plat::KeyEvent&)> fn;
};
using KeyCallback = std::shared_ptr<KeyCallbackFn>;

inline KeyCallback makeKeyCallback(std::string name,
                                   std::function<bool(const plat::KeyEvent&)> fn) {
    return std::make_shared<KeyCallbackFn>(KeyCallbackFn{std::move(name), std::move(fn)});
}

// A scene's key callback: acts on the release of the back key only, answering what the
// scene's back action answers.
KeyCallback makeSceneKeyCallback(const std::string& sceneName, std::function<bool()> backAction);

class HardwareButtonHandler {
  public:
    static constexpr const char* kModuleName = "System/HardwareButtonHandler";
    explicit HardwareButtonHandler(App& app);
    ~HardwareButtonHandler();

    void activate();
    void deactivate();
    bool getStatus() const { return active_; }

    // toFront: moves (or inserts) the callback to the first place; otherwise appends it when
    // it is not yet listed and leaves a listed one where it is.
    void addCallback(const KeyCallback& callback, bool toFront = false);
    void removeCallback(const KeyCallback& callback);
    void clearAllCallback() { callbacks_.clear(); }
    void disableHardwareButton() { enabled_ = false; }
    void enableHardwareButton() { enabled_ = true; }
    bool enabled() const { return enabled_; }
    void printCallbackList() const;
    const std::vector<KeyCallback>& callbacks() const { return callbacks_; }

    // The dispatch of one key event; true when handled.
    bool dispatch(const plat::KeyEvent& event);

  private:
    App& app_;
    std::vector<KeyCallback> callbacks_;
    bool active_ = false;
    bool enabled_ = true;
    plat::ListenerId listener_ = 0;
};

}  // namespace cpr
