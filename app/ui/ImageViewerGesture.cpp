/*
 * Turns finger positions and times into numbers and decisions; the only state kept is the
 * tracker's finger list and centroid. Adding, moving or removing a finger recomputes the centroid
 * and every remaining finger's distance from it, and pinch compares those distances before and
 * after a move. The free functions depend on their arguments alone. Speed is measured against a
 * finger's stored position, so sampleSpeed has to run before moveTo or pinch overwrites it.
 */
#include "app/ui/ImageViewerGesture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cpr {

using L = ViewerGestureLimits;

// The pointer leads into the vector, so a later add, remove or takeAll can leave it dangling.
ViewerFinger* FingerTracker::find(std::uint64_t id) {
    for (auto& f : fingers_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

void FingerTracker::add(ViewerFinger finger) {
    fingers_.push_back(std::move(finger));
    updateCentroid();
}

std::optional<ViewerFinger> FingerTracker::remove(std::uint64_t id) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [id](const ViewerFinger& f) { return f.id == id; });
    if (it == fingers_.end()) return std::nullopt;
    ViewerFinger last = std::move(*it);
    fingers_.erase(it);
    updateCentroid();
    return last;
}

std::vector<ViewerFinger> FingerTracker::takeAll() {
    std::vector<ViewerFinger> all;
    all.swap(fingers_);
    return all;
}

void FingerTracker::sampleSpeed(ViewerFinger& f, double x, double y, double time) {
    double dt = time - f.time;
    // A zero dt would divide by zero. After a gap above 200 ms the old speed and speedTime stay,
    // and the release rules then see them as stale. The finger's time is left for the caller to
    // advance.
    if (dt > 0 && dt <= L::kSpeedWindow) {
        f.vx = (x - f.x) / dt;
        f.vy = (y - f.y) / dt;
        f.speedTime = time;
    }
}

void FingerTracker::moveTo(ViewerFinger& finger, double x, double y) {
    finger.x = x;
    finger.y = y;
    updateCentroid();
}

double FingerTracker::pinch(ViewerFinger& finger, double x, double y) {
    std::vector<double> oldDistances;
    oldDistances.reserve(fingers_.size());
    // Copied first because moveTo rewrites the distance of every finger, not just the moved one.
    for (const auto& f : fingers_)
        oldDistances.push_back(f.distance);
    moveTo(finger, x, y);

    double factorSum = 0;
    int qualifying = 0;
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        if (oldDistances[i] > 0 && fingers_[i].distance > 0) {
            factorSum += fingers_[i].distance / oldDistances[i];
            ++qualifying;
        }
    }
    // Fingers at x 0 and 100 lie 50 from their centroid; moving the second to 200 makes both
    // distances 100, a factor of 2. A lone finger sits on the centroid at distance 0, hence 1.
    return qualifying >= 2 ? factorSum / qualifying : 1.0;
}

void FingerTracker::updateCentroid() {
    // With no fingers left the last centroid stays, and the division below is avoided.
    if (fingers_.empty()) return;
    double sx = 0, sy = 0;
    for (const auto& f : fingers_) {
        sx += f.x;
        sy += f.y;
    }
    centroidX_ = sx / static_cast<double>(fingers_.size());
    centroidY_ = sy / static_cast<double>(fingers_.size());
    for (auto& f : fingers_)
        f.distance = std::hypot(f.x - centroidX_, f.y - centroidY_);
}

double rubberBand(double value, double lo, double hi, double k) {
    // With hi 3 and k 1, a value of 4 gives 3 + ln 2, about 3.69. At the limit itself the
    // logarithm is 0, so there is no jump.
    if (value > hi) return hi + k * std::log(1.0 + (value - hi) / k);
    if (value < lo) return lo - k * std::log(1.0 + (lo - value) / k);
    return value;
}

double snapAxis(double position, double size, double screen) {
    if (size <= screen) return screen / 2.0;
    // For size 600 on a screen of 400 the centre may lie from 100 to 300: at 350 a gap shows on
    // the left, so it returns to 300.
    double lo = screen - size / 2.0, hi = size / 2.0;
    if (position >= lo && position <= hi) return position;
    return position < screen / 2.0 ? lo : hi;
}

bool acceptsFinger(ViewerMode mode, std::size_t fingersDown, bool imageAnimating,
                   bool closePressed) {
    if (closePressed) return false;
    switch (mode) {
        case ViewerMode::None:
            return true;
        case ViewerMode::Horizontal:
            // A sliding row can be caught by one new finger, but a second is refused.
            return fingersDown == 0;
        case ViewerMode::Zoom:
            return fingersDown == 1 && !imageAnimating;
        default:
            return false;
    }
}

ViewerMode chooseMode(std::size_t fingersDown, double sideways, double upDown,
                      const ViewerImageEdges& image, double screenW, double screenH) {
    if (fingersDown >= 2) return ViewerMode::Zoom;
    const double tol = L::kEdgeTolerance;
    if (std::fabs(sideways) > L::kModeThreshold) {
        // Dragging right finds nothing more to pan once the left edge is on screen, so the row
        // moves instead; otherwise Zoom pans the image. Sideways is tested before upDown, so it
        // wins a diagonal move.
        bool free = !image.loaded || (sideways > 0 && image.left >= -tol) ||
                    (sideways < 0 && image.right <= screenW + tol);
        return free ? ViewerMode::Horizontal : ViewerMode::Zoom;
    }
    if (std::fabs(upDown) > L::kModeThreshold) {
        bool free = !image.loaded || (upDown > 0 && image.top >= -tol) ||
                    (upDown < 0 && image.bottom <= screenH + tol);
        return free ? ViewerMode::Vertical : ViewerMode::Zoom;
    }
    return ViewerMode::None;
}

int flingStep(const ViewerFinger& last, double now, bool hasPrevious, double previousRight,
              bool hasNext, double nextLeft, double screenW) {
    bool recent = now - last.speedTime < L::kSpeedWindow;
    if (recent && last.vx > L::kFlingSpeed && hasPrevious) {
        // The neighbour must have come into view but not past the middle: on a screen 320 wide, a
        // right edge at 100 steps back, one at 200 does not.
        if (previousRight > 0 && previousRight <= screenW / 2.0) return -1;
    } else if (recent && last.vx < -L::kFlingSpeed && hasNext) {
        if (nextLeft >= screenW / 2.0 && nextLeft < screenW) return +1;
    }
    return 0;
}

const char* dismissDirection(const ViewerFinger& last, double now, double backdropAlpha,
                             double imageY, double screenH) {
    if (now - last.speedTime < L::kSpeedWindow) {
        if (last.vy > L::kFlingSpeed) return "down";
        if (last.vy < -L::kFlingSpeed) return "up";
    }
    // Without a recent fling, a backdrop faded below half dismisses towards the side of the
    // screen's middle where the image lies.
    if (backdropAlpha < 0.5) return imageY < screenH / 2.0 ? "up" : "down";
    return "";
}

}  // namespace cpr
