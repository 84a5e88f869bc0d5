/*
 * Builds the main menu and handles what can be opened from it. create lays out the background,
 * panel, title, activity row, small icons and medic from the content size, and the touch handlers
 * lead to another scene, to the flow chart viewer or to the video pop-up. The pop-up goes on the
 * stage rather than into the scene's view, and a chosen video adds its web view, shade and cross,
 * which closeVideo takes away again. Pictures that fail to load are left out and the rest is still
 * placed.
 */
#include "app/menu/MainScene.hpp"

#include <algorithm>
#include <iterator>

#include "app/core/GeneralSetting.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/menu/DoctorFigure.hpp"
#include "app/menu/LocalisedPicture.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "app/ui/ImageViewer.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

namespace {

// Layout, as fractions of the content width (W) and height (H).
constexpr double kPanelShare = 0.9;  // panel: 0.9 H high, 0.9 W wide
constexpr double kPanelAlpha = 0.7;
constexpr double kTitleWidth = 0.3, kTitleX = 0.65, kTitleY = 0.2;
constexpr double kActivityWidth = 0.15;   // of W
constexpr double kFirstActivityX = 0.47;  // of W
constexpr double kActivityStep = 1.25;    // guide-icon widths between icons
constexpr double kLabelBelow = 1.05;      // guide-icon heights below the row
constexpr double kLabelBoxW = 130, kLabelBoxH = 100, kLabelSize = 16;
constexpr double kSmallWidth = 0.08, kSmallX = 0.62, kSmallY = 0.93;
// Caps the width used for the small icons: on content 800 by 320 they are sized as for a width of
// about 569.
constexpr double kWidestSizing = 16.0 / 9.0;  // width / height the shares were set for
constexpr double kEdgeGap = 2.0;              // content units kept free at the screen's edge
constexpr double kShadeAlpha = 0.7, kVideoShadeAlpha = 0.3;
constexpr double kPopUpWidth = 0.6, kPopUpTitleWidth = 0.35, kChoiceWidth = 0.4;
constexpr double kFirstChoiceAbove = 0.15;  // panel heights above the panel's centre
// The pop-up grows with the screen's width up to this many screen heights (20:9 and a little
// more): on a wider screen the panel and its title would run past the top.
constexpr double kPopUpWidestSpan = 2.25;
// A choice is a fingertip high at least (its picture's width per height).
constexpr double kChoiceMinHeight = TOUCH_TARGET_MIN, kChoiceAspect = 580.0 / 110.0;
constexpr double kPopUpTitleSize = 14, kChoiceSize = 12;
constexpr double kVideoWidth = 0.8;  // of W; as high as the content
constexpr double kCrossWidth = 0.075, kCrossX = 0.95, kCrossY = 0.75;  // y: of its own height

// An object that acts when a touch ends on it and answers every touch on it as handled.
void onRelease(plat::DisplayObject& object, std::function<void()> action) {
    // The handler is stored in the object itself. An action that captured a shared pointer to that
    // object would keep it alive in a cycle, so callers capture raw pointers or this.
    object.onTouch = [action = std::move(action)](const plat::TouchEvent& e) {
        if (e.phase == plat::TouchPhase::Ended) action();
        return true;
    };
}

}  // namespace

MainScene::MainScene(App& app) : app_(app), scene_(connectScene(app, *this, info_)) {}

void MainScene::createSceneFnc(SceneObject& scene, const plat::SceneEvent&) {
    create(*scene.view());
}

void MainScene::willEnterSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.require<SceneHandler>().addScenePath(kIdentifier);
}

// The toggle timer started in create is cancelled before the scene leaves, so that it does not go
// on firing for a figure no longer on show.
void MainScene::willExitSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.platform().loop().cancelTimer(figureTimer_);
}

void MainScene::didExitSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.require<GlobalFunction>().swapGlowTextDirAndClearOldText();
}

void MainScene::create(plat::Group& view) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    auto& images = app_.require<DisplayUtility>();

    if (auto bg = images.loadImageWithWidth(
            {.parent = &view, .path = info_.RES_DIR + "mainSceneBg.png", .side = w})) {
        bg->x = w / 2;
        bg->y = h / 2;
        // Covers the content area in its own proportions.
        const double aspect = bg->width() / bg->height();
        // The side that would fall short is matched and the other spills over. A 4:3 picture on
        // content 480 by 320 becomes 480 by 360, with 20 units cut off at the top and at the
        // bottom.
        if (w / h > aspect) {
            bg->setSize(w, w / aspect);
        } else {
            bg->setSize(h * aspect, h);
        }
    }
    if (auto panel = images.loadImageWithHeight({.parent = &view,
                                                 .path = info_.RES_DIR + "mainPageWindow.png",
                                                 .side = kPanelShare * h})) {
        panel->x = w / 2;
        panel->y = h / 2;
        // Sets both sides by the content, giving up the picture's own proportions: 432 by 288 on
        // content 480 by 320.
        panel->setSize(kPanelShare * w, kPanelShare * h);
        panel->alpha = kPanelAlpha;
    }
    const std::string titleFile =
        localisedPicture("cpr_title.png", app_.require<Localization>().getLocale());
    if (auto title = images.loadImageWithWidth(
            {.parent = &view, .path = info_.RES_DIR + titleFile, .side = kTitleWidth * w})) {
        title->x = kTitleX * w;
        title->y = kTitleY * h;
    }
    placeActivities(view);
    placeSmallIcons(view);
    // Only the timer is kept, because willExitSceneFnc needs it to cancel; the figure itself stays
    // with the view.
    figureTimer_ = app_.require<DoctorFigure>().place(view, info_.RES_DIR + "doctor.png").timer;
}

