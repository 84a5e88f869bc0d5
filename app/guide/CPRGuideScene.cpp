/*
 * Builds the teaching guide's screen and moves it between steps by the page icons or the progress
 * tabs. current_ is the one record of position: the icons' visibility, the marked tab and the
 * content drawn are all worked out from it. Both ways of moving go through changeStep, which
 * cancels running animations, swaps the title and sends the old content out; the bar is moved only
 * after that, because changeStep would cancel its new animation too. The next content is built
 * when the old has finished sliding, from whatever current_ is by then.
 */
#include "app/guide/CPRGuideScene.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/core/AppDefaultSetting.hpp"
#include "app/core/GlobalData.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "app/l10n/Localization.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

namespace {

constexpr const char* kWindowImage = "Images/Common/windowBg.png";
constexpr const char* kHomeImage = "Images/Common/home.png";
constexpr const char* kBackImage = "Images/Guide/backPage.png";
constexpr const char* kNextImage = "Images/Guide/nextPage.png";

// Shares of the content height (H) and width (W).
constexpr double kWindowHeight = 0.75;  // H
constexpr double kWindowWidth = 0.9;    // W
constexpr double kWindowAlpha = 0.7;
constexpr double kWindowCentre = 0.4;      // H, plus kWindowDrop units
constexpr double kWindowDrop = 20.0;       // content units
constexpr double kTitleY = 0.15;           // H
constexpr double kViewportWidth = 0.9;     // W
constexpr double kViewportHeight = 0.585;  // H
constexpr double kContentY = 0.4;          // of the viewport's height
constexpr double kHomeHeight = 0.1;        // W
constexpr double kHomeX = 0.92;            // W
constexpr double kPageIconWidth = 0.1;     // W
constexpr double kPageIconY = 0.45;        // H
constexpr double kRowGap = 40.0;           // content units from the window's bottom to the tabs
constexpr double kTabRadius = 8.0;         // content units
constexpr double kTabAlpha = 0.9;
constexpr double kTabStroke = 1.5;  // content units
constexpr double kTabStrokeAlpha = 0.6;
constexpr double kTabSelectedStroke = 2.0;  // content units
constexpr float kTabShadowAlpha = 0.12f;
constexpr double kTabShadowDrop = 2.0;   // content units
constexpr double kLabelStep = 0.5;       // font size steps while looking for the one that fits
constexpr double kTitleClearance = 9.0;  // content units kept free below the viewport's top
constexpr double kBarLift = 3.0;         // content units between the bar and the arrows
constexpr double kSlideForward = 1.5;    // viewport widths left of the viewport's x
constexpr double kSlideBack = 1.0;       // viewport widths

const std::vector<double> kWhite{1.0};

}  // namespace

// Works in two stages: find one font size for all labels, then share out the row. With rowWidth
// 428 the seven gaps leave room for 400. If the widest tab needs 50, all eight get 50. If one
// needs 64 and seven need 44, the sum is 372, so each gains 28 / 8 = 3.5 and they become 67.5 and
// 47.5.
TabRow layOutTabs(const std::function<double(int tab, double size)>& labelWidth, double rowWidth) {
    using S = CPRGuideScene;
    constexpr int n = kGuideGroupCount;
    const double room = rowWidth - (n - 1) * S::kTabGap;
    TabRow row;
    std::array<double, n> need{};
    double sum = 0.0, widest = 0.0;
    // Tries 14, 13.5, 13, 12.5 and 12, and stops at the first size whose tabs fit together. If
    // none does, need and sum keep the values measured at 12, which the sharing below then uses.
    for (double size = S::kTabLabelSize; size >= S::kTabLabelFloor - 1e-9; size -= kLabelStep) {
        sum = widest = 0.0;
        for (int i = 0; i < n; ++i) {
            need[i] = std::max(S::kTabMinWidth, labelWidth(i, size) + 2 * S::kTabPadding);
            sum += need[i];
            widest = std::max(widest, need[i]);
        }
        row.fontSize = size;
        // The tolerance keeps rounding in the sum from rejecting a row that fits exactly; the test
        // after the loop must use the same one, or a size accepted here could be reported as not
        // fitting.
        if (sum <= room + 1e-9) break;
    }
    row.fits = sum <= room + 1e-9;
    if (!row.fits) {
        // Longer labels than any language of the app has: each tab keeps its share of what
        // the labels need, and the labels shrink in their boxes.
        for (int i = 0; i < n; ++i)
            row.widths.push_back(need[i] * room / sum);
    } else if (widest * n <= room) {
        row.widths.assign(n, room / n);
    } else {
        for (int i = 0; i < n; ++i)
            row.widths.push_back(need[i] + (room - sum) / n);
    }
    return row;
}

