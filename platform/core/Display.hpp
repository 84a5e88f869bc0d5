// The display-object tree: the base of every object on screen, and groups.
//
// Objects are shared: a parent owns its children, anyone else may keep a reference. Removing
// an object detaches it from its parent and marks it (and everything below it) removed; timers
// and tweens bound to a removed object end. Positions are content units; an object's (x, y) is
// where its anchor point lies in its parent's coordinates (anchors are fractions of the
// object's size, centred by default). A group's origin is its (x, y); its children are placed
// relative to it and the group's anchor is not used.
//
// Any object may answer touches (onTouch) and taps (onTap); the Input service hit-tests the
// tree from the top object down and offers the event to each object under the point until one
// answers that it handled it. Further kinds live in DisplayObjects.hpp, Text.hpp, Snapshot.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// A colour as the app writes it: one to four fractions (grey; grey and alpha; red, green,
// blue; with alpha).
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    Color() = default;
    Color(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    static Color fromList(std::initializer_list<double> fractions);
    static Color fromList(const std::vector<double>& fractions);
    bool operator==(const Color&) const = default;
};

struct Point {
    double x = 0.0, y = 0.0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool operator==(const Rect&) const = default;
};

// Every kind of object the platform draws. The draw list's builder and the tree printer switch
// on it; renderers see only draw commands.
enum class DisplayKind {
    Group,
    Rect,
    RoundedRect,
    Line,
    Circle,
    Image,
    Sprite,
    Text,
    Snapshot,
    Container,
    ScrollView,
    Native,  // stand-in for a platform view (web view panel)
};

class Group;
class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One step of one finger. Positions are content units; `target` is the object the event is
// offered to (the focused object while a touch has focus).
struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    std::uint64_t id = 0;  // the same for every step of one touch
    double x = 0.0, y = 0.0;
    double xStart = 0.0, yStart = 0.0;
    double time = 0.0;  // loop clock, ms
    DisplayObject* target = nullptr;
};

// A touch that began and ended close together in place and time; numTaps counts taps in a row.
struct TapEvent {
    double x = 0.0, y = 0.0;
    int numTaps = 1;
    double time = 0.0;  // ms
    DisplayObject* target = nullptr;
};

// Handlers answer true when they handled the event, which stops it.
using TouchHandler = std::function<bool(const TouchEvent&)>;
using TapHandler = std::function<bool(const TapEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    explicit DisplayObject(DisplayKind kind) : kind_(kind) {}
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    DisplayKind kind() const { return kind_; }

    // Placement.
    double x = 0.0, y = 0.0;
    double anchorX = 0.5, anchorY = 0.5;
    double xScale = 1.0, yScale = 1.0;
    double rotation = 0.0;  // degrees, clockwise
    double alpha = 1.0;
    bool isVisible = true;
    // Receives touches even while invisible or fully transparent.
    bool isHitTestable = false;
    // Multiplied into the object's colours (images and sprites are tinted by it).
    Color tint;
    // A name for tests and traces.
    std::string name;
    // Input handlers (see Input.hpp for the dispatch rules).
    TouchHandler onTouch;
    TapHandler onTap;

    // What the object shows, for scripted taps and checks: an image's file path as the app
    // names it ("Images/Common/home.png"), a text's text; empty for the rest.
    virtual std::string shows() const { return {}; }
    // Changes whenever what the object draws changes beyond its placement, colours and
    // opacity (a text's words or layout, a snapshot's pixels), so that two frames' draw
    // lists compare equal only when they look the same.
    virtual std::uint64_t drawVersion() const { return 0; }

    // Size in local units before scaling. Objects with a natural size (images, texts) set it;
    // tweens and layouts may change it.
    virtual double width() const { return width_; }
    virtual double height() const { return height_; }
    virtual void setSize(double w, double h);

    // Tree.
    Group* parent() const { return parent_; }
    void removeSelf();
    bool isRemoved() const { return removed_; }
    void toFront();
    void toBack();

    // Local box: the object's own rectangle in its local coordinates (anchor at the origin).
    virtual Rect localBounds() const;
    // Position conversion between this object's local coordinates and the content area.
    Point localToContent(Point local) const;
    Point contentToLocal(Point content) const;
    // Bounding box in content units.
    Rect contentBounds() const;
    // Effective opacity and visibility through every group above.
    double effectiveAlpha() const;
    bool effectivelyVisible() const;

  protected:
    friend class Group;
    virtual void markRemoved();
    double width_ = 0.0, height_ = 0.0;

  private:
    DisplayKind kind_;
    Group* parent_ = nullptr;
    bool removed_ = false;
};

using DisplayPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
  public:
    Group() : DisplayObject(DisplayKind::Group) {}
    explicit Group(DisplayKind kind) : DisplayObject(kind) {}
    ~Group() override;

    static std::shared_ptr<Group> create(Group* parent = nullptr);

    // Insert at the top (or at a 0-based index); an object that has a parent moves here.
    // Kinds with an inner content group (the scroll view) insert there.
    static constexpr std::size_t kTop = static_cast<std::size_t>(-1);
    void insert(const DisplayPtr& child) { insert(kTop, child); }
    virtual void insert(std::size_t index, const DisplayPtr& child);
    // Detach without marking removed (for moving between groups).
    void detach(DisplayObject* child);
    std::size_t numChildren() const { return children_.size(); }
    const std::vector<DisplayPtr>& children() const { return children_; }
    DisplayPtr childAt(std::size_t index) const;

    // A group's size is the extent of its children.
    double width() const override;
    double height() const override;
    Rect localBounds() const override;

  protected:
    void markRemoved() override;

  private:
    friend class DisplayObject;
    std::vector<DisplayPtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

}  // namespace plat
