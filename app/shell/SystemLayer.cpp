/*
 * Builds the display groups around the scenes and re-parents the header and tab-bar groups while
 * one scene replaces another. The wrapper given to the scene manager notes the destination before
 * the change starts. The first will-exit or will-enter callback then works out which bars each of
 * the two scenes has, and the later callbacks reuse those flags. The did-enter callback puts both
 * groups back on the scene stage and clears the noted state, so it has to be the last of the four.
 */
#include "app/shell/SystemLayer.hpp"

#include <algorithm>

#include "app/shell/SceneFooterFile.hpp"

namespace cpr {

namespace {

plat::GroupPtr namedGroup(plat::Group& parent, const char* name) {
    auto group = plat::Group::create(&parent);
    group->name = name;
    return group;
}

// A child that is not in the parent gives children().size(), one past the last index, because
// find_if then returns end().
std::size_t indexIn(const plat::Group& parent, const plat::DisplayObject* child) {
    const auto& children = parent.children();
    auto it = std::find_if(children.begin(), children.end(),
                           [child](const plat::DisplayPtr& p) { return p.get() == child; });
    return static_cast<std::size_t>(it - children.begin());
}

}  // namespace

SystemLayer::SystemLayer(App& app) : app_(app), scenes_(app.platform().get<plat::SceneManager>()) {
    plat::Platform& platform = app.platform();
    plat::Group& root = platform.stage();
    systemBgLayer = namedGroup(root, "systemBgLayer");
    // The scene stage belongs to the root as well, so the new group has to be sent behind it or
    // the background would cover the scenes.
    systemBgLayer->toBack();
    systemHeaderLayer = namedGroup(scenes_.stage(), "systemHeaderLayer");
    systemTabbarLayer = namedGroup(scenes_.stage(), "systemTabbarLayer");
    systemOverlayLayer = namedGroup(root, "systemOverlayLayer");
    systemTouchLayer = namedGroup(root, "systemTouchLayer");

    const plat::ContentArea& area = platform.content();
    touchBlocker = plat::Rectangle::create(systemTouchLayer.get(), 0, 0, area.width, area.height);
    touchBlocker->name = "touch blocker";
    touchBlocker->anchorX = 0.0;
    touchBlocker->anchorY = 0.0;
    touchBlocker->isVisible = false;
    touchBlocker->isHitTestable = true;
    // A true result consumes the touch. While touchesDisabled_ is false the handler answers false,
    // and the touch goes on to what lies below.
    touchBlocker->onTouch = [this](const plat::TouchEvent&) { return touchesDisabled_; };
    // A tap is a touch too: it must not reach a scene during a change either.
    touchBlocker->onTap = [this](const plat::TapEvent&) { return touchesDisabled_; };

    scenes_.setGotoWrapper([this](const std::string& identifier, const plat::Value& options,
                                  const plat::SceneManager::GotoFn& original) {
        // Set before the original runs, since the change it starts leads to the callbacks that
        // read entering_ in resolveFlags.
        entering_ = identifier;
        original(identifier, options);
    });
}

// A null bar empties the layer: the old bar is removed and header_ becomes null.
void SystemLayer::insertHeader(const plat::DisplayPtr& bar) {
    if (header_) header_->removeSelf();
    header_ = bar;
    if (bar) systemHeaderLayer->insert(bar);
}

void SystemLayer::insertTabbar(const plat::DisplayPtr& bar) {
    if (tabbar_) tabbar_->removeSelf();
    tabbar_ = bar;
    if (bar) systemTabbarLayer->insert(bar);
}

// A null scene, or one that is not a SceneObject, counts as having neither bar, because the cast
// gives null for both.
SystemLayer::Flags SystemLayer::flagsOf(plat::Scene* scene) {
    auto* object = dynamic_cast<SceneObject*>(scene);
    if (!object) return {};
    return {object->hasHeader, object->hasTabbar};
}

// Works once per change, at whichever will-callback comes first, while the current scene is still
// the one being left. Loading the destination here makes its flags known before it shows. With no
// destination noted, it counts as having no bars.
void SystemLayer::resolveFlags() {
    if (resolved_) return;
    leaving_ = scenes_.currentSceneId();
    leavingFlags_ = flagsOf(scenes_.currentScene());
    enteringFlags_ = entering_.empty() ? Flags{} : flagsOf(scenes_.loadScene(entering_));
    resolved_ = true;
}

void SystemLayer::moveAtWillExit(plat::Group& layer, bool leavingHas, bool enteringHas,
                                 plat::Group* view) {
    plat::Group& root = app_.platform().stage();
    if (leavingHas && enteringHas) {
        // Kept still above the scene stage while both scenes move.
        root.insert(indexIn(root, &scenes_.stage()) + 1, layer.shared_from_this());
    } else if (leavingHas && view) {
        // A bar that the next scene lacks goes into the leaving view, so it moves away together
        // with that scene.
        view->insert(layer.shared_from_this());
        layer.isVisible = true;
    } else {
        scenes_.stage().insert(layer.shared_from_this());
    }
}

// Mirrors moveAtWillExit for the scene coming in. A bar that just the leaving scene has was
// already placed by the exit step, so it is merely raised within its present parent. One that just
// the entering scene has joins the entering view and is made visible, since an earlier
// returnToStage may have hidden it.
void SystemLayer::moveAtWillEnter(plat::Group& layer, bool leavingHas, bool enteringHas,
                                  plat::Group* view) {
    if (leavingHas && enteringHas) {
        app_.platform().stage().insert(layer.shared_from_this());
    } else if (leavingHas) {
        layer.toFront();
    } else if (enteringHas && view) {
        view->insert(layer.shared_from_this());
        layer.isVisible = true;
    } else {
        scenes_.stage().insert(layer.shared_from_this());
    }
}

void SystemLayer::returnToStage(plat::Group& layer, bool visible) {
    scenes_.stage().insert(layer.shared_from_this());
    layer.isVisible = visible;
}

void SystemLayer::onSceneWillExit(plat::Group* view) {
    resolveFlags();
    moveAtWillExit(*systemHeaderLayer, leavingFlags_.hasHeader, enteringFlags_.hasHeader, view);
    moveAtWillExit(*systemTabbarLayer, leavingFlags_.hasTabbar, enteringFlags_.hasTabbar, view);
}

void SystemLayer::onSceneWillEnter(plat::Group* view) {
    resolveFlags();
    moveAtWillEnter(*systemHeaderLayer, leavingFlags_.hasHeader, enteringFlags_.hasHeader, view);
    moveAtWillEnter(*systemTabbarLayer, leavingFlags_.hasTabbar, enteringFlags_.hasTabbar, view);
}

// Relies on the flags resolved by the will-callbacks and has to run before onSceneDidEnter. It
// hides a bar even when both scenes have it; run afterwards, it would hide the bar that
// onSceneDidEnter had just shown.
void SystemLayer::onSceneDidExit(plat::Group*) {
    if (leavingFlags_.hasHeader) systemHeaderLayer->isVisible = false;
    if (leavingFlags_.hasTabbar) systemTabbarLayer->isVisible = false;
}

void SystemLayer::onSceneDidEnter(plat::Group*) {
    returnToStage(*systemHeaderLayer, enteringFlags_.hasHeader);
    returnToStage(*systemTabbarLayer, enteringFlags_.hasTabbar);
    entering_.clear();
    leaving_.clear();
    // Without this the next change would reuse the flags of the present one.
    resolved_ = false;
}

}  // namespace cpr