CPRGuideScene::CPRGuideScene(App& app)
    : app_(app),
      platform_(app.platform()),
      guide_(app.require<GuideDetails>()),
      text_(app.require<GlobalFunction>()),
      images_(app.require<DisplayUtility>()) {
    Localization& loc = app.require<Localization>();
    steps_ = buildGuideSteps(platform_.content().width,
                             [&loc](const std::string& key) { return loc.text(key); });

    scene_ = connectScene(
        app, *this,
        {.RES_DIR = "Images/Common/", .CURR_DIR = "Images/Guide/", .SOUND_DIR = "Sounds/"});
}

void CPRGuideScene::createSceneFnc(SceneObject& scene, const plat::SceneEvent&) {
    createScene(*scene.view());
}

// Reads the highlight actually shown rather than current_, and answers false before the tabs are
// built. The group must be 1 to 8; it is not checked.
bool CPRGuideScene::isSelected(int group) const {
    const auto& selected = arrows_[group - 1].selected;
    return selected && selected->isVisible;
}

// Starts the screen afresh on the same scene object, so state left from an earlier visit is reset
// first. The order matters: showContent measures the viewport, and the last two calls act on the
// icons and tabs, which must exist by then.
void CPRGuideScene::createScene(plat::Group& view) {
    const double W = platform_.content().width;
    const double H = platform_.content().height;
    current_ = 1;
    barTween_.reset();
    slideTween_.reset();
    // Kept because changeStep inserts a new title into the view long after this call has returned.
    view_ = std::static_pointer_cast<plat::Group>(view.shared_from_this());

    const double windowY = kWindowCentre * H + kWindowDrop;
    if (auto window = images_.loadImageWithHeight(
            {.parent = &view, .path = kWindowImage, .side = kWindowHeight * H})) {
        // Forces both sides, so the window covers 0.9 W by 0.75 H whatever the picture's own
        // proportions are.
        window->setSize(kWindowWidth * W, kWindowHeight * H);
        window->alpha = kWindowAlpha;
        window->x = W / 2;
        window->y = windowY;
    }

    title_ = guide_.createTitleGroup(steps_.front().title);
    title_->x = W / 2;
    title_->y = kTitleY * H;
    view.insert(title_);

    plat::ScrollViewOptions options;
    options.x = W / 2;
    options.y = windowY;
    options.width = kViewportWidth * W;
    options.height = kViewportHeight * H;
    options.horizontalScrollDisabled = true;
    options.verticalScrollDisabled = true;
    options.hideBackground = true;
    options.hideScrollBar = true;
    viewport_ = plat::ScrollView::create(platform_, options, &view);
    content_.reset();
    showContent();

    buildControls(view);
    // The second argument is the window's bottom edge: for H = 480 the centre is at 212, the
    // bottom at 392, and the tab row ends up at 432.
    buildProgressRow(view, windowY + kWindowHeight * H / 2);
    applyButtonVisibility();
    highlight();
}

void CPRGuideScene::buildControls(plat::Group& view) {
    const double W = platform_.content().width;
    const double H = platform_.content().height;
    home_ =
        images_.loadImageWithHeight({.parent = &view, .path = kHomeImage, .side = kHomeHeight * W});
    if (home_) {
        home_->x = kHomeX * W;
        home_->y = kTitleY * H;
        home_->onTouch = [this](const plat::TouchEvent& event) {
            if (event.phase == plat::TouchPhase::Ended) goHome();
            return true;
        };
    }
    back_ = images_.loadImageWithWidth(
        {.parent = &view, .path = kBackImage, .side = kPageIconWidth * W});
    // A picture that gives no object leaves its pointer empty. The rest of the screen is still
    // built, and applyButtonVisibility makes the same check.
    if (back_) {
        // Half the icon's width puts its outer edge flush with the screen's side; the next icon
        // mirrors this on the right.
        back_->x = back_->width() / 2;
        back_->y = kPageIconY * H;
        back_->onTouch = [this](const plat::TouchEvent& event) {
            if (event.phase == plat::TouchPhase::Ended) stepBy(false);
            return true;
        };
    }
    next_ = images_.loadImageWithWidth(
        {.parent = &view, .path = kNextImage, .side = kPageIconWidth * W});
    if (next_) {
        next_->x = W - next_->width() / 2;
        next_->y = kPageIconY * H;
        next_->onTouch = [this](const plat::TouchEvent& event) {
            if (event.phase == plat::TouchPhase::Ended) stepBy(true);
            return true;
        };
    }
}

