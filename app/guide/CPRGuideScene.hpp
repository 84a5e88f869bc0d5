// The teaching guide's screen ("Scene.CPRGuideScene", named "CPRGuide" in the log).
//
// Shows one step at a time: title, content (GuideDetails) in a clipping viewport, next and
// back, home, and a row of eight progress tabs that mark the current group, show how far
// through it the user is (the bar) and jump to a group's first step. Every visit starts at step 1.
// A change of step cancels the running bar animation and content slide first, so quick taps stay
// consistent: the group caught mid-slide slides out next, and only the last change builds
// content. The step table is built once, when the module loads, in the language of that moment.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/App.hpp"
#include "app/guide/GuideDetails.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "platform/core/Tween.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace cpr {

class GlowText;
class GlobalFunction;
class DisplayUtility;

// The progress tabs laid out in a row of `rowWidth` units: their labels' one size and each
// tab's width. The size is the largest (down to the floor) at which every label fits its tab,
// so a short label keeps the size a long one allows; the tabs are alike where the longest
// label allows, else each as wide as its label needs with the room left shared out evenly.
// `labelWidth` measures tab i's (0..7) label at a size.
struct TabRow {
    double fontSize = 0.0;
    bool fits = true;  // false: not even at the floor, the tabs share the row by their labels
    std::vector<double> widths;
};
TabRow layOutTabs(const std::function<double(int tab, double size)>& labelWidth, double rowWidth);

class CPRGuideScene {
  public:
    static constexpr const char* kModuleName = "Scene/CPRGuideScene";
    static constexpr const char* kIdentifier = "Scene.CPRGuideScene";
    static constexpr const char* kName = "CPRGuide";

    static constexpr double kSlideTime = 600.0;  // ms, content out
    static constexpr double kBarTime = 150.0;    // ms, progress bar
    static constexpr double kBarHeight = 5.0;    // content units
    static constexpr double kBarRadius = 30.0;   // content units
    // The progress tabs: a fingertip's target and a label read at arm's length on the smallest
    // phone (44 and 11 CSS px there), side by side without overlapping.
    static constexpr double kTabHeight = 32.0;     // content units, drawn
    static constexpr double kTabHitHeight = 48.0;  // content units, taking touches
    static constexpr double kTabMinWidth = 44.0;   // drawn; with the gap, 48 take touches
    static constexpr double kTabGap = 4.0;         // content units between two tabs
    static constexpr double kTabPadding = 6.0;     // content units each side of a label
    static constexpr double kTabLabelSize = 14.0;  // the largest; all labels share one size
    static constexpr double kTabLabelFloor = 12.0;

    explicit CPRGuideScene(App& app);

    const SceneObjectPtr& scene() const { return scene_; }
    const std::vector<GuideStep>& steps() const { return steps_; }

    // The scene's notices (connectScene); the back key is declined, so it reaches the
    // platform's default action.
    void createSceneFnc(SceneObject& scene, const plat::SceneEvent& event);

    // The screen as it stands, for checks.
    int currentStep() const { return current_; }
    const plat::DisplayPtr& backIcon() const { return back_; }
    const plat::DisplayPtr& nextIcon() const { return next_; }
    const plat::DisplayPtr& homeIcon() const { return home_; }
    const std::shared_ptr<plat::RoundedRectangle>& bar() const { return bar_; }
    const plat::GroupPtr& content() const { return content_; }
    const plat::GroupPtr& titleGroup() const { return title_; }
    // Where the bar starts under progress tab `group` (1..8), in the row's coordinates.
    double arrowLeft(int group) const { return arrows_[group - 1].left; }
    // The area that takes the tab's touches (wider and taller than the tab drawn).
    const plat::DisplayPtr& progressArrow(int group) const { return arrows_[group - 1].hit; }
    const std::shared_ptr<GlowText>& progressLabel(int group) const {
        return arrows_[group - 1].label;
    }
    bool isSelected(int group) const;

  private:
    struct ProgressArrow {
        int group = 0;
        plat::DisplayPtr image;     // the tab
        plat::DisplayPtr selected;  // its look while its group is the current one
        plat::DisplayPtr hit;
        std::shared_ptr<GlowText> label;
        double left = 0.0;
    };

    void createScene(plat::Group& view);
    void buildControls(plat::Group& view);
    void buildProgressRow(plat::Group& view, double windowBottom);
    void stepBy(bool forward);
    void changeStep(int step, bool forward);
    void slideOut(bool forward);
    void showContent();
    void fitContent();
    void applyButtonVisibility();
    void highlight();
    void moveBar(double left, std::optional<double> width);
    void tapArrow(int group);
    void goHome();

    App& app_;
    plat::Platform& platform_;
    GuideDetails& guide_;
    GlobalFunction& text_;
    DisplayUtility& images_;
    std::vector<GuideStep> steps_;
    SceneObjectPtr scene_;

    int current_ = 1;
    plat::GroupPtr view_;
    plat::GroupPtr title_;
    std::shared_ptr<plat::ScrollView> viewport_;
    plat::GroupPtr content_;
    plat::DisplayPtr home_, back_, next_;
    std::array<ProgressArrow, 8> arrows_;
    std::shared_ptr<plat::RoundedRectangle> bar_;
    // The width the bar is heading for: a change caught mid-animation counts from it, so the
    // bar never drifts from k/n of the full width.
    double barWidth_ = 0.0;
    std::optional<plat::TweenId> barTween_, slideTween_;
};

}  // namespace cpr
