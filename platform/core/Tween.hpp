// Tweens: animate position, scale, size, rotation and opacity of display objects over time.
//
// A tween starts `delay` ms after it is made, takes the object's values at that moment as its
// start and moves each named property to its target over `time` ms along an easing curve.
// With several iterations (kForever: without end) every cycle restarts from the start values.
// At its natural end it notifies onComplete; cancel() notifies onCancel. A tween whose object
// has been removed from the display ends without a notice ("dies with its view").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Display.hpp"

namespace plat {

class EventLoop;

enum class Easing {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    OutElastic,
    OutBounce,
};

// Eased progress for linear progress p in [0, 1].
double ease(Easing easing, double p);
std::optional<Easing> easingByName(std::string_view name);

using TweenId = std::uint64_t;

struct TweenParams {
    double time = 500.0;  // ms
    double delay = 0.0;   // ms
    Easing easing = Easing::Linear;
    int iterations = 1;  // 0 (kForever) repeats until cancelled
    std::optional<double> x, y, xScale, yScale, width, height, rotation, alpha;
    std::function<void(DisplayObject&)> onStart;
    std::function<void(DisplayObject&)> onComplete;
    std::function<void(DisplayObject&)> onCancel;
    std::function<void(DisplayObject&)> onRepeat;
};

class Tweens {
  public:
    explicit Tweens(EventLoop& loop);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    TweenId to(const DisplayPtr& object, TweenParams params);
    bool cancel(TweenId id);                      // true when it was running; notifies onCancel
    void cancelAll(const DisplayObject* object);  // every tween of the object
    void cancelEverything();
    bool isRunning(TweenId id) const;
    std::size_t count() const;

    // One step at loop time `now` (the loop calls it in its tween phase).
    void step(double now);

  private:
    struct Property {
        double DisplayObject::*field;  // nullptr for width/height, which go through setSize
        int sizeAxis;                  // 0 none, 1 width, 2 height
        double from;
        double to;
    };
    struct Tween {
        TweenId id = 0;
        std::weak_ptr<DisplayObject> object;
        TweenParams params;
        double startTime = 0.0;
        bool started = false;
        bool dead = false;
        int cycle = 0;
        std::vector<Property> properties;
    };

    void begin(Tween& tween, DisplayObject& object);
    static void apply(Tween& tween, DisplayObject& object, double progress);

    EventLoop& loop_;
    std::uint64_t service_ = 0;
    TweenId nextId_ = 1;
    std::vector<std::unique_ptr<Tween>> tweens_;
};

}  // namespace plat
