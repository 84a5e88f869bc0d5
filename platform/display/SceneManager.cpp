/*
 * Switches the display from one scene's view to another's and tells both scenes as it happens.
 * gotoScene queues a request while a change is running; otherwise the request reaches perform,
 * through the wrapper if one is set, and perform loads the scene and calls begin. begin sends the
 * first notices and places the views, then either calls finish at once or leaves the frames to
 * step, which calls finish when the time is up. The fields for the change in progress are shared
 * by these methods, and current_ moves on in finish, so the leaving scene counts as current until
 * then.
 */
#include "platform/display/SceneManager.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"

namespace plat {

const char* sceneEventName(SceneEventType type) {
    switch (type) {
        case SceneEventType::Create:
            return "create";
        case SceneEventType::WillShow:
            return "willShow";
        case SceneEventType::DidShow:
            return "didShow";
        case SceneEventType::WillHide:
            return "willHide";
        case SceneEventType::DidHide:
            return "didHide";
        case SceneEventType::Destroy:
            return "destroy";
    }
    return "";
}

// An unknown or empty name gives None, which makes begin drop the time and finish the change at
// once.
SceneEffect SceneManager::effectByName(const std::string& name) {
    if (name == "slideLeft") return SceneEffect::SlideLeft;
    if (name == "slideRight") return SceneEffect::SlideRight;
    if (name == "crossFade") return SceneEffect::CrossFade;
    if (name == "fade") return SceneEffect::Fade;
    return SceneEffect::None;
}

SceneManager::SceneManager(Platform& platform)
    : platform_(platform), stage_(Group::create(&platform.stage())) {
    stage_->name = "scene stage";
    stepper_ = platform.loop().addPhaseService(FramePhase::Tweens,
                                               [this](const FrameEvent& e) { step(e.time); });
}

SceneManager::~SceneManager() {
    // The service captures this, so it must not stay in the loop after the manager is gone.
    platform_.loop().removePhaseService(stepper_);
}

// Registering an identifier again replaces its factory, but a scene object already loaded stays in
// use, since loadScene looks among those first.
void SceneManager::registerScene(const std::string& identifier, Factory factory) {
    factories_[identifier] = std::move(factory);
}

bool SceneManager::isRegistered(const std::string& identifier) const {
    return factories_.count(identifier) != 0 || scenes_.count(identifier) != 0;
}

Scene* SceneManager::getScene(const std::string& identifier) const {
    auto it = scenes_.find(identifier);
    return it == scenes_.end() ? nullptr : it->second.get();
}

Scene* SceneManager::loadScene(const std::string& identifier) {
    if (Scene* loaded = getScene(identifier)) return loaded;
    auto factory = factories_.find(identifier);
    if (factory == factories_.end() || !factory->second) return nullptr;
    // The scene should carry the identifier it was registered under: it is stored under that key,
    // while finish sets current_ from the scene's own identifier and currentScene looks it up
    // again.
    ScenePtr scene = factory->second();
    if (!scene) return nullptr;
    Scene* raw = scene.get();
    scenes_.emplace(identifier, std::move(scene));
    loadOrder_.push_back(identifier);
    return raw;
}

void SceneManager::gotoScene(const std::string& identifier, const Value& options) {
    // Held back whole, so that the wrapper sees the call when it is performed.
    if (changing_) {
        pending_.push_back({identifier, options});
        return;
    }
    if (wrapper_) {
        wrapper_(identifier, options,
                 [this](const std::string& id, const Value& o) { perform(id, o); });
    } else {
        perform(identifier, options);
    }
}

void SceneManager::perform(const std::string& identifier, const Value& options) {
    if (identifier == current_) {
        platform_.console().trace(Trace::Scene, "scene goto " + identifier + ": already showing");
        return;
    }
    if (!loadScene(identifier)) {
        platform_.console().line("WARNING: no scene \"" + identifier + "\"");
        return;
    }
    begin({identifier, options});
}

void SceneManager::begin(const Change& change) {
    // Set before any notice goes out, so that a gotoScene called by a listener is queued and does
    // not overwrite the change being set up.
    changing_ = true;
    entering_ = getScene(change.identifier);
    leaving_ = currentScene();
    params_ = change.options.isTable() ? change.options["params"] : Value();
    Value effectValue = change.options.isTable() ? change.options["effect"] : Value();
    std::string effectName = effectValue.isString() ? effectValue.asString() : std::string();
    effect_ = change.options.isTable() ? effectByName(effectName) : SceneEffect::None;
    time_ = change.options.isTable() ? change.options["time"].asNumber() : 0.0;
    if (effect_ == SceneEffect::None) time_ = 0.0;
    platform_.console().trace(Trace::Scene, "scene goto " + change.identifier + " effect=" +
                                                (effectName.empty() ? "none" : effectName) +
                                                " time=" + std::to_string(int(time_)));

    // A new view is already in the stage when create is sent, so listeners can fill it. A view
    // kept from an earlier visit is put back without a create notice.
    if (!entering_->view_) {
        entering_->view_ = Group::create(stage_.get());
        entering_->view_->name = change.identifier;
        notify(*entering_, SceneEventType::Create, params_);
    } else {
        stage_->insert(entering_->view_);
    }
    if (entering_->view_) {
        entering_->view_->isVisible = true;
        entering_->view_->toFront();
    }
    // The starting positions are set before willShow; with slideLeft, for example, the entering
    // view already waits one content width to the right.
    placeViews(0.0);
    if (leaving_) notify(*leaving_, SceneEventType::WillHide, params_);
    notify(*entering_, SceneEventType::WillShow, params_);
    if (time_ <= 0.0) {
        finish();
        return;
    }
    start_ = platform_.now();
    transitionRunning_ = true;
}

// Places both views for progress p from 0 to 1. With a width of 320 and p = 0.25, slideLeft puts
// the entering view at x = 240 and the leaving one at -80.
void SceneManager::placeViews(double p) {
    double w = platform_.content().width;
    Group* in = entering_ && entering_->view_ ? entering_->view_.get() : nullptr;
    Group* out = leaving_ && leaving_->view_ ? leaving_->view_.get() : nullptr;
    auto set = [](Group* view, double x, double alpha) {
        if (!view) return;
        view->x = x;
        view->alpha = alpha;
    };
    switch (effect_) {
        case SceneEffect::SlideLeft:
            set(in, w * (1.0 - p), 1.0);
            set(out, -w * p, 1.0);
            break;
        case SceneEffect::SlideRight:
            set(in, -w * (1.0 - p), 1.0);
            set(out, w * p, 1.0);
            break;
        case SceneEffect::CrossFade:
            set(in, 0.0, p);
            set(out, 0.0, 1.0 - p);
            break;
        // The fades follow one another: at p = 0.25 the old view has alpha 0.5 and the new one 0,
        // and at p = 0.75 the old one has 0 and the new one 0.5.
        case SceneEffect::Fade:
            set(in, 0.0, std::max(0.0, 2.0 * p - 1.0));
            set(out, 0.0, std::max(0.0, 1.0 - 2.0 * p));
            break;
        case SceneEffect::None:
            set(in, 0.0, 1.0);
            break;
    }
}

void SceneManager::step(double now) {
    if (!transitionRunning_) return;
    // time_ is above zero here, because begin finishes without a transition otherwise. The cap
    // makes a late frame land exactly on the end state.
    double p = std::min(1.0, (now - start_) / time_);
    placeViews(p);
    if (p < 1.0) return;
    // Cleared before finish, which may start a queued change that sets the flag again; clearing it
    // afterwards would stall that change.
    transitionRunning_ = false;
    finish();
}

void SceneManager::finish() {
    Scene* leaving = leaving_;
    Scene* entering = entering_;
    if (entering->view_) {
        entering->view_->x = 0.0;
        entering->view_->alpha = 1.0;
    }
    // The leaving view is hidden but not removed, and its position and alpha are reset, so that no
    // trace of the effect remains on it.
    if (leaving && leaving->view_) {
        leaving->view_->x = 0.0;
        leaving->view_->alpha = 1.0;
        leaving->view_->isVisible = false;
    }
    previous_ = current_;
    current_ = entering->identifier();
    Value params = params_;
    if (leaving) notify(*leaving, SceneEventType::DidHide, params);
    notify(*entering, SceneEventType::DidShow, params);
    // Cleared after didHide and didShow, so a gotoScene made in those notices is queued too and
    // taken up below, behind earlier requests.
    changing_ = false;
    leaving_ = entering_ = nullptr;
    params_ = Value();
    if (pending_.empty()) return;
    Change next = pending_.front();
    // The request is copied and taken off the queue first, since gotoScene may run a whole change
    // and come back into finish before it returns.
    pending_.erase(pending_.begin());
    gotoScene(next.identifier, next.options);
}

void SceneManager::removeHidden() {
    // Walks a copy, because a destroy listener may load a scene and so grow loadOrder_.
    for (const std::string& id : std::vector<std::string>(loadOrder_)) {
        Scene* scene = getScene(id);
        // During a change both views are spared: the leaving scene is still current_, and the
        // entering one is checked separately.
        if (!scene || !scene->view_ || id == current_ || scene == entering_) continue;
        notify(*scene, SceneEventType::Destroy, Value());
        if (scene->view_) scene->view_->removeSelf();
        scene->view_ = nullptr;
    }
}

void SceneManager::notify(Scene& scene, SceneEventType type, const Value& params) {
    platform_.console().trace(
        Trace::Scene, "scene " + std::string(sceneEventName(type)) + " " + scene.identifier());
    SceneEvent event{type, &scene, params};
    // Listeners may add listeners; those hear the next notice.
    std::size_t count = scene.listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Called through a copy, since a listener that adds another may reallocate the vector
        // while it is running.
        SceneListener listener = scene.listeners_[i];
        if (listener) listener(event);
    }
}

}  // namespace plat
