/*
 * Scrolls a content group behind a fixed viewport: drags, timed scrolls and momentum each work out
 * a content offset, and applyOffset() turns it into the group's position. handleTouch() measures a
 * velocity during a drag, and stepMomentum(), which create() has the loop run every frame, carries
 * on from it after release or plays a timed scroll. A drag takes precedence over a timed scroll,
 * and that over momentum. clampOffset() defines the range; a bouncing drag may pass it, and its
 * release then starts a timed scroll back.
 */
#include "platform/display/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Platform.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/Placement.hpp"

namespace plat {

namespace {

constexpr double kMomentumStop = 0.005;       // content units per ms
constexpr double kRubberBand = 0.5;           // share of a drag past an edge that shows
constexpr double kSnapBackTime = 200.0;       // ms back into range after an overdrag
constexpr double kVelocitySpan = 100.0;       // ms of movement that counts for momentum
constexpr double kScrollBarWidth = 5.0;       // content units
constexpr double kScrollBarMinLength = 20.0;  // content units

// A scroll bar along one axis: its start past the viewport's edge, and its length.
struct BarSpan {
    double start, length;
};
// The bar is to the viewport as the viewport is to the content. A view of 100 on content of 400 at
// offset -150 gives length 25 and range 300, so share 0.5 and start 0.5 * (100 - 25) = 37.5. Both
// callers pass content longer than the view.
BarSpan barSpan(double viewLength, double contentLength, double offset) {
    double length = std::max(kScrollBarMinLength, viewLength * viewLength / contentLength);
    double range = contentLength - viewLength;
    // The clamp holds the bar at the end of its track while a rubber-banded offset lies out of
    // range.
    double share = range > 0 ? std::clamp(-offset / range, 0.0, 1.0) : 0.0;
    return {share * (viewLength - length), length};
}

}  // namespace

ScrollView::ScrollView(Platform& platform, ScrollViewOptions options)
    : Group(DisplayKind::ScrollView),
      platform_(platform),
      options_(options),
      content_(std::make_shared<Group>()) {
    setSize(options.width, options.height);
    x = options.x;
    y = options.y;
    content_->name = "scroll content";
    // Goes to the base class because insert() of this class forwards to content_ and ignores
    // content_ itself, so the group would never be attached.
    Group::insert(kTop, content_);
    applyOffset({0, 0});
    onTouch = [this](const TouchEvent& event) { return handleTouch(event); };
}

ScrollView::~ScrollView() = default;

std::shared_ptr<ScrollView> ScrollView::create(Platform& platform, ScrollViewOptions options,
                                               Group* parent) {
    auto view = std::make_shared<ScrollView>(platform, options);
    // Momentum and timed scrolls advance through this step; the constructor alone does not set it
    // up.
    detail::stepEveryFrame(platform.loop(), view,
                           [](ScrollView& v, double now) { v.stepMomentum(now); });
    if (parent) parent->insert(view);
    return view;
}

void ScrollView::insert(std::size_t index, const DisplayPtr& child) {
    // The content group cannot become its own child.
    if (child == content_) return;
    content_->insert(index, child);
}

// A set scroll size narrows the range but never widens it past the content: scrolling stops
// when the content's far edge reaches the viewport's, so the content cannot leave the view.
Size ScrollView::scrollSize() const {
    Rect extent = content_->localBounds();
    // Only the far edges count, so objects placed left of or above (0, 0) add nothing to the
    // range.
    double contentW = std::max(0.0, extent.xMax), contentH = std::max(0.0, extent.yMax);
    double w = options_.scrollWidth > 0 ? std::min(options_.scrollWidth, contentW) : contentW;
    double h = options_.scrollHeight > 0 ? std::min(options_.scrollHeight, contentH) : contentH;
    return {w, h};
}

// A viewport of 100 over content of 400 gives -300. Content smaller than the viewport gives 0,
// which pins that axis and keeps the bounds in clampOffset() in order.
Point ScrollView::minOffset() const {
    Size size = scrollSize();
    return {std::min(0.0, width_ - size.width), std::min(0.0, height_ - size.height)};
}

Point ScrollView::clampOffset(Point offset) const {
    Point low = minOffset();
    if (options_.horizontalScrollDisabled) offset.x = 0;
    if (options_.verticalScrollDisabled) offset.y = 0;
    return {std::clamp(offset.x, low.x, 0.0), std::clamp(offset.y, low.y, 0.0)};
}

void ScrollView::applyOffset(Point offset) {
    offset_ = offset;
    Rect box = viewport();
    // The offset counts from the viewport's corner, not from the local origin: with the left edge
    // at -50, an offset of -30 puts the content at -80.
    content_->x = box.xMin + offset_.x;
    content_->y = box.yMin + offset_.y;
}

void ScrollView::notify(ScrollPhase phase) {
    if (onScroll) onScroll({phase, offset_.x, offset_.y});
}

void ScrollView::scrollToPosition(double toX, double toY, double time) {
    // Velocity left over here would take effect again once the timed scroll ends.
    velocity_ = {0, 0};
    Point target = clampOffset({toX, toY});
    if (time <= 0) {
        animating_ = false;
        applyOffset(target);
        return;
    }
    // The start is not clamped, so a snap back sets out from where the overdrag left the content.
    animFrom_ = offset_;
    animTo_ = target;
    animStart_ = platform_.now();
    animTime_ = time;
    animating_ = true;
}

void ScrollView::takeFocus(const TouchEvent& event) {
    platform_.get<Input>().setFocus(this, event.id);
    dragging_ = true;
    // Touching the view while it is scrolling by time stops it where it is.
    animating_ = false;
    touchId_ = event.id;
    dragStartTouch_ = {event.x, event.y};
    dragStartOffset_ = offset_;
    lastTouch_ = dragStartTouch_;
    lastTouchTime_ = event.time;
    velocity_ = {0, 0};
    notify(ScrollPhase::Began);
}

bool ScrollView::handleTouch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            takeFocus(event);
            return true;
        case TouchPhase::Moved: {
            if (!dragging_ || event.id != touchId_) return false;
            // Measured from the start of the drag, not added to the offset on show: that one is
            // already shortened past an edge, and the shortening would compound with each move.
            Point wanted{dragStartOffset_.x + (event.x - dragStartTouch_.x),
                         dragStartOffset_.y + (event.y - dragStartTouch_.y)};
            Point inRange = clampOffset(wanted);
            Point shown = inRange;
            if (options_.bounce) {
                if (!options_.horizontalScrollDisabled) {
                    // Dragged 40 past the edge at 0, wanted is 40 and inRange 0, so 20 shows.
                    // Without bounce the content stays at the edge.
                    shown.x = inRange.x + (wanted.x - inRange.x) * kRubberBand;
                }
                if (!options_.verticalScrollDisabled) {
                    shown.y = inRange.y + (wanted.y - inRange.y) * kRubberBand;
                }
            }
            double dt = event.time - lastTouchTime_;
            // Two events with the same time would divide by zero; the velocity then stays as it
            // was.
            if (dt > 0) {
                Point v{(event.x - lastTouch_.x) / dt, (event.y - lastTouch_.y) / dt};
                // Mix the newest movement in so that one uneven step does not decide.
                velocity_ = {0.5 * velocity_.x + 0.5 * v.x, 0.5 * velocity_.y + 0.5 * v.y};
            }
            lastTouch_ = {event.x, event.y};
            lastTouchTime_ = event.time;
            applyOffset(shown);
            notify(ScrollPhase::Moved);
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!dragging_ || event.id != touchId_) return false;
            dragging_ = false;
            platform_.get<Input>().setFocus(nullptr, event.id);
            // A finger that rests before lifting leaves no momentum: last move at 1000 ms, release
            // at 1150 ms, velocity 0.
            if (event.time - lastTouchTime_ > kVelocitySpan) velocity_ = {0, 0};
            if (options_.horizontalScrollDisabled) velocity_.x = 0;
            if (options_.verticalScrollDisabled) velocity_.y = 0;
            // The first momentum step then covers just the time since the release.
            lastStep_ = event.time;
            Point inRange = clampOffset(offset_);
            if (inRange.x != offset_.x || inRange.y != offset_.y) {
                // This also clears the velocity, so a release past an edge on either axis snaps
                // back without momentum.
                scrollToPosition(inRange.x, inRange.y, kSnapBackTime);
            }
            notify(ScrollPhase::Ended);
            return true;
        }
    }
    return false;
}

