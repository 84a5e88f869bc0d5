// systemLayer: the app-wide display layers, the touch blocker used during scene changes, the
// go-to-scene wrapper, and the moves of the header and tab-bar layers between the scene stage,
// the display root and the scene views as scenes change.
//
// From the back: systemBgLayer (root, at the very back), the scene stage with the scene views
// and in front of them systemHeaderLayer and systemTabbarLayer, systemOverlayLayer,
// systemTouchLayer (an invisible, hit-testable rectangle over the content area that swallows
// every touch while touches are disabled).
#pragma once

#include <string>

#include "app/core/App.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

class SystemLayer {
  public:
    static constexpr const char* kModuleName = "System/SystemLayer";
    explicit SystemLayer(App& app);

    plat::GroupPtr systemBgLayer;
    plat::GroupPtr systemHeaderLayer;
    plat::GroupPtr systemTabbarLayer;
    plat::GroupPtr systemOverlayLayer;
    plat::GroupPtr systemTouchLayer;
    std::shared_ptr<plat::Rectangle> touchBlocker;

    // The bar objects the header and tab-bar layers hold; inserting replaces (and removes) the
    // previous one.
    void insertHeader(const plat::DisplayPtr& bar);
    void insertTabbar(const plat::DisplayPtr& bar);
    const plat::DisplayPtr& header() const { return header_; }
    const plat::DisplayPtr& tabbar() const { return tabbar_; }

    void onSceneWillEnter(plat::Group* view);
    void onSceneDidEnter(plat::Group* view);
    void onSceneWillExit(plat::Group* view);
    void onSceneDidExit(plat::Group* view);
    void setTouchDisable(bool disabled) { touchesDisabled_ = disabled; }
    bool touchesDisabled() const { return touchesDisabled_; }

    const std::string& enteringScene() const { return entering_; }

  private:
    struct Flags {
        bool hasHeader = false;
        bool hasTabbar = false;
    };
    void resolveFlags();
    static Flags flagsOf(plat::Scene* scene);
    void moveAtWillExit(plat::Group& layer, bool leavingHas, bool enteringHas, plat::Group* view);
    void moveAtWillEnter(plat::Group& layer, bool leavingHas, bool enteringHas, plat::Group* view);
    void returnToStage(plat::Group& layer, bool visible);

    App& app_;
    plat::SceneManager& scenes_;
    plat::DisplayPtr header_, tabbar_;
    std::string entering_;
    std::string leaving_;
    bool resolved_ = false;
    Flags leavingFlags_, enteringFlags_;
    bool touchesDisabled_ = false;
};

}  // namespace cpr
