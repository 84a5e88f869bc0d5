// The drawn kinds of the display tree: shapes, images, sprites, the clipping container and the
// scroll view. Texts and snapshots live in Text.hpp and Snapshot.hpp.
//
// Every kind is placed like any DisplayObject: (x, y) is where its anchor lies in its parent,
// the anchor is centred by default. Shapes have a fill (white by default) and a stroke (none
// until strokeWidth is above 0). Lines are the exception: their (x, y) is their first point,
// their points are local to it and the anchor is not used. Image paths are named as the app
// names them ("Images/Common/home.png"), relative to the resource directory; an image's
// natural size is its pixel size, read from the file once per path (ImageSizes).
// The create() functions insert into `parent` when one is given.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat {

class Platform;

struct Size {
    double width = 0.0, height = 0.0;
    bool operator==(const Size&) const = default;
};

// Natural sizes of image files, cached per path. A missing or unreadable file has none.
// Besides the app's names in the resource directory, full paths inside the document and
// temporary directories are accepted (images the app wrote there).
class ImageSizes {
  public:
    explicit ImageSizes(Platform& platform);
    std::optional<Size> naturalSize(const std::string& path);
    // Where the file of an app path lies on disk.
    std::filesystem::path resolve(const std::string& path) const;

  private:
    std::filesystem::path root_;
    // Images the app wrote itself (glow texts) are named in full, inside these directories.
    std::filesystem::path documentRoot_, temporaryRoot_;
    std::unordered_map<std::string, std::optional<Size>> cache_;
};

// ---- Shapes -------------------------------------------------------------------------------

class Shape : public DisplayObject {
  public:
    using DisplayObject::DisplayObject;
    Color fillColor;                            // white
    Color strokeColor{0.0f, 0.0f, 0.0f, 1.0f};  // black
    double strokeWidth = 0.0;                   // content units; 0: no stroke
    bool hasFill = true;                        // false: outline only
    void setFillColor(Color c) { fillColor = c; }
    void setStrokeColor(Color c) { strokeColor = c; }
};

class Rectangle : public Shape {
  public:
    Rectangle(double width, double height);
    // Centred on (x, y) with the default anchor.
    static std::shared_ptr<Rectangle> create(Group* parent, double x, double y, double width,
                                             double height);
};

class RoundedRectangle : public Shape {
  public:
    RoundedRectangle(double width, double height, double cornerRadius);
    static std::shared_ptr<RoundedRectangle> create(Group* parent, double x, double y, double width,
                                                    double height, double cornerRadius);
    double cornerRadius;  // content units, clamped to half the shorter side when drawn
};

class Circle : public Shape {
  public:
    explicit Circle(double radius);
    static std::shared_ptr<Circle> create(Group* parent, double x, double y, double radius);
    double radius() const { return width() / 2.0; }
    void setRadius(double r) { setSize(2.0 * r, 2.0 * r); }
};

// A line or polyline through two or more points. Drawn with strokeColor and strokeWidth
// (1 by default); has no fill.
class Line : public Shape {
  public:
    Line();
    // Points in the parent's coordinates; the line's (x, y) becomes the first of them.
    static std::shared_ptr<Line> create(Group* parent, const std::vector<Point>& points);
    // Adds a point, in the parent's coordinates.
    void append(Point parentPoint);
    // Moves an existing point (0-based), relative to the line's (x, y): lets a line be
    // reshaped in place instead of made anew (the meter's scrolling trace).
    void setPoint(std::size_t index, Point local) {
        if (index < points_.size()) points_[index] = local;
    }
    // Points relative to the line's (x, y); the first is (0, 0).
    const std::vector<Point>& points() const { return points_; }
    Rect localBounds() const override;
    double width() const override { return localBounds().width(); }
    double height() const override { return localBounds().height(); }

  private:
    std::vector<Point> points_;
};

// ---- Images and sprites -------------------------------------------------------------------

class Image : public DisplayObject {
  public:
    Image(std::string path, Size natural);
    // At natural size, or at the given size; nullptr when the file is missing or unreadable.
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path,
                                         Group* parent = nullptr);
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path, double width,
                                         double height, Group* parent = nullptr);
    const std::string& path() const { return path_; }
    // The file's pixel size (the source rectangle drawn into width() x height()).
    Size sourceSize() const { return natural_; }
    std::string shows() const override { return path_; }

  private:
    std::string path_;
    Size natural_;
};

