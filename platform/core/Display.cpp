/*
 * Keeps the display tree's links, drawing order and geometry. A group owns its children through
 * shared pointers while a child points back with a plain one, and insert() and detach() change
 * both sides together. Positions, bounds and opacity in content terms are found by walking from an
 * object up its parents, applying each one's own placement on the way.
 */
#include "platform/core/Display.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Affine.hpp"

namespace plat {

namespace {

// The upright box around the four transformed corners. A turned shape gets a box larger than
// itself: a 10 by 10 square at 45 degrees needs about 14.1 each way.
Rect transformedBounds(const Rect& r, const DisplayObject& o) {
    Affine m = Affine::local(o);
    Point corners[4] = {m.apply({r.xMin, r.yMin}), m.apply({r.xMax, r.yMin}),
                        m.apply({r.xMin, r.yMax}), m.apply({r.xMax, r.yMax})};
    Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        out.xMin = std::min(out.xMin, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.xMax = std::max(out.xMax, p.x);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

float clampUnit(double v) {
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

}  // namespace

Color Color::fromList(std::initializer_list<double> fractions) {
    return fromList(std::vector<double>(fractions));
}

Color Color::fromList(const std::vector<double>& f) {
    // One number is a grey, two a grey with opacity, three an opaque colour, four a colour with
    // opacity. Numbers after the fourth are ignored, and an empty list gives the default Color.
    switch (f.size()) {
        case 1:
            return {clampUnit(f[0]), clampUnit(f[0]), clampUnit(f[0]), 1.0f};
        case 2:
            return {clampUnit(f[0]), clampUnit(f[0]), clampUnit(f[0]), clampUnit(f[1])};
        case 3:
            return {clampUnit(f[0]), clampUnit(f[1]), clampUnit(f[2]), 1.0f};
        default:
            if (f.size() >= 4) {
                return {clampUnit(f[0]), clampUnit(f[1]), clampUnit(f[2]), clampUnit(f[3])};
            }
            return {};
    }
}

DisplayObject::~DisplayObject() = default;

void DisplayObject::setSize(double w, double h) {
    width_ = w;
    height_ = h;
}

void DisplayObject::removeSelf() {
    if (parent_) parent_->detach(this);
    markRemoved();
}

void DisplayObject::markRemoved() {
    removed_ = true;
}

void DisplayObject::toFront() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const DisplayPtr& p) { return p.get() == this; });
    // Moves this object to the end of the list and keeps the others in order: B in A B C D gives A
    // C D B.
    if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const DisplayPtr& p) { return p.get() == this; });
    // The mirror case, to the start of the list: C in A B C D gives C A B D.
    if (it != siblings.end()) std::rotate(siblings.begin(), it, it + 1);
}

// The anchor point is the local origin, so a width of 100 with anchorX 0.5 spans -50 to 50, and
// with anchorX 0 spans 0 to 100.
Rect DisplayObject::localBounds() const {
    double w = width(), h = height();
    return {-anchorX * w, -anchorY * h, (1.0 - anchorX) * w, (1.0 - anchorY) * h};
}

Point DisplayObject::localToContent(Point local) const {
    Point p = local;
    for (const DisplayObject* o = this; o; o = o->parent_)
        p = Affine::local(*o).apply(p);
    return p;
}

Point DisplayObject::contentToLocal(Point content) const {
    // One composed transform, inverted once: hit-testing calls this for every object under a
    // finger and must not allocate.
    Affine m;
    // Each parent is multiplied on the left, so it applies after the placements below it, as in
    // localToContent(). If a scale of 0 on the way makes the result impossible to invert,
    // applyInverse() answers {0, 0}.
    for (const DisplayObject* o = this; o; o = o->parent_)
        m = Affine::local(*o) * m;
    return m.applyInverse(content);
}

// A new upright box is taken at each level, so with rotations on several levels the result
// encloses the object but may be looser than its true extent.
Rect DisplayObject::contentBounds() const {
    Rect r = localBounds();
    for (const DisplayObject* o = this; o; o = o->parent_)
        r = transformedBounds(r, *o);
    return r;
}

double DisplayObject::effectiveAlpha() const {
    double a = 1.0;
    // Clamped level by level, so an alpha of 2 on a group cannot make up for 0.5 on its child.
    for (const DisplayObject* o = this; o; o = o->parent_)
        a *= std::clamp(o->alpha, 0.0, 1.0);
    return a;
}

bool DisplayObject::effectivelyVisible() const {
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (!o->isVisible || o->alpha <= 0.0) return false;
    }
    return true;
}

// Children held elsewhere can outlive the group, so their plain back pointers must be cleared
// here.
Group::~Group() {
    for (auto& child : children_)
        child->parent_ = nullptr;
}

std::shared_ptr<Group> Group::create(Group* parent) {
    auto group = std::make_shared<Group>();
    if (parent) parent->insert(group);
    return group;
}

void Group::insert(std::size_t index, const DisplayPtr& child) {
    if (!child || child.get() == this) return;
    DisplayPtr keep = child;  // the old parent may hold the last reference
    if (child->parent_) child->parent_->detach(child.get());
    // Limited only after the detach, because moving a child within this same group shortens the
    // list first: with three children, index 3 becomes 2.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
}

void Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const DisplayPtr& p) { return p.get() == child; });
    if (it == children_.end()) return;
    // Holds the child through the erase, which may drop the last other reference, so that clearing
    // parent_ still touches a live object.
    DisplayPtr keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
}

DisplayPtr Group::childAt(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

Rect Group::localBounds() const {
    if (children_.empty()) return {0, 0, 0, 0};
    // Starts inside out, so the first child's box replaces all four sides. Hidden children count
    // too.
    Rect out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const auto& child : children_) {
        Rect r = transformedBounds(child->localBounds(), *child);
        out.xMin = std::min(out.xMin, r.xMin);
        out.yMin = std::min(out.yMin, r.yMin);
        out.xMax = std::max(out.xMax, r.xMax);
        out.yMax = std::max(out.yMax, r.yMax);
    }
    return out;
}

// A group's size is worked out from its children on each call, in its own units, before its own
// scale and rotation.
double Group::width() const {
    return localBounds().width();
}
double Group::height() const {
    return localBounds().height();
}

// The children are marked too but stay in the list, still pointing to this group.
void Group::markRemoved() {
    DisplayObject::markRemoved();
    for (auto& child : children_)
        child->markRemoved();
}

}  // namespace plat
