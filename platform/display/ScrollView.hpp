// A viewport that the finger drags, with momentum and rubber-band edges.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Display.hpp"
#include "platform/display/ImageSizes.hpp"

namespace plat {

class Platform;

struct ScrollViewOptions {
    double x = 0.0, y = 0.0;  // placed by its anchor, like any object
    double width = 100.0, height = 100.0;
    double scrollWidth = 0.0, scrollHeight = 0.0;  // at most; 0: the extent of the content
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    bool hideBackground = false;
    bool hideScrollBar = false;
    Color backgroundColor;    // white
    double friction = 0.972;  // momentum kept per frame (60 a second)
    bool bounce = true;       // rubber band past the edges while dragging
};

enum class ScrollPhase { Began, Moved, Ended, Momentum, Stopped };
struct ScrollEvent {
    ScrollPhase phase = ScrollPhase::Began;
    double contentX = 0.0, contentY = 0.0;
};

class Input;

// A viewport onto a content group that the finger drags, with momentum after release. The
// content's (0, 0) is the viewport's top-left corner while unscrolled; the content offset is
// how far the content has moved (0 or below: scrolling down or right makes it negative).
// insert() puts objects into the content group.
class ScrollView : public Group {
  public:
    ScrollView(Platform& platform, ScrollViewOptions options);
    ~ScrollView() override;
    static std::shared_ptr<ScrollView> create(Platform& platform, ScrollViewOptions options,
                                              Group* parent = nullptr);

    using Group::insert;
    void insert(std::size_t index, const DisplayPtr& child) override;
    Group& content() { return *content_; }
    const GroupPtr& contentPtr() const { return content_; }

    double width() const override { return width_; }
    double height() const override { return height_; }
    Rect localBounds() const override { return DisplayObject::localBounds(); }
    Rect viewport() const { return localBounds(); }
    const ScrollViewOptions& options() const { return options_; }

    // Content offset, content units (x <= 0, y <= 0 within the scroll range).
    Point contentOffset() const { return offset_; }
    // Scrolls to an offset, clamped to the range, over `time` ms (0: at once).
    void scrollToPosition(double x, double y, double time = 0.0);
    void scrollToTop(double time = 0.0) { scrollToPosition(offset_.x, 0.0, time); }
    void setScrollWidth(double w) { options_.scrollWidth = w; }
    void setScrollHeight(double h) { options_.scrollHeight = h; }
    // Size of what scrolls: the extent of the content from (0, 0), or the set scroll size where
    // that is smaller.
    Size scrollSize() const;
    bool isDragging() const { return dragging_; }
    bool isMoving() const { return dragging_ || velocity_.x != 0.0 || velocity_.y != 0.0; }

    // Takes over a touch that began on an object inside (a button whose press turned into a
    // drag): the rest of the touch drags the view from the event's position.
    void takeFocus(const TouchEvent& event);

    // Scroll bars in local coordinates, empty (zero size) when hidden or nothing scrolls.
    Rect verticalBar() const;
    Rect horizontalBar() const;

    std::function<void(const ScrollEvent&)> onScroll;

  private:
    bool handleTouch(const TouchEvent& event);
    void stepMomentum(double now);
    void applyOffset(Point offset);
    Point clampOffset(Point offset) const;
    Point minOffset() const;
    void notify(ScrollPhase phase);

    Platform& platform_;
    ScrollViewOptions options_;
    GroupPtr content_;
    Point offset_;
    Point velocity_;  // content units per ms
    Point dragStartOffset_, dragStartTouch_;
    Point lastTouch_;
    double lastTouchTime_ = 0.0;
    bool dragging_ = false;
    std::uint64_t touchId_ = 0;
    // A scroll by time: from, to, start and duration (ms).
    Point animFrom_, animTo_;
    double animStart_ = 0.0, animTime_ = 0.0;
    bool animating_ = false;
    double lastStep_ = 0.0;
};

// The innermost scroll view under a content point, for a wheel to scroll; nullptr when none.
ScrollView* scrollViewAt(Platform& platform, Point at);

}  // namespace plat
