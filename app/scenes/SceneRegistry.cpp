#include "app/scenes/SceneRegistry.hpp"

#include "app/guide/CPRGuideScene.hpp"
#include "app/history/HistoryScene.hpp"
#include "app/menu/MainScene.hpp"
#include "app/menu/SplashScreen.hpp"
#include "app/menu/TncScene.hpp"
#include "app/meter/CPRResultScene.hpp"
#include "app/meter/CPRStartScene.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/ReviewAnswerScene.hpp"
#include "app/quest/ShowPassScene.hpp"

namespace cpr {

void registerScenes(App& app) {
    (void)app;
    // One line a scene module, in the order of the scene table.
    registerSceneModule<SplashScreen>(app, SplashScreen::kIdentifier);
    registerSceneModule<MainScene>(app, MainScene::kIdentifier);
    registerSceneModule<TncScene>(app, TncScene::kIdentifier);
    registerSceneModule<CPRGuideScene>(app, CPRGuideScene::kIdentifier);
    registerSceneModule<CPRQuestionScene>(app, CPRQuestionScene::kIdentifier);
    registerSceneModule<ShowPassScene>(app, ShowPassScene::kIdentifier);
    registerSceneModule<ReviewAnswerScene>(app, ReviewAnswerScene::kIdentifier);
    registerSceneModule<CPRStartScene>(app, CPRStartScene::kIdentifier);
    registerSceneModule<CPRResultScene>(app, CPRResultScene::kIdentifier);
    registerSceneModule<HistoryScene>(app, HistoryScene::kIdentifier);
}

}  // namespace cpr
