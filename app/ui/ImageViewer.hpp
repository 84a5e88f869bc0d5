// The image viewer: one image of a list full screen over the current scene, on a black
// backdrop. Two fingers or a double tap zoom it (1 to 3 times the fitted size), a zoomed image
// pans, a sideways swipe moves to the neighbouring images, and dragging it up or down, the
// close button or the back key dismisses it. Opening and closing are animated; given the
// rectangle of a thumbnail, the image grows out of it. One viewer is open at a time.
//
// Images are counted from 0. The listener hears of a swipe to another image (ChangePic), the
// start of closing (StartExit; it may answer a rectangle for the image to fly back into) and
// the end of closing (EndExit).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/ui/ImageViewerGesture.hpp"
#include "platform/core/Files.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

namespace cpr {

// A rectangle on screen by its centre, in content coordinates.
struct ViewerRect {
    double centerX = 0.0, centerY = 0.0;
    double width = 0.0, height = 0.0;
};

struct ViewerImage {
    std::string path;  // relative to baseDir
    plat::Directory baseDir = plat::Directory::Resource;
    std::optional<bool> isHideImageBg{};  // unset: the viewer's own setting
};

struct ImageViewerOptions {
    std::vector<ViewerImage> imageData;              // at least one
    int imageToDisplayIdx = 0;                       // clamped into the list
    std::optional<ViewerRect> imagePos{};            // the thumbnail the image grows out of
    bool isHideImageBg = false;                      // no black rectangle behind loaded images
    std::optional<std::string> cancelButtonImage{};  // unset: a drawn X
};

struct ImageViewerEvent {
    enum class Phase { ChangePic, StartExit, EndExit };
    Phase phase = Phase::ChangePic;
    int index = 0;
    int prevIndex = 0;          // ChangePic only
    bool canLoadImage = false;  // ChangePic only: whether the new current image loaded
};

class ImageViewer {
  public:
    static constexpr const char* kModuleName = "Module/ImageViewer";

    static constexpr double kOpenCloseTime = 200.0;  // ms; also the base of snap times
    static constexpr double kTapZoomTime = 300.0;    // ms; also the base of the pinch settle
    static constexpr double kProxyRadius = 20.0;     // units

    using Mode = ViewerMode;

    // Answers, to StartExit only, the rectangle the image flies back into, if any.
    using Listener = std::function<std::optional<ViewerRect>(const ImageViewerEvent& event)>;

    explicit ImageViewer(App& app);
    ~ImageViewer();

    // False, showing nothing, for an empty image list or while a viewer is open.
    bool openImageViewer(ImageViewerOptions options, Listener listener = {});
    // Where an object lies on screen; nothing for no object.
    std::optional<ViewerRect> getImagePosForImageViewer(const plat::DisplayObject* object) const;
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
    void notify(const ImageViewerEvent& event) const;

    App& app_;
    plat::Platform& platform_;
    std::shared_ptr<plat::Rectangle> backdrop_;
    std::unique_ptr<Shown> prev_, cur_, next_;
    int index_ = 0;
    ImageViewerOptions options_;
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
