/*
 * Registers each scene class listed here under the identifier that the class itself declares.
 * Since the identifier is read from kIdentifier, changing one needs no edit here, while a new
 * scene needs both its include and a line in registerScenes.
 */
#include "Scene/SceneRegistry.hpp"

#include "Scene/CPRGuideScene.hpp"
#include "Scene/CPRQuestionScene.hpp"
#include "Scene/CPRResultScene.hpp"
#include "Scene/CPRStartScene.hpp"
#include "Scene/MainScene.hpp"
#include "Scene/ReviewAnswerScene.hpp"
#include "Scene/TncScene.hpp"
#include "Scene/showPassScene.hpp"
#include "Scene/splashScreen.hpp"

namespace cpr {

void registerScenes(App& app) {
    (void)app;
    // One line a scene module, in the order of the scene table.
    registerSceneModule<splashScreen>(app, splashScreen::kIdentifier);
    registerSceneModule<MainScene>(app, MainScene::kIdentifier);
    registerSceneModule<TncScene>(app, TncScene::kIdentifier);
    registerSceneModule<CPRGuideScene>(app, CPRGuideScene::kIdentifier);
    registerSceneModule<CPRQuestionScene>(app, CPRQuestionScene::kIdentifier);
    registerSceneModule<showPassScene>(app, showPassScene::kIdentifier);
    registerSceneModule<ReviewAnswerScene>(app, ReviewAnswerScene::kIdentifier);
    registerSceneModule<CPRStartScene>(app, CPRStartScene::kIdentifier);
    registerSceneModule<CPRResultScene>(app, CPRResultScene::kIdentifier);
}

}  // namespace cpr
