/*
 * Keeps callbacks under increasing ids and hands each notice of the app's life to them
 * synchronously. The suspended flag changes before the first callback, so a listener that asks
 * suspended() already sees the new state. Ids are not reused, so removing an old id cannot hit a
 * newer listener.
 */
#include "platform/system/SystemEvents.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"

namespace plat {

std::string_view systemEventName(SystemEvent event) {
    switch (event) {
        case SystemEvent::ApplicationStart:
            return "applicationStart";
        case SystemEvent::ApplicationExit:
            return "applicationExit";
        case SystemEvent::ApplicationSuspend:
            return "applicationSuspend";
        case SystemEvent::ApplicationResume:
            return "applicationResume";
    }
    return "";
}

SystemEvents::SystemEvents(Platform& platform) : loop_(platform.loop()) {}

ListenerId SystemEvents::addListener(Listener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void SystemEvents::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void SystemEvents::dispatch(SystemEvent event) {
    if (event == SystemEvent::ApplicationSuspend) suspended_ = true;
    if (event == SystemEvent::ApplicationResume) suspended_ = false;
    // A listener may add or remove listeners; serve the ones present now.
    const auto serving = listeners_;
    for (const auto& entry : serving) {
        // The copy keeps a callable alive even when it removes itself while running; this lookup
        // skips an entry that an earlier listener removed during the same dispatch.
        const bool stillThere =
            std::any_of(listeners_.begin(), listeners_.end(),
                        [&](const auto& present) { return present.first == entry.first; });
        if (stillThere) loop_.guarded([&] { entry.second(event); });
    }
}

}  // namespace plat
