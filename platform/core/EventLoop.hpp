// The single event thread: frames, the loop clock, timers, frame listeners and completions.
//
// A frame (60 a second) serves, in this order:
//   1. Input      touches, taps and keys that the backend collected since the last frame
//   2. Sensor     accelerometer readings that came due
//   3. Completion notices queued by library threads (sound ended, HTTP answers) and by the
//                 platform itself (alert buttons, scene notices)
//   4. Timers     every timer whose due time has come, each at most once
//   5. Tweens     one step of every running tween
//   6. Frame      frame listeners ("enterFrame"), in the order they were added
// and then the backend presents the frame. Nothing but the loop calls app code; post() is the
// one entry that other threads may use.
//
// The clock is the time of the frame being served, in milliseconds since the start, with
// fractions. The headless backend sets it from a virtual clock, the window backend from the
// wall clock; nothing else reads time.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class DisplayObject;

enum class FramePhase { Input, Sensor, Completion, Timers, Tweens, Frame, Count };

struct TimerEvent {
    std::uint64_t id = 0;
    int count = 0;      // how many times this timer has fired, this time included
    double time = 0.0;  // loop clock of the frame that fired it, ms
};

struct FrameEvent {
    std::uint64_t frame = 0;
    double time = 0.0;  // ms
};

using TimerId = std::uint64_t;
using ListenerId = std::uint64_t;
constexpr int kForever = 0;  // timer iteration count for a timer that repeats until cancelled

class EventLoop {
  public:
    using TimerFn = std::function<void(const TimerEvent&)>;
    using FrameFn = std::function<void(const FrameEvent&)>;
    using Task = std::function<void()>;

    EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Loop clock: time of the current frame, ms since start.
    double now() const { return now_; }
    std::uint64_t frameCount() const { return frame_; }
    static constexpr double kFramesPerSecond = 60.0;
    static constexpr double kFramePeriod = 1000.0 / kFramesPerSecond;  // ms

    // Timers. A timer first comes due `delay` ms after now; it then repeats with the same
    // period until it has fired `iterations` times (kForever: until cancelled). It is served at
    // most once per frame, and its next due time is the previous due time plus the period, so
    // its average period holds even when frames do not divide it. A timer bound to an owner
    // ends without firing once the owner is gone or removed from the display.
    TimerId performWithDelay(double delay, TimerFn fn, int iterations = 1,
                             std::weak_ptr<DisplayObject> owner = {});
    bool cancelTimer(TimerId id);  // true when the timer was pending
    bool pauseTimer(TimerId id);
    bool resumeTimer(TimerId id);
    bool isTimerPending(TimerId id) const;

    // Told of every timer just before it fires (the console's timer trace).
    void setTimerObserver(std::function<void(const TimerEvent&)> observer) {
        timerObserver_ = std::move(observer);
    }

    // Frame listeners, called once per frame in the order added.
    ListenerId addFrameListener(FrameFn fn);
    void removeFrameListener(ListenerId id);

    // Queue a task for the completion phase of the next frame served. Thread-safe.
    void post(Task task);

    // A service that a subsystem runs in one of the first phases of every frame
    // (input dispatch, sensor delivery, tween stepping). Not thread-safe: loop thread only.
    ListenerId addPhaseService(FramePhase phase, FrameFn fn);
    void removePhaseService(ListenerId id);

    // Serve one frame at loop time `time` (ms, not earlier than the previous frame).
    void runFrame(double time);

    // An exception that escapes a callback served by the loop is handed to this handler (the
    // platform's unhandled-error notice) and the frame goes on with the next callback. Without
    // a handler the exception propagates out of runFrame.
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    // Run a callback under the same guard (for callbacks that backends serve outside a phase).
    template <class Fn>
    void guarded(Fn&& fn) {
        if (!errorHandler_) {
            fn();
            return;
        }
        try {
            fn();
        } catch (...) {
            errorHandler_(std::current_exception());
        }
    }

  private:
    struct Timer {
        TimerId id = 0;
        double period = 0.0;
        double due = 0.0;
        int iterations = 1;
        int count = 0;
        bool paused = false;
        bool dead = false;
        double pausedRemaining = 0.0;
        bool bound = false;
        std::weak_ptr<DisplayObject> owner;
        TimerFn fn;
    };
    struct Listener {
        ListenerId id = 0;
        FramePhase phase = FramePhase::Frame;
        bool dead = false;
        FrameFn fn;
    };

    void serveCompletions();
    void serveTimers();
    void servePhase(FramePhase phase, const FrameEvent& event);
    Timer* findTimer(TimerId id) const;

    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextId_ = 1;
    // Held by pointer so that a callback may add timers or listeners while it is served.
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::mutex postedMutex_;
    std::vector<Task> posted_;
    std::vector<Task> serving_;
    ErrorHandler errorHandler_;
    std::function<void(const TimerEvent&)> timerObserver_;
};

}  // namespace plat
