// KivSolanButtonObject: a push button from an image (or a plain or rounded rectangle) with a
// centred label, passing every touch on it to one listener.
//
// A pressed look (another background opacity, another fill colour, and the pressed image if
// one is given) shows while the finger is down, but only once a pressed opacity or colour is
// set; only then does the button take the touch's focus. An inactive button leaves touches to
// whatever lies beneath. Inside a scroll view, a press that moves more than the drag threshold
// from where it began hands the touch to the scroll view. The background starts fully opaque;
// buttonAlpha is what the end of a press restores.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Value.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

class GlowText;

struct KivButtonOptions {
    std::optional<std::string> buttonImage;      // background image; else a rectangle
    std::optional<std::string> overButtonImage;  // shown instead while pressed (image only)
    bool isRounded = false;
    double cornerRadius = 10.0;  // content units
    double strokeWidth = 0.0;
    std::vector<double> strokeColor{1.0};
    std::string buttonText = "ABC";
    plat::Font textFont;
    std::vector<double> textColor{0.0};
    double textFontSize = 24.0;
    std::vector<double> buttonDefaultColor{1.0, 1.0, 1.0};
    double buttonAlpha = 1.0;
    double buttonWidth = 200.0;          // content units
    std::optional<double> buttonHeight;  // needed for a rectangle
    std::function<void(const plat::TouchEvent&)> listener;
    std::weak_ptr<plat::ScrollView> scrollViewTakeFocus;
    bool isSkipTouch = false;
};

class KivSolanButton : public plat::Group {
  public:
    static constexpr double kDefaultDragThreshold = 20.0;  // content units

    KivSolanButton(plat::Platform& platform, KivButtonOptions options);

    // The background (image or rectangle), the pressed image and the label.
    plat::DisplayPtr button;
    plat::DisplayPtr overButton;
    std::shared_ptr<GlowText> label;

    // The pressed opacity, and the pressed colour (a colour list).
    void setTouchAlphaAnimation(double alpha) { pressedAlpha_ = alpha; }
    void setTouchColorAnimation(const std::vector<double>& color) { pressedColor_ = color; }
    void setButtonActive(bool active) { active_ = active; }
    void setScrollViewFocusXY(double distance) { dragThreshold_ = distance; }
    std::optional<double> getTouchAlphaAnimation() const { return pressedAlpha_; }
    std::optional<std::vector<double>> getTouchColorAnimation() const { return pressedColor_; }
    bool getButtonActive() const { return active_; }
    void removeListener();

    const KivButtonOptions& options() const { return options_; }

  private:
    friend class KivSolanButtonObject;
    bool handleTouch(const plat::TouchEvent& event);
    void showPressed(const plat::TouchEvent& event);
    void showNormal();
    void fillBackground(const std::vector<double>& color);

    plat::Platform& platform_;
    KivButtonOptions options_;
    std::optional<double> pressedAlpha_;
    std::optional<std::vector<double>> pressedColor_;
    bool active_ = true;
    double dragThreshold_ = kDefaultDragThreshold;
};

using KivSolanButtonPtr = std::shared_ptr<KivSolanButton>;

class KivSolanButtonObject {
  public:
    static constexpr const char* kModuleName = "KivModule/KivSolanButtonObject";
    explicit KivSolanButtonObject(App& app) : app_(app) {}

    KivSolanButtonPtr create(KivButtonOptions options);

  private:
    App& app_;
};

}  // namespace cpr
