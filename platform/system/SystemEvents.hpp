// Notices of the app's life: start, exit, suspension (sent to the background) and resumption.
//
// The backend (a minimised window) or the script ("suspend", "resume") dispatches them on the
// loop thread; listeners are called at once, in the order added, each under the loop's guard.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/EventLoop.hpp"

namespace plat {

class Platform;

enum class SystemEvent { ApplicationStart, ApplicationExit, ApplicationSuspend, ApplicationResume };

// "applicationStart", "applicationExit", "applicationSuspend", "applicationResume".
std::string_view systemEventName(SystemEvent event);

class SystemEvents {
  public:
    using Listener = std::function<void(SystemEvent)>;

    explicit SystemEvents(Platform& platform);
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    void dispatch(SystemEvent event);
    bool suspended() const { return suspended_; }

  private:
    EventLoop& loop_;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId nextId_ = 1;
    bool suspended_ = false;
};

}  // namespace plat
