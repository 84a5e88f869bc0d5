/*
 * Shows the opening pictures and then hands over to the main menu. Both pictures go into one
 * transparent group above a white rectangle, and a tween raises the group's alpha. The tween's
 * completion starts the music and changes the scene, so the way onward hangs on that callback.
 */
#include "app/menu/SplashScreen.hpp"

#include <string>

#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/menu/LocalisedPicture.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

SplashScreen::SplashScreen(App& app) : app_(app), scene_(connectScene(app, *this, info_)) {}

void SplashScreen::createSceneFnc(SceneObject& scene, const plat::SceneEvent&) {
    create(*scene.view());
}

void SplashScreen::willEnterSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.require<SceneHandler>().addScenePath(kIdentifier);
}

void SplashScreen::create(plat::Group& view) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    plat::Rectangle::create(&view, w / 2, h / 2, w, h)->setFillColor(plat::Color(1, 1, 1));

    // A single group lets one tween fade both pictures together, while the white beneath, outside
    // the group, shows from the start.
    auto pictures = plat::Group::create(&view);
    pictures->alpha = 0;
    auto& images = app_.require<DisplayUtility>();
    // Both pictures keep their proportions on any screen: the background covers the content
    // area (its overflow is cut off by the screen), the title fits inside it whole.
    const std::string title =
        localisedPicture("splashScreenText.png", app_.require<Localization>().getLocale());
    for (const std::string& file : {std::string("splashScreenBg.png"), title}) {
        auto image = images.loadImageWithWidth(
            {.parent = pictures.get(), .path = info_.RES_DIR + file, .side = w});
        // A picture that did not load is left out; the tween is still started.
        if (!image) continue;
        image->x = w / 2;
        image->y = h / 2;
        const bool cover = file == "splashScreenBg.png";
        const double aspect = image->width() / image->height();
        // Example: content 320 x 480 (0.667) and a picture of aspect 0.75. The background takes
        // the height, 360 x 480, and overflows by 20 on each side; the title takes the width, 320
        // x 426.7, and fits.
        const bool widthRules = (w / h < aspect) != cover;
        image->setSize(widthRules ? w : h * aspect, widthRules ? w / aspect : h);
    }

    plat::TweenParams fadeIn;
    fadeIn.time = kFadeInTime;
    fadeIn.alpha = 1.0;
    fadeIn.onComplete = [this](plat::DisplayObject&) {
        app_.require<GlobalFunction>().startBgMusic();
        app_.platform().get<plat::SceneManager>().gotoScene(
            "Scene.MainScene", plat::Value(app_.require<GlobalData>().FADE));
    };
    platform.tweens().to(pictures, fadeIn);
}

}  // namespace cpr