void ScrollView::stepMomentum(double now) {
    if (isRemoved() || dragging_) {
        // Kept current while momentum is idle, so that a later step does not cover the whole wait
        // in one jump.
        lastStep_ = now;
        return;
    }
    if (animating_) {
        // animTime_ is above 0 here, since scrollToPosition() handles other times at once. The
        // easing slows towards the end: at half the time, 1 - 0.5 * 0.5 = 0.75 of the way is done.
        double p = std::min(1.0, (now - animStart_) / animTime_);
        double eased = 1.0 - (1.0 - p) * (1.0 - p);
        applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * eased,
                     animFrom_.y + (animTo_.y - animFrom_.y) * eased});
        if (p >= 1.0) animating_ = false;
        lastStep_ = now;
        return;
    }
    if (velocity_.x == 0 && velocity_.y == 0) {
        lastStep_ = now;
        return;
    }
    double dt = now - lastStep_;
    lastStep_ = now;
    if (dt <= 0) return;
    Point free{offset_.x + velocity_.x * dt, offset_.y + velocity_.y * dt};
    Point next = clampOffset(free);
    // Friction is given per frame, so the exponent makes the decay independent of the frame rate:
    // a step two frames long keeps 0.972 * 0.972, about 0.945.
    double keep = std::pow(options_.friction, dt / EventLoop::kFramePeriod);
    velocity_ = {velocity_.x * keep, velocity_.y * keep};
    // Momentum ends at an edge rather than pressing on against it.
    if (next.x != free.x) velocity_.x = 0;
    if (next.y != free.y) velocity_.y = 0;
    // Decay by a factor never reaches zero by itself; this cutoff ends the motion and lets
    // isMoving() turn false.
    if (std::hypot(velocity_.x, velocity_.y) < kMomentumStop) velocity_ = {0, 0};
    applyOffset(next);
    // The last step reports Stopped in place of Momentum. A drag released without velocity ends
    // with Ended alone, and timed scrolls report nothing.
    notify(velocity_.x == 0 && velocity_.y == 0 ? ScrollPhase::Stopped : ScrollPhase::Momentum);
}