void MainScene::placeActivities(plat::Group& view) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();
    auto& text = app_.require<GlobalFunction>();

    struct Activity {
        const char* image;
        const char* label;
        const char* scene;
    };
    // The guide has to stay first: its icon sets the spacing and the label height for the whole
    // row.
    const Activity activities[] = {
        {"cpr_guide.png", "cpr_guide", "Scene.CPRGuideScene"},
        {"cpr_MC.png", "cpr_mc", "Scene.CPRQuestionScene"},
        {"cpr_measurement.png", "cpr_measurement", "Scene.CPRStartScene"},
    };
    double step = 0, labelY = h / 2;
    double x = kFirstActivityX * w;
    for (std::size_t i = 0; i < std::size(activities); ++i) {
        const Activity& a = activities[i];
        auto icon = images.loadImageWithWidth(
            {.parent = &view, .path = info_.RES_DIR + a.image, .side = kActivityWidth * w});
        if (i == 0 && icon) {
            // Spacing and labels follow the guide icon.
            step = kActivityStep * icon->width();
            labelY = h / 2 + kLabelBelow * icon->height();
        }
        if (icon) {
            icon->x = x + step * static_cast<double>(i);
            icon->y = h / 2;
            // Copies the pointer out of the table entry, since the table is gone by the time the
            // icon is touched. The string literal it points to lasts as long as the program.
            const char* scene = a.scene;
            onRelease(*icon, [this, scene] { go(scene); });
        }
        // The label is written even when its icon did not load, so the activity is still named.
        NewTextOptions label;
        label.text = loc.text(a.label);
        label.x = x + step * static_cast<double>(i);
        label.y = labelY;
        label.width = kLabelBoxW;
        label.height = kLabelBoxH;
        label.fontSize = kLabelSize;
        label.align = plat::TextAlign::Center;
        label.parent = &view;
        text.newText(label);
    }
}

void MainScene::placeSmallIcons(plat::Group& view) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    auto& images = app_.require<DisplayUtility>();
    // The order here is tied to the case numbers in the switch below; moving a file name means
    // moving its action too.
    const char* files[] = {"flow_chart.png", "video.png", "tnc.png", "history.png"};
    for (int i = 0; i < 4; ++i) {
        // Sized by the width as at 16:9 at most, and kept above the bottom edge: on a wider
        // screen a twelfth of the width is taller than the strip below the panel; never
        // smaller than a fingertip.
        auto icon = images.loadImageWithWidth(
            {.parent = &view,
             .path = info_.RES_DIR + files[i],
             .side = std::max(TOUCH_TARGET_MIN, kSmallWidth * std::min(w, kWidestSizing * h))});
        // The place of the next icon comes from its index, so a picture that fails to load leaves
        // a gap and does not shift the others.
        if (!icon) continue;
        icon->x = kSmallX * w + kActivityStep * icon->width() * i;
        // Takes the higher of the two places. With a height of 320 the share gives 297.6; an icon
        // 40 high could go down to 298 and keeps 297.6, while one 50 high is lifted to 293.
        icon->y = std::min(kSmallY * h, h - icon->height() / 2 - kEdgeGap);
        // A raw pointer, because the handler that captures it belongs to the icon.
        plat::DisplayObject* self = icon.get();
        switch (i) {
            case 0:
                onRelease(*icon, [this, self] { openFlowChart(*self); });
                break;
            case 1:
                onRelease(*icon, [this] { openVideoPopUp(); });
                break;
            case 2:
                onRelease(*icon, [this] { go("Scene.TncScene"); });
                break;
            default:
                onRelease(*icon, [this] { go("Scene.HistoryScene"); });
                break;
        }
    }
}

void MainScene::go(const char* identifier) {
    app_.platform().get<plat::SceneManager>().gotoScene(
        identifier, plat::Value(app_.require<GlobalData>().SLIDE_LEFT));
}

// Picks the chart for the current language at each opening. The touched icon is passed along so
// that the viewer can work out the image position from it.
void MainScene::openFlowChart(const plat::DisplayObject& icon) {
    auto& viewer = app_.require<ImageViewer>();
    const std::string chart =
        localisedPicture("flowchart.jpg", app_.require<Localization>().getLocale());
    viewer.openImageViewer({.imageData = {{.path = info_.RES_DIR + chart}},
                            .imagePos = viewer.getImagePosForImageViewer(&icon)});
}