void CPRGuideScene::buildProgressRow(plat::Group& view, double windowBottom) {
    const double W = platform_.content().width;
    Localization& loc = app_.require<Localization>();
    const AppDefaultSetting& colours = app_.require<AppDefaultSetting>();
    std::array<std::string, kGuideGroupCount> labels;
    for (int group = 1; group <= kGuideGroupCount; ++group)
        labels[group - 1] = loc.text("progress_arrow_" + std::to_string(group));
    // Each measurement creates a text without a parent just to read its width. The font must stay
    // the same as that of the labels made below, or the widths found here would not hold for them.
    const TabRow tabs = layOutTabs(
        [&](int tab, double size) {
            plat::TextOptions o;
            o.text = labels[tab];
            o.font = plat::Font::system();
            o.fontSize = size;
            return plat::Text::create(platform_, std::move(o))->width();
        },
        kWindowWidth * W);

    auto row = plat::Group::create(&view);
    const double full = steps_.front().arrowWidth;
    const plat::Color white(1.0f, 1.0f, 1.0f);
    const plat::Color blue = colours.DARK_THEME_BLUE;
    double x = 0.0;
    for (int group = 1; group <= kGuideGroupCount; ++group) {
        ProgressArrow& arrow = arrows_[group - 1];
        const double width = tabs.widths[group - 1];
        const double centre = x + width / 2;
        x += width + kTabGap;
        arrow.group = group;
        // The bar starts half of step 1's arrowWidth left of the tab's centre, so a bar of that
        // width stands centred on the tab. With a first tab 50 wide and an arrowWidth of 30, the
        // centre is 25 and left is 10.
        arrow.left = centre - full / 2;
        auto shadow = plat::RoundedRectangle::create(row.get(), centre, kTabShadowDrop, width,
                                                     kTabHeight, kTabRadius);
        shadow->setFillColor(plat::Color(0.0f, 0.0f, 0.0f, kTabShadowAlpha));
        auto tab =
            plat::RoundedRectangle::create(row.get(), centre, 0.0, width, kTabHeight, kTabRadius);
        tab->setFillColor(plat::Color(blue.r, blue.g, blue.b, kTabAlpha));
        tab->setStrokeColor(plat::Color(1.0f, 1.0f, 1.0f, kTabStrokeAlpha));
        tab->strokeWidth = kTabStroke;
        auto selected =
            plat::RoundedRectangle::create(row.get(), centre, 0.0, width, kTabHeight, kTabRadius);
        selected->setFillColor(white);
        selected->setStrokeColor(colours.LIGHT_BLUE_COLOR);
        selected->strokeWidth = kTabSelectedStroke;
        selected->isVisible = false;
        arrow.image = tab;
        arrow.selected = selected;

        NewTextOptions label;
        label.text = labels[group - 1];
        label.font = plat::Font::system();
        label.fontSize = tabs.fontSize;
        label.align = plat::TextAlign::Center;
        // One padding is taken off here although the layout reserved two, so a label that fits has
        // 6 units to spare in its box.
        label.width = width - kTabPadding;
        // When the row fits, the minimum equals the size itself, so no label gets smaller than its
        // neighbours; 0 lets them shrink when it does not.
        label.minFontSize = tabs.fits ? tabs.fontSize : 0.0;
        label.x = centre;
        label.parent = row.get();
        arrow.label = text_.newText(label);

        // The gap between two tabs takes touches too, half for each: a finger between them
        // still lands on one.
        auto hit = plat::Rectangle::create(row.get(), centre, 0.0, width + kTabGap, kTabHitHeight);
        // The area is never drawn, so it has to be made hit-testable explicitly to receive
        // touches.
        hit->isVisible = false;
        hit->isHitTestable = true;
        hit->name = "progressTab" + std::to_string(group);
        hit->onTouch = [this, group](const plat::TouchEvent& event) {
            if (event.phase == plat::TouchPhase::Ended) tapArrow(group);
            return true;
        };
        arrow.hit = hit;
    }
    barWidth_ = steps_.front().arrowWidth;
    bar_ = plat::RoundedRectangle::create(row.get(), arrows_[0].left, 0.0, barWidth_, kBarHeight,
                                          kBarRadius);
    // Anchored at its left end, so x is where the bar starts and a change of width moves only its
    // right end.
    bar_->anchorX = 0.0;
    bar_->x = arrows_[0].left;
    // Measured from the tabs' centre line: -16 - 3 - 2.5 = -21.5, which puts the bar just above
    // the tabs.
    bar_->y = -kTabHeight / 2 - kBarLift - kBarHeight / 2;
    bar_->setFillColor(colours.LIGHT_BLUE_COLOR);

    // The loop adds a gap after the last tab as well; it is taken off so that the row is centred
    // on what is drawn.
    const double rowWidth = x - kTabGap;
    row->x = (W - rowWidth) / 2;
    row->y = windowBottom + kRowGap;
}