// Frames of equal size cut from one image, left to right, then top to bottom.
struct SheetOptions {
    double frameWidth = 0.0;  // pixels of the sheet
    double frameHeight = 0.0;
    int numFrames = 0;  // 0: as many as fit
};

class ImageSheet {
  public:
    ImageSheet(std::string path, Size sheetSize, SheetOptions options);
    // nullptr when the file is missing or a frame size is not above 0.
    static std::shared_ptr<ImageSheet> create(Platform& platform, const std::string& path,
                                              SheetOptions options);
    const std::string& path() const { return path_; }
    Size sheetSize() const { return size_; }
    double frameWidth() const { return options_.frameWidth; }
    double frameHeight() const { return options_.frameHeight; }
    int numFrames() const { return numFrames_; }
    int columns() const { return columns_; }
    // Source rectangle of frame `index` (0-based) in sheet pixels.
    Rect frameRect(int index) const;

  private:
    std::string path_;
    Size size_;
    SheetOptions options_;
    int columns_ = 1;
    int numFrames_ = 0;
};

enum class LoopDirection { Forward, Bounce };

// A named run of sheet frames: `count` frames from `start`, or an explicit list of frames
// (1-based sheet frames), played over `time` ms per cycle, `loopCount` cycles (0: forever).
struct SpriteSequence {
    std::string name = "default";
    int start = 1;
    int count = 1;
    std::vector<int> frames;
    double time = 1000.0;  // ms per cycle
    int loopCount = 0;
    LoopDirection loopDirection = LoopDirection::Forward;
};

enum class SpritePhase { Began, Next, Loop, Ended };
struct SpriteEvent {
    SpritePhase phase = SpritePhase::Began;
    class Sprite* target = nullptr;
};

// An animated image: shows one frame of its sheet at a time, at the frame's size. Frames
// advance on the loop clock while playing; a sprite that is removed stops.
class Sprite : public DisplayObject {
  public:
    Sprite(EventLoop& loop, std::shared_ptr<ImageSheet> sheet,
           std::vector<SpriteSequence> sequences);
    ~Sprite() override;
    // nullptr without a sheet; with no sequence given, one plays every frame once a second.
    static std::shared_ptr<Sprite> create(Platform& platform, std::shared_ptr<ImageSheet> sheet,
                                          std::vector<SpriteSequence> sequences = {},
                                          Group* parent = nullptr);

    void play();
    void pause();
    // Selects a sequence by name and rewinds it (paused); false for an unknown name.
    bool setSequence(const std::string& name);
    // Shows frame `frame` (1-based within the sequence); keeps playing from there if playing.
    void setFrame(int frame);

    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    int frame() const { return frame_; }  // 1-based within the sequence
    int numFrames() const;                // of the current sequence
    // The sheet frame on screen, 0-based (for drawing).
    int sheetFrame() const;
    const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
    std::string shows() const override;

    std::function<void(const SpriteEvent&)> onSpriteEvent;

    // Advances the animation to loop time `now`; create() has the loop call it every frame.
    void step(double now);

  private:
    int frameAt(double elapsed, int& cycles) const;
    const SpriteSequence& current() const { return sequences_[sequenceIndex_]; }

    EventLoop& loop_;
    std::shared_ptr<ImageSheet> sheet_;
    std::vector<SpriteSequence> sequences_;
    std::size_t sequenceIndex_ = 0;
    int frame_ = 1;
    int cycles_ = 0;
    bool playing_ = false;
    double startedAt_ = 0.0;  // loop time that frame 1 of cycle 0 would have started, ms
};

// ---- Viewports ----------------------------------------------------------------------------

// A group that shows its children only inside its own box (width x height about its anchor).
// Children are placed relative to the container's (x, y).
class Container : public Group {
  public:
    Container(double width, double height);
    static std::shared_ptr<Container> create(Group* parent, double x, double y, double width,
                                             double height);
    double width() const override { return width_; }
    double height() const override { return height_; }
    Rect localBounds() const override { return DisplayObject::localBounds(); }
    // The clipping box in local coordinates.
    Rect clipBox() const { return localBounds(); }
};

struct ScrollViewOptions {
    double x = 0.0, y = 0.0;  // placed by its anchor, like any object
    double width = 100.0, height = 100.0;
    double scrollWidth = 0.0, scrollHeight = 0.0;  // 0: the extent of the content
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
    // Size of what scrolls: the set scroll size, or the extent of the content from (0, 0).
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

}  // namespace plat