// Builds a new pop-up on every call and holds it in popUp_, which playVideo later uses as the
// parent of its shade and cross. Everything is sized from span, not from the full width.
void MainScene::openVideoPopUp() {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    // On content 800 by 320 this gives 720, so the panel is 432 wide instead of 480.
    const double span = std::min(w, kPopUpWidestSpan * h);
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();
    auto& text = app_.require<GlobalFunction>();

    popUp_ = plat::Group::create(&platform.stage());
    plat::Group* popUp = popUp_.get();
    auto shade = plat::Rectangle::create(popUp, w / 2, h / 2, w, h);
    shade->setFillColor(plat::Color(0, 0, 0));
    shade->alpha = kShadeAlpha;
    // Closing hides the group by its alpha and leaves the objects in place. The group is captured
    // as a raw pointer because it holds the shade that owns this handler.
    onRelease(*shade, [popUp] { popUp->alpha = 0; });

    auto panel = images.loadImageWithWidth({.parent = popUp_.get(),
                                            .path = info_.RES_DIR + "popupBg.png",
                                            .side = kPopUpWidth * span});
    // Half the content height stands in when the panel picture is missing, so the title and the
    // choices still get sensible places.
    double panelH = panel ? panel->height() : 0.5 * h;
    if (panel) {
        panel->x = w / 2;
        panel->y = h / 2;
        // Answers touches as handled, so that a tap between the choices does not count as one on
        // the shade, which would close the pop-up.
        panel->onTouch = [](const plat::TouchEvent&) { return true; };
    }
    auto whiteText = [&](const std::string& words, double y, double size) {
        NewTextOptions o;
        o.text = words;
        o.x = w / 2;
        o.y = y;
        o.fontSize = size;
        o.align = plat::TextAlign::Center;
        o.glowColor = {1, 1, 1};
        o.parent = popUp;
        text.newText(o);
    };
    const double panelTop = h / 2 - panelH / 2;
    if (auto title = images.loadImageWithWidth({.parent = popUp_.get(),
                                                .path = info_.RES_DIR + "popupTitle.png",
                                                .side = kPopUpTitleWidth * span})) {
        title->x = w / 2;
        // Centred on the panel's top edge, half above it; the title text below uses the same
        // height to sit on the picture.
        title->y = panelTop;
    }
    whiteText(loc.text("video_popUp_title"), panelTop, kPopUpTitleSize);

    // Centre of the first choice. With a height of 320 and a panel 200 high it is 130, and buttons
    // 30 high then follow at 160 and so on, edge to edge.
    double y = h / 2 - kFirstChoiceAbove * panelH;
    for (std::size_t choice = 0; choice < std::size(kVideoSettings); ++choice) {
        // Buttons are loaded by width, so the least height is turned into a width by the picture's
        // proportions: a height of 44 needs a width of 232.
        auto button = images.loadImageWithWidth(
            {.parent = popUp_.get(),
             .path = info_.RES_DIR + "popupRect.png",
             .side = std::max(kChoiceWidth * span, kChoiceMinHeight * kChoiceAspect)});
        if (!button) continue;
        button->x = w / 2;
        button->y = y;
        // The index is captured by value and picks the address in playVideo, while the label comes
        // from kVideoLabels at the same index, so both arrays must keep one order.
        onRelease(*button, [this, choice] { playVideo(choice); });
        whiteText(loc.text(kVideoLabels[choice]), y, kChoiceSize);
        y += button->height();
    }
}

// Needs the pop-up to exist, because the shade and the cross are put into it. The web view is
// created apart from that group, which is why closeVideo removes it separately.
void MainScene::playVideo(std::size_t choice) {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    webView_ = platform.get<plat::WebViews>().create(w / 2, h / 2, kVideoWidth * w, h);
    webView_->request(app_.settings().text(kVideoSettings[choice]));

    // A second shade over the whole content, added after the choices, so that a touch beside the
    // video closes it instead of starting another.
    auto shade = plat::Rectangle::create(popUp_.get(), w / 2, h / 2, w, h);
    shade->setFillColor(plat::Color(0, 0, 0));
    shade->alpha = kVideoShadeAlpha;
    onRelease(*shade, [this] { closeVideo(); });
    videoShade_ = shade;

    auto cross = app_.require<DisplayUtility>().loadImageWithWidth(
        {.parent = popUp_.get(), .path = info_.RES_DIR + "cancelBtn.png", .side = kCrossWidth * w});
    if (cross) {
        cross->x = kCrossX * w;
        // Placed by its own height to stay clear of the top edge: a cross 36 high is centred at 27
        // and begins at 9.
        cross->y = kCrossY * cross->height();
    }
    // May be null when the picture did not load; closeVideo checks for that.
    videoCross_ = cross;
    app_.require<GlobalFunction>().stopBgMusic();
}

// Takes away what playVideo added and starts the music it stopped. The pop-up stays open, so
// another video can be chosen. Resetting the pointers makes a second call find nothing left to
// remove.
void MainScene::closeVideo() {
    if (webView_) webView_->removeSelf();
    if (videoCross_) videoCross_->removeSelf();
    if (videoShade_) videoShade_->removeSelf();
    webView_.reset();
    videoCross_.reset();
    videoShade_.reset();
    app_.require<GlobalFunction>().playBgMusic();
}

}  // namespace cpr