void CPRGuideScene::applyButtonVisibility() {
    if (back_) back_->isVisible = current_ != 1;
    if (next_) next_->isVisible = current_ != kGuideStepCount;
}

// Clears all eight tabs before marking one, so it needs no knowledge of which tab was marked
// before. The marked tab's box is white, hence its label changes from white to blue.
void CPRGuideScene::highlight() {
    const int current = steps_[current_ - 1].arrowIndex;
    const plat::Color blue = app_.require<AppDefaultSetting>().DARK_THEME_BLUE;
    for (ProgressArrow& arrow : arrows_) {
        if (arrow.label) arrow.label->setFillColor(kWhite);
        if (arrow.selected) arrow.selected->isVisible = false;
    }
    ProgressArrow& selected = arrows_[current - 1];
    if (selected.selected) selected.selected->isVisible = true;
    if (selected.label) selected.label->setFillColor(plat::Color(blue.r, blue.g, blue.b));
}

// Clamps at both ends: on step 28 forward, or step 1 back, the step equals current_ and nothing
// happens, not even the audio stopping.
void CPRGuideScene::stepBy(bool forward) {
    const int step = forward ? std::min(current_ + 1, kGuideStepCount) : std::max(current_ - 1, 1);
    if (step == current_) return;
    changeStep(step, forward);
    // Counts from the width last aimed at, not the one on screen, which may be halfway through an
    // animation.
    barWidth_ = barWidthAfterStep(steps_, barWidth_, step, forward);
    moveBar(arrows_[steps_[step - 1].arrowIndex - 1].left, barWidth_);
}

// Expects a step from 1 to 28, which both callers ensure. current_ must be set before the icons
// and the highlight are refreshed, since both read it. The title changes at once, while the
// content waits for the slide; the bar is left to the caller.
void CPRGuideScene::changeStep(int step, bool forward) {
    plat::Tweens& tweens = platform_.tweens();
    if (barTween_) tweens.cancel(*barTween_);
    if (slideTween_) tweens.cancel(*slideTween_);
    barTween_.reset();
    slideTween_.reset();
    current_ = step;
    applyButtonVisibility();
    guide_.stopAudioFnc();
    highlight();

    const double titleX = title_->x, titleY = title_->y;
    title_->removeSelf();
    title_ = guide_.createTitleGroup(steps_[step - 1].title);
    title_->x = titleX;
    title_->y = titleY;
    view_->insert(title_);

    slideOut(forward);
}

