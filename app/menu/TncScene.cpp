/*
 * Lays out the terms once, when the scene is created, from shares of the content size. The
 * scrolling column is placed from the measured title, so the title has to be made first. The
 * medic's timer runs on after the layout; its id is kept so that it can be cancelled when the
 * scene is about to exit.
 */
#include "app/menu/TncScene.hpp"

#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/menu/DoctorFigure.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

constexpr double kColumnShare = 0.42;  // of the content width
constexpr double kPanelHeight = 0.8, kPanelWidth = 0.9, kPanelAlpha = 0.7;
constexpr double kTitleX = 0.65, kTitleY = 0.2, kTitleSize = 18;
constexpr double kColumnLeft = 0.45;         // of the content width
constexpr double kColumnBottomMargin = 0.2;  // of the content height
constexpr double kScrollWidth = 600, kScrollHeight = 800;
constexpr double kTextSize = 16;
constexpr double kHomeHeight = 0.1;  // of the content width
constexpr double kHomeX = 0.92, kHomeY = 0.14;

}  // namespace

// The width is worked out from the parameter `app`, because the constants are declared, and so
// initialised, before `app_`. `scene_` comes after `info_`, which connectScene takes.
TncScene::TncScene(App& app)
    : ANIMATION_TIME(DoctorFigure::ANIMATION_TIME),
      TNC_WIDTH(kColumnShare * app.platform().content().width),
      app_(app),
      scene_(connectScene(app, *this, info_)) {}

void TncScene::createSceneFnc(SceneObject& scene, const plat::SceneEvent&) {
    create(*scene.view());
}

void TncScene::willExitSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.platform().loop().cancelTimer(figureTimer_);
}

void TncScene::create(plat::Group& view) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();
    auto& text = app_.require<GlobalFunction>();

    if (auto panel = images.loadImageWithHeight({.parent = &view,
                                                 .path = info_.RES_DIR + "mainPageWindow.png",
                                                 .side = kPanelHeight * h})) {
        panel->x = w / 2;
        panel->y = h / 2;
        // Stretches the panel to both shares, giving up the proportions it was loaded with.
        panel->setSize(kPanelWidth * w, kPanelHeight * h);
        panel->alpha = kPanelAlpha;
    }

    NewTextOptions title;
    title.text = loc.text("tnc_title");
    title.x = kTitleX * w;
    title.y = kTitleY * h;
    title.fontSize = kTitleSize;
    title.parent = &view;
    GlowTextPtr titleText = text.newText(title);

    plat::ScrollViewOptions column;
    column.width = TNC_WIDTH;
    // For h = 480 the title's y is 96, so the column is 480 - 96 - 96 = 288 high. Its top lies one
    // title height below the title's y, which puts its bottom at 384 plus that height.
    column.height = h - titleText->y - kColumnBottomMargin * h;
    // x is the column's centre: for w = 320 the width is 134.4 and the column runs from 144 to
    // 278.4.
    column.x = kColumnLeft * w + column.width / 2;
    column.y = titleText->y + titleText->height() + column.height / 2;
    column.scrollWidth = kScrollWidth;
    column.scrollHeight = kScrollHeight;
    column.horizontalScrollDisabled = true;
    column.hideBackground = true;
    column.hideScrollBar = true;
    scrollArea_ = plat::ScrollView::create(platform, column, &view);

    NewTextOptions terms;
    terms.text = loc.text("tnc_content");
    terms.fontSize = kTextSize;
    terms.width = TNC_WIDTH;
    terms.align = plat::TextAlign::Center;
    tncContent_ = text.newText(terms);
    // Positions are centres, so half the size puts the text's top left corner at the origin of the
    // scrolled content.
    tncContent_->x = tncContent_->width() / 2;
    tncContent_->y = tncContent_->height() / 2;
    scrollArea_->insert(tncContent_);

    figureTimer_ = app_.require<DoctorFigure>().place(view, info_.RES_DIR + "doctor.png").timer;

    if (auto home = images.loadImageWithHeight(
            {.parent = &view, .path = info_.RES_DIR + "home.png", .side = kHomeHeight * w})) {
        home->x = kHomeX * w;
        home->y = kHomeY * h;
        // Each phase is answered with true, but only the end of the touch changes the scene.
        home->onTouch = [this](const plat::TouchEvent& e) {
            if (e.phase == plat::TouchPhase::Ended) {
                app_.platform().get<plat::SceneManager>().gotoScene(
                    "Scene.MainScene", plat::Value(app_.require<GlobalData>().SLIDE_RIGHT));
            }
            return true;
        };
    }
}

}  // namespace cpr
