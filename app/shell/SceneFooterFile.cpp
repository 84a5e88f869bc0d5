/*
 * Connects a scene object to the system layer, the key dispatcher and the scene manager through
 * one lifecycle listener. connect prepares the flags and callbacks and ends in add, which installs
 * the listener; each notice then does the frame's own work before or around the scene's callback.
 * Touches and keys go off when a scene starts to leave and come back when one has appeared, so
 * input stays blocked throughout the change between them.
 */
#include "app/shell/SceneFooterFile.hpp"

#include "app/core/Debug.hpp"
#include "app/shell/SystemLayer.hpp"

namespace cpr {

namespace {

void call(const SceneFnc& fnc, SceneObject& scene, const plat::SceneEvent& event) {
    if (fnc) fnc(scene, event);
}

// Calling an empty std::function throws, so after this the six fields can also be called directly,
// without the check that call makes.
void fillUnset(SceneFnc& fnc) {
    if (!fnc) fnc = [](SceneObject&, const plat::SceneEvent&) {};
}

}  // namespace

SceneFooterFile::SceneFooterFile(App& app) : app_(app) {}

void SceneFooterFile::connect(const SceneObjectPtr& scene, const SceneInfo& info,
                              const KeyCallback& keyCallback, bool hasBars) {
    if (!scene) return;
    scene->hasHeader = hasBars;
    scene->hasTabbar = hasBars;
    for (SceneFnc* fnc :
         {&scene->createSceneFnc, &scene->willEnterSceneFnc, &scene->didEnterSceneFnc,
          &scene->willExitSceneFnc, &scene->didExitSceneFnc, &scene->destroySceneFnc}) {
        fillUnset(*fnc);
    }
    add(scene, info, keyCallback);
}

void SceneFooterFile::add(const SceneObjectPtr& scene, const SceneInfo& info,
                          const KeyCallback& keyCallback) {
    if (!scene) return;
    // Capturing this reference instead of the member ties the listener to the App, not to the
    // lifetime of the SceneFooterFile.
    App& app = app_;
    // The scene object owns this listener: it keeps no reference back to the scene.
    SceneObject* self = scene.get();
    scene->addListener([&app, self, info, keyCallback](const plat::SceneEvent& event) {
        Debug& debug = app.debug();
        // Looked up at each notice, so connecting a scene does not yet need these modules.
        SystemLayer& layer = app.require<SystemLayer>();
        HardwareButtonHandler& keys = app.require<HardwareButtonHandler>();
        plat::Group* view = self->view().get();
        switch (event.type) {
            case plat::SceneEventType::Create:
                debug.debugLog("Creating " + info.NAME + " Scene");
                // The field is read when the notice arrives, so a callback assigned after connect
                // still takes effect.
                call(self->createSceneFnc, *self, event);
                break;
            case plat::SceneEventType::WillHide:
                debug.debugLog("Will Exit " + info.NAME + " Scene");
                layer.setTouchDisable(true);
                layer.onSceneWillExit(view);
                keys.disableHardwareButton();
                // The dispatcher compares shared pointers, so this must be the same keyCallback
                // that DidShow adds; the listener's captured copy ensures that.
                keys.removeCallback(keyCallback);
                call(self->willExitSceneFnc, *self, event);
                break;
            case plat::SceneEventType::WillShow:
                debug.debugLog("Will Enter " + info.NAME + " Scene");
                layer.onSceneWillEnter(view);
                call(self->willEnterSceneFnc, *self, event);
                break;
            case plat::SceneEventType::DidHide:
                debug.debugLog("Did Exit " + info.NAME + " Scene");
                layer.onSceneDidExit(view);
                call(self->didExitSceneFnc, *self, event);
                break;
            case plat::SceneEventType::DidShow:
                debug.debugLog("Did Enter " + info.NAME + " Scene");
                layer.onSceneDidEnter(view);
                layer.setTouchDisable(false);
                // Joins while keys are still off, so the dispatcher is complete when they come on.
                // A null keyCallback is ignored.
                keys.addCallback(keyCallback);
                keys.enableHardwareButton();
                app.platform().get<plat::SceneManager>().removeHidden();
                call(self->didEnterSceneFnc, *self, event);
                break;
            case plat::SceneEventType::Destroy:
                debug.debugLog("Destroying " + info.NAME + " Scene");
                call(self->destroySceneFnc, *self, event);
                break;
        }
    });
}

}  // namespace cpr
