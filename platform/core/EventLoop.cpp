/*
 * Serves the app one frame at a time: runFrame moves the clock, then runs input and sensor
 * services, posted tasks, due timers, tween services and frame listeners. Timers and listeners
 * take their ids from one counter. Cancelling or removing only marks an entry dead, and dead
 * entries are erased after the pass over them, so the indexes in use hold while callbacks run.
 * Only the queue that post fills is guarded by a mutex; the other state has no lock.
 */
#include "platform/core/EventLoop.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/Display.hpp"

namespace plat {

EventLoop::EventLoop() {
    timers_.reserve(64);
    listeners_.reserve(32);
    posted_.reserve(64);
    serving_.reserve(64);
}

TimerId EventLoop::performWithDelay(double delay, TimerFn fn, int iterations,
                                    std::weak_ptr<DisplayObject> owner) {
    auto timer = std::make_unique<Timer>();
    timer->id = nextId_++;
    timer->period = std::max(0.0, delay);
    timer->due = now_ + timer->period;
    timer->iterations = iterations < 0 ? kForever : iterations;
    // Must be read before the move below empties owner. Without the flag, serveTimers could not
    // tell a timer that never had an owner from one whose owner has died.
    timer->bound = !owner.expired();
    timer->owner = std::move(owner);
    timer->fn = std::move(fn);
    TimerId id = timer->id;
    timers_.push_back(std::move(timer));
    return id;
}

EventLoop::Timer* EventLoop::findTimer(TimerId id) const {
    for (const auto& timer : timers_) {
        if (timer->id == id && !timer->dead) return timer.get();
    }
    return nullptr;
}

bool EventLoop::cancelTimer(TimerId id) {
    Timer* timer = findTimer(id);
    if (!timer) return false;
    timer->dead = true;
    return true;
}

bool EventLoop::pauseTimer(TimerId id) {
    Timer* timer = findTimer(id);
    if (!timer || timer->paused) return false;
    timer->paused = true;
    // Keeps the time left, not the due time: paused at 1200 with due 1500 it stores 300, and
    // resumed at 5000 it comes due at 5300. An overdue timer stores 0.
    timer->pausedRemaining = std::max(0.0, timer->due - now_);
    return true;
}

bool EventLoop::resumeTimer(TimerId id) {
    Timer* timer = findTimer(id);
    if (!timer || !timer->paused) return false;
    timer->paused = false;
    timer->due = now_ + timer->pausedRemaining;
    return true;
}

bool EventLoop::isTimerPending(TimerId id) const {
    return findTimer(id) != nullptr;
}

ListenerId EventLoop::addFrameListener(FrameFn fn) {
    return addPhaseService(FramePhase::Frame, std::move(fn));
}

void EventLoop::removeFrameListener(ListenerId id) {
    removePhaseService(id);
}

ListenerId EventLoop::addPhaseService(FramePhase phase, FrameFn fn) {
    auto listener = std::make_unique<Listener>();
    listener->id = nextId_++;
    listener->phase = phase;
    listener->fn = std::move(fn);
    ListenerId id = listener->id;
    listeners_.push_back(std::move(listener));
    return id;
}

void EventLoop::removePhaseService(ListenerId id) {
    for (auto& listener : listeners_) {
        if (listener->id == id) listener->dead = true;
    }
}

void EventLoop::post(Task task) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
}

void EventLoop::runFrame(double time) {
    // An earlier time leaves the clock where it was, so it never runs backwards.
    now_ = std::max(now_, time);
    ++frame_;
    FrameEvent event{frame_, now_};
    servePhase(FramePhase::Input, event);
    servePhase(FramePhase::Sensor, event);
    serveCompletions();
    serveTimers();
    servePhase(FramePhase::Tweens, event);
    servePhase(FramePhase::Frame, event);
    std::erase_if(listeners_, [](const auto& listener) { return listener->dead; });
}

void EventLoop::servePhase(FramePhase phase, const FrameEvent& event) {
    // Listeners added while serving wait for the next frame.
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Listener* listener = listeners_[i].get();
        if (listener->phase == phase && !listener->dead) guarded([&] { listener->fn(event); });
    }
}

void EventLoop::serveCompletions() {
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        // Swapping lets the tasks run without the lock, so a task may itself call post; what it
        // posts waits for the next frame.
        serving_.swap(posted_);
    }
    for (Task& task : serving_)
        guarded(task);
    serving_.clear();
}

void EventLoop::serveTimers() {
    // Timers that callbacks add lie beyond this count and wait for the next frame, even with a
    // delay of 0.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer* timer = timers_[i].get();
        if (timer->dead || timer->paused || timer->due > now_) continue;
        if (timer->bound) {
            auto owner = timer->owner.lock();
            if (!owner || owner->isRemoved()) {
                timer->dead = true;
                continue;
            }
        }
        ++timer->count;
        // Counts from the old due time: period 100, due 100, served at 116 gives 200, not 216.
        // After a long gap the timer catches up by one firing a frame.
        timer->due += timer->period;
        // Set before the callback runs, so during its last firing the timer already counts as no
        // longer pending.
        if (timer->iterations != kForever && timer->count >= timer->iterations) timer->dead = true;
        TimerEvent event{timer->id, timer->count, now_};
        if (timerObserver_) timerObserver_(event);
        guarded([&] { timer->fn(event); });
    }
    std::erase_if(timers_, [](const auto& timer) { return timer->dead; });
}

}  // namespace plat
