// The image viewer: one image of a list full screen over the current scene, on a black
// backdrop. Two fingers or a double tap zoom it (1 to 3 times the fitted size), a zoomed image
// pans, a sideways swipe moves to the neighbouring images, and dragging it up or down, the
// close button or the back key dismisses it. Opening and closing are animated; given the
// rectangle of a thumbnail, the image grows out of it. One viewer is open at a time.
//
// Options (a table): imageData (list of entries {path, baseDir?, isHideImageBg?}, at least
// one), imageToDisplayIdx (clamped into the list), imagePos {centerX, centerY, width, height}
// (optional), isHideImageBg, cancelButtonImage (optional). The listener receives records with
// `phase` "changePic" (prevIndex, index, canLoadImage), "startExit" (index; it may answer a
// record with imgPos to fly the image back into) and "endExit" (index).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/ui/ImageViewerGesture.hpp"
#include "platform/core/Value.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

namespace cpr {

class ImageViewer {
  public:
    static constexpr const char* kModuleName = "Module/ImageViewer";

    static constexpr double kOpenCloseTime = 200.0;  // ms; also the base of snap times
    static constexpr double kTapZoomTime = 300.0;    // ms; also the base of the pinch settle
    static constexpr double kProxyRadius = 20.0;     // units

    using Mode = ViewerMode;

    using Listener = std::function<plat::Value(const plat::Value& event)>;

    explicit ImageViewer(App& app);
    ~ImageViewer();

    bool openImageViewer(const plat::Value& options, Listener listener = {});
    // {centerX, centerY, width, height} of an object on screen; nothing for no object.
    plat::Value getImagePosForImageViewer(const plat::DisplayObject* object) const;
    void reloadImage();
    void forceExit();

    bool isOpen() const { return backdrop_ != nullptr; }
    Mode mode() const { return mode_; }
    int currentIndex() const { return index_; }
    // The current image's zoom relative to its fitted size, and its displayed group.
    double currentZoom() const;
    plat::DisplayObject* currentImage() const;
    plat::DisplayObject* backdrop() const { return backdrop_.get(); }

  private:
    struct Shown {
        plat::GroupPtr group;
        std::shared_ptr<plat::Rectangle> background;
        double fullScreenScale = 1.0;
        double curScale = 1.0;
        double curX = 0.0, curY = 0.0;
        double naturalWidth = 0.0, naturalHeight = 0.0;
        bool isRealImg = false;
        int index = 0;
    };
    using Finger = ViewerFinger;

    // Building.
    std::unique_ptr<Shown> buildImage(int index, bool applyFit);
    void removeShown(std::unique_ptr<Shown>& shown);
    void buildCloseButton();
    plat::Value entry(int index) const;
    bool hidesBackground(int index) const;

    // Geometry.
    double screenW() const;
    double screenH() const;
    double displayedWidth(const Shown& s) const;
    double displayedHeight(const Shown& s) const;
    double effectiveWidth(const Shown& s) const;
    double effectiveHeight(const Shown& s) const;
    void placeNeighbours();
    void placeNeighboursFor(double currentX, double& prevX, double& nextX) const;

    // Touches.
    bool onBackdropTouch(const plat::TouchEvent& event);
    bool onBackdropTap(const plat::TapEvent& event);
    bool onFingerTouch(const plat::TouchEvent& event);
    bool onCloseTouch(const plat::TouchEvent& event);
    bool onKey(const plat::KeyEvent& event);
    void takeFinger(const plat::TouchEvent& event);
    void releaseFinger(std::uint64_t id);
    void dropAllFingers();
    void syncWorkingPositions();
    void chooseMode(const Finger& moved, double x, double y);
    ViewerImageEdges currentEdges() const;
    void moveFingers(Finger& moved, const plat::TouchEvent& event);
    void switchImage(int direction);
    void settleZoom(bool clamp);
    void settleHorizontal(const Finger& last);
    void settleVertical(const Finger& last);
    void doubleTapZoom(double tapX, double tapY);
    void endGesture();

    // Animations.
    void animate(plat::DisplayObject& object, plat::TweenParams params, bool isImage);
    void cancelImageAnimations();
    void fadeControls(double to, double time);
    void close(const std::string& direction);
    void cleanUp();
    void notify(plat::Value event) const;

    App& app_;
    plat::Platform& platform_;
    std::shared_ptr<plat::Rectangle> backdrop_;
    std::unique_ptr<Shown> prev_, cur_, next_;
    int index_ = 0;
    plat::TablePtr entries_;
    plat::Value options_;
    FingerTracker fingers_;
    Mode mode_ = Mode::None;
    plat::GroupPtr controls_;
    plat::TweenId controlsFade_ = 0;
    bool closePressed_ = false;
    std::uint64_t closeTouch_ = 0;
    std::vector<plat::TweenId> imageAnimations_;
    plat::ListenerId keyListener_ = 0;
    Listener listener_;
};

}  // namespace cpr
