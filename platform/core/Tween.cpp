/*
 * Moves properties of display objects from start to target values along easing curves. to() only
 * queues a tween; the loop calls step() in its tween phase, which calls begin() to read the start
 * values once the delay is over and apply() to write each frame's values. Callbacks may start or
 * cancel tweens in the middle of a walk, so step() and the bulk cancels take their count
 * beforehand, ended tweens are only marked dead, and step() erases them at its end.
 */
#include "platform/core/Tween.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "platform/core/EventLoop.hpp"

namespace plat {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;

double outBounce(double p) {
    constexpr double n = 7.5625, d = 2.75;
    if (p < 1 / d) return n * p * p;
    if (p < 2 / d) {
        p -= 1.5 / d;
        return n * p * p + 0.75;
    }
    if (p < 2.5 / d) {
        p -= 2.25 / d;
        return n * p * p + 0.9375;
    }
    p -= 2.625 / d;
    return n * p * p + 0.984375;
}

}  // namespace

double ease(Easing easing, double p) {
    // The clamp bounds the input, not the result: the back and elastic curves leave [0, 1], as
    // InBack at 0.5 gives about -0.088.
    p = std::clamp(p, 0.0, 1.0);
    switch (easing) {
        case Easing::Linear:
            return p;
        case Easing::InSine:
            return 1 - std::cos(p * kPi / 2);
        case Easing::OutSine:
            return std::sin(p * kPi / 2);
        case Easing::InOutSine:
            return -(std::cos(kPi * p) - 1) / 2;
        case Easing::InQuad:
            return p * p;
        case Easing::OutQuad:
            return 1 - (1 - p) * (1 - p);
        case Easing::InOutQuad:
            return p < 0.5 ? 2 * p * p : 1 - std::pow(-2 * p + 2, 2) / 2;
        case Easing::InCubic:
            return p * p * p;
        case Easing::OutCubic:
            return 1 - std::pow(1 - p, 3);
        case Easing::InOutCubic:
            return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
        case Easing::InQuart:
            return p * p * p * p;
        case Easing::OutQuart:
            return 1 - std::pow(1 - p, 4);
        case Easing::InOutQuart:
            return p < 0.5 ? 8 * p * p * p * p : 1 - std::pow(-2 * p + 2, 4) / 2;
        case Easing::InExpo:
            // 2^-10 is about 0.001, not 0, so the exponential curves set such ends by hand to
            // start and finish exactly on the values.
            return p == 0 ? 0 : std::pow(2, 10 * p - 10);
        case Easing::OutExpo:
            return p == 1 ? 1 : 1 - std::pow(2, -10 * p);
        case Easing::InOutExpo:
            if (p == 0 || p == 1) return p;
            return p < 0.5 ? std::pow(2, 20 * p - 10) / 2 : (2 - std::pow(2, -20 * p + 10)) / 2;
        case Easing::InBack:
            return (kBack + 1) * p * p * p - kBack * p * p;
        case Easing::OutBack:
            return 1 + (kBack + 1) * std::pow(p - 1, 3) + kBack * std::pow(p - 1, 2);
        case Easing::InOutBack: {
            constexpr double c = kBack * 1.525;
            return p < 0.5 ? (std::pow(2 * p, 2) * ((c + 1) * 2 * p - c)) / 2
                           : (std::pow(2 * p - 2, 2) * ((c + 1) * (p * 2 - 2) + c) + 2) / 2;
        }
        case Easing::OutElastic:
            if (p == 0 || p == 1) return p;
            return std::pow(2, -10 * p) * std::sin((p * 10 - 0.75) * (2 * kPi / 3)) + 1;
        case Easing::OutBounce:
            return outBounce(p);
    }
    return p;
}

std::optional<Easing> easingByName(std::string_view name) {
    static constexpr std::pair<std::string_view, Easing> kNames[] = {
        {"linear", Easing::Linear},         {"inSine", Easing::InSine},
        {"outSine", Easing::OutSine},       {"inOutSine", Easing::InOutSine},
        {"inQuad", Easing::InQuad},         {"outQuad", Easing::OutQuad},
        {"inOutQuad", Easing::InOutQuad},   {"inCubic", Easing::InCubic},
        {"outCubic", Easing::OutCubic},     {"inOutCubic", Easing::InOutCubic},
        {"inQuart", Easing::InQuart},       {"outQuart", Easing::OutQuart},
        {"inOutQuart", Easing::InOutQuart}, {"inExpo", Easing::InExpo},
        {"outExpo", Easing::OutExpo},       {"inOutExpo", Easing::InOutExpo},
        {"inBack", Easing::InBack},         {"outBack", Easing::OutBack},
        {"inOutBack", Easing::InOutBack},   {"outElastic", Easing::OutElastic},
        {"outBounce", Easing::OutBounce},
    };
    for (const auto& [n, e] : kNames) {
        if (n == name) return e;
    }
    return std::nullopt;
}

Tweens::Tweens(EventLoop& loop) : loop_(loop) {
    tweens_.reserve(64);
    service_ =
        loop_.addPhaseService(FramePhase::Tweens, [this](const FrameEvent& e) { step(e.time); });
}

