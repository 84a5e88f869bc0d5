// Scenes: screens by identifier ("Scene.MainScene"), each with a view group, and the changes
// between them.
//
// Scene objects come from factories registered by identifier and live until the platform
// ends; a scene's view lives from its create notice to the next removeHidden(). A change by
// gotoScene(E, options) notifies, in this order:
//   create E (only while E has no view) - willHide L - willShow E - the transition runs for
//   options.time ms on the loop clock (none without a time or effect) - didHide L - didShow E
// where L is the scene showing before. The current scene becomes E when the transition ends.
// Options are a table {effect = "slideLeft"|"slideRight"|"crossFade"|"fade", time = ms,
// params = ...}; notices carry the params. Going to the scene already showing does nothing;
// a gotoScene asked for during a change runs when the change has ended.
// The manager's group (stage()) lies in the display root and holds the views.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Value.hpp"

namespace plat {

class Platform;
class Scene;

enum class SceneEventType { Create, WillShow, DidShow, WillHide, DidHide, Destroy };

// "create", "willShow", "didShow", "willHide", "didHide", "destroy".
const char* sceneEventName(SceneEventType type);

struct SceneEvent {
    SceneEventType type = SceneEventType::Create;
    Scene* scene = nullptr;
    Value params;  // the go-to-scene options' params (nil when none were given)
};

using SceneListener = std::function<void(const SceneEvent&)>;

// A scene object. The app derives its own to carry its fields.
class Scene {
  public:
    explicit Scene(std::string identifier) : identifier_(std::move(identifier)) {}
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& identifier() const { return identifier_; }
    // The view, or nullptr while the scene has none (before its create, after removal).
    const GroupPtr& view() const { return view_; }
    // Listeners are called in the order added.
    void addListener(SceneListener listener) { listeners_.push_back(std::move(listener)); }

  private:
    friend class SceneManager;
    std::string identifier_;
    GroupPtr view_;
    std::vector<SceneListener> listeners_;
};

using ScenePtr = std::shared_ptr<Scene>;

enum class SceneEffect { None, SlideLeft, SlideRight, CrossFade, Fade };

class SceneManager {
  public:
    using Factory = std::function<ScenePtr()>;
    using GotoFn = std::function<void(const std::string& identifier, const Value& options)>;
    // A wrapper around go-to-scene: sees every call and performs the original when it wants.
    using GotoWrapper = std::function<void(const std::string& identifier, const Value& options,
                                           const GotoFn& original)>;

    explicit SceneManager(Platform& platform);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(const std::string& identifier, Factory factory);
    bool isRegistered(const std::string& identifier) const;

    // Goes to a scene, through the wrapper when one is set. An unknown identifier writes a
    // console line and changes nothing.
    void gotoScene(const std::string& identifier, const Value& options = {});
    void setGotoWrapper(GotoWrapper wrapper) { wrapper_ = std::move(wrapper); }

    // The scene object of an identifier: loaded ones, else made by its factory now (without a
    // view or notices); nullptr when none is registered.
    Scene* loadScene(const std::string& identifier);
    // A loaded scene object, or nullptr.
    Scene* getScene(const std::string& identifier) const;
    // The scene showing ("" before the first change has ended) and the one before it.
    const std::string& currentSceneId() const { return current_; }
    Scene* currentScene() const { return getScene(current_); }
    const std::string& previousSceneId() const { return previous_; }
    bool isChanging() const { return changing_; }

    // Sends destroy to every scene with a view that is not showing, then removes its view;
    // the scene objects stay.
    void removeHidden();

    // The group that holds the views, in the display root.
    Group& stage() { return *stage_; }
    const GroupPtr& stagePtr() const { return stage_; }

    static SceneEffect effectByName(const std::string& name);

  private:
    struct Change {
        std::string identifier;
        Value options;
    };

    void perform(const std::string& identifier, const Value& options);
    void begin(const Change& change);
    void step(double now);
    void finish();
    void notify(Scene& scene, SceneEventType type, const Value& params);
    void placeViews(double progress);

    Platform& platform_;
    GroupPtr stage_;
    std::unordered_map<std::string, Factory> factories_;
    std::unordered_map<std::string, ScenePtr> scenes_;
    std::vector<std::string> loadOrder_;
    GotoWrapper wrapper_;
    std::string current_, previous_;
    bool changing_ = false;
    std::vector<Change> pending_;
    // The change in progress.
    Scene* leaving_ = nullptr;
    Scene* entering_ = nullptr;
    Value params_;
    SceneEffect effect_ = SceneEffect::None;
    double start_ = 0.0, time_ = 0.0;
    bool transitionRunning_ = false;
    ListenerId stepper_ = 0;
};

}  // namespace plat