// With no content to slide, because the previous step gave none, the new step is shown directly.
void CPRGuideScene::slideOut(bool forward) {
    if (!content_) {
        showContent();
        return;
    }
    plat::TweenParams params;
    params.time = kSlideTime;
    params.alpha = 0.0;
    // For W = 320 the viewport is 288 wide with its x at 160, so content resting at 144 goes to
    // 160 - 432 = -272 on the way forward and to 288 on the way back. Going back, part of it may
    // still lie inside the viewport at the end, but it has faded to alpha 0 by then.
    params.x = forward ? viewport_->x - kSlideForward * viewport_->width()
                       : kSlideBack * viewport_->width();
    // The finished animation's id is dropped first, so that a later change of step does not try to
    // cancel it.
    params.onComplete = [this](plat::DisplayObject& sliding) {
        slideTween_.reset();
        sliding.removeSelf();
        content_.reset();
        showContent();
    };
    slideTween_ = platform_.tweens().to(content_, params);
}

// Places the group at its resting point before fitContent, which corrects that position rather
// than choosing one. If no group comes back, content_ stays empty and slideOut allows for it.
void CPRGuideScene::showContent() {
    content_ = guide_.getGuideType(GuideRenderInput::fromStep(steps_[current_ - 1]));
    if (!content_) return;
    content_->x = viewport_->width() / 2;
    content_->y = kContentY * viewport_->height();
    fitContent();
    viewport_->insert(content_);
}

// Steps are drawn at their pictures' own sizes: on a narrow screen, or with captions that wrap
// to more lines, a step can be larger than the room between the page icons and below the
// title. It then shrinks as a whole, and moves just enough to stay inside.
void CPRGuideScene::fitContent() {
    const plat::Rect b = content_->localBounds();
    // An empty group has nothing to fit, and its size would be a divisor below.
    if (b.width() <= 0.0 || b.height() <= 0.0) return;
    const double W = platform_.content().width;
    const double viewW = viewport_->width(), viewH = viewport_->height();
    const double sideGap =
        (viewW - (GuideDetails::kUsableWidth * W - 2 * GuideDetails::kUsableGap)) / 2;
    const double left = sideGap, right = viewW - sideGap;
    const double top = kTitleClearance, bottom = viewH - GuideDetails::kUsableGap;
    // Capped at 1, so small steps are never enlarged. Room of 240 by 200 for a group of 300 by 160
    // gives min(1, 0.8, 1.25) = 0.8.
    const double scale = std::min({1.0, (right - left) / b.width(), (bottom - top) / b.height()});
    content_->xScale = content_->yScale = scale;
    // low and high are the group's edges relative to its origin. With the origin at 144, low at
    // -130 and from at 20, the edge lies at 14, so the origin moves to 150. The scaled group is no
    // larger than the room, so correcting one side cannot push the other out.
    auto keepInside = [](double& at, double low, double high, double from, double to) {
        if (at + low < from)
            at = from - low;
        else if (at + high > to)
            at = to - high;
    };
    keepInside(content_->x, scale * b.xMin, scale * b.xMax, left, right);
    keepInside(content_->y, scale * b.yMin, scale * b.yMax, top, bottom);
}

// Without a width only the position is animated. Callers must have gone through changeStep first:
// it cancels the previous animation, whose id is overwritten here.
void CPRGuideScene::moveBar(double left, std::optional<double> width) {
    plat::TweenParams params;
    params.time = kBarTime;
    params.x = left;
    params.width = width;
    params.onComplete = [this](plat::DisplayObject&) { barTween_.reset(); };
    barTween_ = platform_.tweens().to(bar_, params);
}

// Tapping the current group's own tab returns to its first step, sliding backward; it does nothing
// only when that step is already shown.
void CPRGuideScene::tapArrow(int group) {
    const int target = firstStepOfGroup(steps_, group);
    if (target == current_) return;
    const bool forward = target > current_;
    changeStep(target, forward);
    barWidth_ = steps_[target - 1].arrowWidth;
    // The width jumps at once and only the position is animated, unlike stepBy, which animates
    // both. changeStep has already cancelled any animation that could still be changing the width.
    bar_->setSize(barWidth_, kBarHeight);
    moveBar(arrows_[group - 1].left, std::nullopt);
}

// Stops the guide's audio before leaving. The shared transition record is passed as it is, since
// no parameters are added to it.
void CPRGuideScene::goHome() {
    guide_.stopAudioFnc();
    platform_.get<plat::SceneManager>().gotoScene(
        "Scene.MainScene", plat::Value(app_.require<GlobalData>().SLIDE_RIGHT));
}

}  // namespace cpr
