// The image viewer's finger tracking and gesture rules, apart from what is shown: the fingers
// down with their centroid and speeds, which gesture a move starts, which touches are taken
// while one runs, the rubber band beyond the limits, where an image snaps back to, and which
// way a released fling goes. Nothing here touches the screen; ImageViewer applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Display.hpp"

namespace cpr {

enum class ViewerMode { None, FadeIn, Horizontal, Vertical, Zoom, TapZooming, FadeOut };

struct ViewerGestureLimits {
    static constexpr double kMinZoom = 1.0, kMaxZoom = 3.0;
    static constexpr double kZoomBand = 1.0;        // rubber-band constant of the zoom
    static constexpr double kModeThreshold = 10.0;  // units moved before a mode is chosen
    static constexpr double kSpeedWindow = 200.0;   // ms a speed sample stays meaningful
    static constexpr double kFlingSpeed = 0.5;      // units per ms
    static constexpr double kImageGap = 30.0;       // units between neighbouring images
    // Units by which an edge may miss the screen's and still count as on it: a tween's end and
    // the scale it leaves are a rounding error off (a fitted image's top at -2.8e-14), far
    // below anything a finger can tell.
    static constexpr double kEdgeTolerance = 0.01;
};

struct ViewerFinger {
    std::uint64_t id = 0;
    plat::DisplayPtr proxy;  // the invisible circle that holds the touch's focus
    double x = 0.0, y = 0.0;
    double xStart = 0.0, yStart = 0.0;
    double time = 0.0;
    double vx = 0.0, vy = 0.0;
    double speedTime = -1e9;  // loop time of the last speed sample
    double distance = 0.0;    // from the centroid
};

class FingerTracker {
  public:
    const std::vector<ViewerFinger>& fingers() const { return fingers_; }
    bool empty() const { return fingers_.empty(); }
    std::size_t size() const { return fingers_.size(); }
    double centroidX() const { return centroidX_; }
    double centroidY() const { return centroidY_; }

    ViewerFinger* find(std::uint64_t id);
    void add(ViewerFinger finger);
    // The finger as it was when it left; nothing for a finger not tracked.
    std::optional<ViewerFinger> remove(std::uint64_t id);
    // Every finger, for the caller to release their proxies and focus.
    std::vector<ViewerFinger> takeAll();
    void resetCentroid() { centroidX_ = centroidY_ = 0.0; }

    // The speed from the finger's previous event, when that is recent enough to mean anything.
    static void sampleSpeed(ViewerFinger& finger, double x, double y, double time);
    // Moves a finger without a gesture running.
    void moveTo(ViewerFinger& finger, double x, double y);
    // Moves a finger in a gesture; answers the pinch factor: the mean of new / old distance
    // from the centroid over the fingers with both non-zero, 1 with fewer than two of them.
    double pinch(ViewerFinger& finger, double x, double y);

  private:
    void updateCentroid();

    std::vector<ViewerFinger> fingers_;
    double centroidX_ = 0.0, centroidY_ = 0.0;
};

// Beyond [lo, hi] the value follows less and less: limit + k ln(1 + overshoot / k).
double rubberBand(double value, double lo, double hi, double k);

// Where a centre coordinate must go so that an image of `size` leaves no gap on a screen of
// `screen`: centred when smaller, else flush with the edge on the side it lies towards.
double snapAxis(double position, double size, double screen);

// Whether a new touch on the backdrop is taken.
bool acceptsFinger(ViewerMode mode, std::size_t fingersDown, bool imageAnimating,
                   bool closePressed);

// The current image's edges as displayed, and whether it loaded.
struct ViewerImageEdges {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    bool loaded = false;
};

// The mode the first move chooses (None while the finger has not moved far enough). An edge
// within kEdgeTolerance of the screen's counts as at it.
ViewerMode chooseMode(std::size_t fingersDown, double sideways, double upDown,
                      const ViewerImageEdges& image, double screenW, double screenH);

// A released horizontal fling: -1 to the previous image, +1 to the next, 0 to stay. The
// neighbours' near edges are where they lie now (current edge -/+ the gap).
int flingStep(const ViewerFinger& last, double now, bool hasPrevious, double previousRight,
              bool hasNext, double nextLeft, double screenW);

// A released vertical drag: "up", "down", or empty to snap back.
const char* dismissDirection(const ViewerFinger& last, double now, double backdropAlpha,
                             double imageY, double screenH);

}  // namespace cpr
