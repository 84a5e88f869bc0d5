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

#include <functional>
#include <memory>
#include <string>

#include "app/core/App.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

// The folders and name of a scene module.
struct SceneInfo {
    std::string NAME;
    std::string RES_DIR;
    std::string DOC_DIR;
    std::string CURR_DIR;
    std::string SOUND_DIR;
    std::string THEME_DIR;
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

// Registers a scene module by identifier: the module (M::scene() yields its SceneObjectPtr)
// loads when the scene manager first needs the scene.
template <class M>
void registerSceneModule(App& app, const std::string& identifier) {
    app.platform().get<plat::SceneManager>().registerScene(
        identifier, [&app]() -> plat::ScenePtr { return app.require<M>().scene(); });
}

}  // namespace cpr
