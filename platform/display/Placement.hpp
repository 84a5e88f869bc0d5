// Helpers the drawn kinds share: placing a new object in its parent, and stepping an object
// every frame for as long as it is on the display.
#pragma once

#include <memory>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat::detail {

template <class T>
std::shared_ptr<T> placed(std::shared_ptr<T> object, Group* parent, double x, double y) {
    object->x = x;
    object->y = y;
    if (parent) parent->insert(object);
    return object;
}

// A phase service that steps `object` every frame until it is gone or removed from the
// display, then unregisters itself.
template <class T, class Fn>
void stepEveryFrame(EventLoop& loop, const std::shared_ptr<T>& object, Fn step) {
    auto id = std::make_shared<ListenerId>(0);
    std::weak_ptr<T> weak = object;
    *id = loop.addPhaseService(FramePhase::Tweens, [&loop, weak, id, step](const FrameEvent& e) {
        auto strong = weak.lock();
        // A removed object gets one last step, in which it stops.
        if (strong) step(*strong, e.time);
        if (!strong || strong->isRemoved()) loop.removePhaseService(*id);
    });
}

}  // namespace plat::detail