Tweens::~Tweens() {
    // The phase service captured this, and loop_ is used here, so the loop must outlive the
    // tweens.
    loop_.removePhaseService(service_);
}

TweenId Tweens::to(const DisplayPtr& object, TweenParams params) {
    // Ids start at 1, so 0 can stand for no tween.
    if (!object) return 0;
    auto tween = std::make_unique<Tween>();
    tween->id = nextId_++;
    tween->object = object;
    // The delay is read before params is moved from on the next line; a negative delay counts as
    // none.
    tween->startTime = loop_.now() + std::max(0.0, params.delay);
    tween->params = std::move(params);
    if (tween->params.iterations < 0) tween->params.iterations = 0;
    TweenId id = tween->id;
    tweens_.push_back(std::move(tween));
    return id;
}

bool Tweens::cancel(TweenId id) {
    for (auto& tween : tweens_) {
        if (tween->id != id || tween->dead) continue;
        // Marked before onCancel runs, so a callback that cancels the same id gets false instead
        // of being called again.
        tween->dead = true;
        auto object = tween->object.lock();
        if (object && tween->params.onCancel)
            loop_.guarded([&] { tween->params.onCancel(*object); });
        // Leave the loop at once: the callback may have called to(), and growing tweens_
        // invalidates the iteration.
        return true;
    }
    return false;
}

void Tweens::cancelAll(const DisplayObject* object) {
    // Tweens that onCancel starts lie beyond count and go on running, even on the same object.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& tween = *tweens_[i];
        auto target = tween.object.lock();
        if (!tween.dead && target.get() == object) cancel(tween.id);
    }
}

void Tweens::cancelEverything() {
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i)
        cancel(tweens_[i]->id);
}

// True from to() on, so a tween still waiting out its delay counts as running.
bool Tweens::isRunning(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [id](const auto& t) { return t->id == id && !t->dead; });
}

std::size_t Tweens::count() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->dead; }));
}

void Tweens::begin(Tween& tween, DisplayObject& object) {
    tween.started = true;
    const TweenParams& p = tween.params;
    auto add = [&](const std::optional<double>& target, double DisplayObject::*field) {
        if (target) tween.properties.push_back({field, 0, object.*field, *target});
    };
    add(p.x, &DisplayObject::x);
    add(p.y, &DisplayObject::y);
    add(p.xScale, &DisplayObject::xScale);
    add(p.yScale, &DisplayObject::yScale);
    add(p.rotation, &DisplayObject::rotation);
    add(p.alpha, &DisplayObject::alpha);
    if (p.width) tween.properties.push_back({nullptr, 1, object.width(), *p.width});
    if (p.height) tween.properties.push_back({nullptr, 2, object.height(), *p.height});
    // Runs after the start values are taken, so what it does to an animated property is
    // overwritten by the next apply().
    if (p.onStart) loop_.guarded([&] { p.onStart(object); });
}

void Tweens::apply(Tween& tween, DisplayObject& object, double progress) {
    double eased = ease(tween.params.easing, progress);
    // Start from the current size so that an axis without a target of its own keeps it, and
    // setSize is called once for both axes.
    double w = object.width(), h = object.height();
    bool resized = false;
    for (const Property& prop : tween.properties) {
        double value = prop.from + (prop.to - prop.from) * eased;
        if (prop.field) {
            object.*(prop.field) = value;
        } else {
            (prop.sizeAxis == 1 ? w : h) = value;
            resized = true;
        }
    }
    if (resized) object.setSize(w, h);
}

void Tweens::step(double now) {
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The Tween lives on the heap, so this reference stays good when a callback's to() grows
        // tweens_.
        Tween& tween = *tweens_[i];
        if (tween.dead) continue;
        auto object = tween.object.lock();
        if (!object || object->isRemoved()) {
            tween.dead = true;
            continue;
        }
        if (now < tween.startTime) continue;
        if (!tween.started) begin(tween, *object);
        const double duration = std::max(0.0, tween.params.time);
        // Measured from the planned start, not from the first frame: with a start at 100, a time
        // of 500 and now at 116, progress is 0.032.
        double progress = duration > 0 ? (now - tween.startTime) / duration : 1.0;
        if (progress < 1.0) {
            apply(tween, *object, progress);
            continue;
        }
        const int iterations = tween.params.iterations;
        ++tween.cycle;
        if (iterations == 0 || tween.cycle < iterations) {
            // Restart from the start values; carry the overshoot into the new cycle.
            double elapsed = duration > 0 ? std::fmod(now - tween.startTime, duration) : 0.0;
            // With a time of 500 and 520 ms gone, elapsed is 20, so the new cycle began 20 ms ago
            // and stands at progress 0.04.
            tween.startTime = now - elapsed;
            apply(tween, *object, duration > 0 ? elapsed / duration : 0.0);
            if (tween.params.onRepeat) loop_.guarded([&] { tween.params.onRepeat(*object); });
            continue;
        }
        apply(tween, *object, 1.0);
        // Dead before onComplete, so isRunning() is already false in the callback and cancel()
        // there sends no onCancel as well.
        tween.dead = true;
        if (tween.params.onComplete) loop_.guarded([&] { tween.params.onComplete(*object); });
    }
    std::erase_if(tweens_, [](const auto& t) { return t->dead; });
}

}  // namespace plat
