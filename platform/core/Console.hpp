// The console: lines of text for people and for checks.
//
// Lines go to standard output unless a sink is set (tests capture them). In scripted runs each
// line is led by the loop time in brackets ("[1500.0] Did Enter MainScene Scene"). Traces are
// extra lines by category (scene, sound, touch, timer, net) that a run switches on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plat {

class EventLoop;

enum class Trace { Scene = 1, Sound = 2, Touch = 4, Timer = 8, Net = 16 };

class Console {
  public:
    using Sink = std::function<void(std::string_view line)>;

    void line(std::string_view text);
    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Lead every line with the loop time of `loop` (nullptr: no prefix).
    void setTimePrefix(const EventLoop* loop) { clock_ = loop; }

    void enableTraces(unsigned mask) { traces_ = mask; }
    // Parses "scene,sound,touch,timer,net"; false for an unknown name.
    bool enableTraces(std::string_view list);
    bool tracing(Trace category) const { return (traces_ & static_cast<unsigned>(category)) != 0; }
    void trace(Trace category, std::string_view text) {
        if (tracing(category)) line(text);
    }

  private:
    Sink sink_;
    const EventLoop* clock_ = nullptr;
    unsigned traces_ = 0;
    std::string buffer_;
};

}  // namespace plat
