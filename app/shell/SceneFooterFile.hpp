// The scene frame: the scene module contract and `add`, which connects a scene's lifecycle
// callbacks and key callback to the scene manager in a fixed order.
//
// For every notice `add` serves, in this order (NAME from the scene info record):
//   create      "Creating NAME Scene"; createSceneFnc
//   will-exit   "Will Exit NAME Scene"; touches off; systemLayer.onSceneWillExit;
//               keys off; the key callback leaves the dispatcher; willExitSceneFnc
//   will-enter  "Will Enter NAME Scene"; systemLayer.onSceneWillEnter; willEnterSceneFnc
//   did-exit    "Did Exit NAME Scene"; systemLayer.onSceneDidExit; didExitSceneFnc
//   did-enter   "Did Enter NAME Scene"; systemLayer.onSceneDidEnter; touches on; the key
//               callback joins the dispatcher at the end; keys on; the views of hidden
//               scenes are removed (each logs "Destroying NAME Scene" and runs its
//               destroySceneFnc); didEnterSceneFnc
// Log lines go through debugLog. Every callback is called unconditionally.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "app/core/App.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

// The folders and name of a scene module; a module names the folders it uses.
struct SceneInfo {
    std::string NAME{};
    std::string RES_DIR{};
    std::string DOC_DIR{};
    std::string CURR_DIR{};
    std::string SOUND_DIR{};
    std::string THEME_DIR{};
};

class SceneObject;
using SceneFnc = std::function<void(SceneObject& scene, const plat::SceneEvent& event)>;

// A scene module's value: the platform scene with the flags and the six callbacks.
class SceneObject : public plat::Scene {
  public:
    using plat::Scene::Scene;
    bool hasHeader = false;
    bool hasTabbar = false;
    SceneFnc createSceneFnc;
    SceneFnc willEnterSceneFnc;
    SceneFnc didEnterSceneFnc;
    SceneFnc willExitSceneFnc;
    SceneFnc didExitSceneFnc;
    SceneFnc destroySceneFnc;
};

using SceneObjectPtr = std::shared_ptr<SceneObject>;

class SceneFooterFile {
  public:
    static constexpr const char* kModuleName = "SceneInfoFile/SceneFooterFile";
    explicit SceneFooterFile(App& app);

    void add(const SceneObjectPtr& scene, const SceneInfo& info, const KeyCallback& keyCallback);
    // A scene module's usual wiring: header and tab bar on or off together, every callback
    // the module leaves unset given one that does nothing, then `add`.
    void connect(const SceneObjectPtr& scene, const SceneInfo& info, const KeyCallback& keyCallback,
                 bool hasBars = true);

  private:
    App& app_;
};

namespace scene_wiring {

// The callback that hands a notice to the module through `call`, or none when `call` does not
// apply to the module (it has no member function of that name).
template <class M, class Call>
SceneFnc bound(M& module, Call call) {
    if constexpr (std::is_invocable_v<Call&, M&, SceneObject&, const plat::SceneEvent&>) {
        return [&module, call](SceneObject& scene, const plat::SceneEvent& event) {
            call(module, scene, event);
        };
    } else {
        return {};
    }
}

}  // namespace scene_wiring

// How every scene module connects to the frame. The module names its scene (M::kIdentifier,
// M::kName) and handles the notices it needs in member functions named after the callbacks,
// each taking (SceneObject&, const plat::SceneEvent&): createSceneFnc, willEnterSceneFnc,
// didEnterSceneFnc, willExitSceneFnc, didExitSceneFnc, destroySceneFnc; a notice it has no
// function for does nothing. The back key's release goes to its backAction() when it has one
// (true: handled) and is declined otherwise. `info` gives the module's folders (NAME becomes
// M::kName); `hasBars` turns header and tab bar on or off together.
template <class M>
SceneObjectPtr connectScene(App& app, M& module, SceneInfo info, bool hasBars = true) {
    using Event = const plat::SceneEvent&;
    auto scene = std::make_shared<SceneObject>(M::kIdentifier);
    scene->createSceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.createSceneFnc(s, e)) {
            return m.createSceneFnc(s, e);
        });
    scene->willEnterSceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.willEnterSceneFnc(s, e)) {
            return m.willEnterSceneFnc(s, e);
        });
    scene->didEnterSceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.didEnterSceneFnc(s, e)) {
            return m.didEnterSceneFnc(s, e);
        });
    scene->willExitSceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.willExitSceneFnc(s, e)) {
            return m.willExitSceneFnc(s, e);
        });
    scene->didExitSceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.didExitSceneFnc(s, e)) {
            return m.didExitSceneFnc(s, e);
        });
    scene->destroySceneFnc = scene_wiring::bound(
        module, [](auto& m, SceneObject& s, Event e) -> decltype(m.destroySceneFnc(s, e)) {
            return m.destroySceneFnc(s, e);
        });
    std::function<bool()> backAction;
    if constexpr (requires {
                      { module.backAction() } -> std::convertible_to<bool>;
                  }) {
        backAction = [&module] { return module.backAction(); };
    }
    info.NAME = M::kName;
    app.template require<SceneFooterFile>().connect(
        scene, info, makeSceneKeyCallback(M::kName, std::move(backAction)), hasBars);
    return scene;
}

// Registers a scene module by identifier: the module (M::scene() yields its SceneObjectPtr)
// loads when the scene manager first needs the scene.
template <class M>
void registerSceneModule(App& app, const std::string& identifier) {
    app.platform().get<plat::SceneManager>().registerScene(
        identifier, [&app]() -> plat::ScenePtr { return app.require<M>().scene(); });
}

}  // namespace cpr