Rect ScrollView::verticalBar() const {
    Size size = scrollSize();
    if (options_.hideScrollBar || options_.verticalScrollDisabled || size.height <= height_) {
        return {};
    }
    Rect box = viewport();
    BarSpan bar = barSpan(height_, size.height, offset_.y);
    double top = box.yMin + bar.start;
    return {box.xMax - kScrollBarWidth, top, box.xMax, top + bar.length};
}

// With a viewport 200 wide, content 800 wide and offset -300, the bar is 50 long and starts 0.5 *
// 150 = 75 past the left edge.
Rect ScrollView::horizontalBar() const {
    Size size = scrollSize();
    if (options_.hideScrollBar || options_.horizontalScrollDisabled || size.width <= width_) {
        return {};
    }
    Rect box = viewport();
    BarSpan bar = barSpan(width_, size.width, offset_.x);
    double left = box.xMin + bar.start;
    return {left, box.yMax - kScrollBarWidth, left + bar.length, box.yMax};
}

ScrollView* scrollViewAt(Platform& platform, Point at) {
    for (DisplayObject* hit : platform.get<Input>().hitTest(at)) {
        // The climb starts at the hit object itself, so the nearest enclosing scroll view wins
        // over those around it. The kind is what makes the cast valid.
        for (DisplayObject* o = hit; o; o = o->parent()) {
            if (o->kind() == DisplayKind::ScrollView) return static_cast<ScrollView*>(o);
        }
    }
    return nullptr;
}

}  // namespace plat
