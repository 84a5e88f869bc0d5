/*
 * Works out which pixels differ between two recorded frames. DrawExtents walks a draw list with a
 * stack of clips and stores one extent per command at the command's own index. addDamage then
 * compares two lists through those indexes and hands the boxes of changed commands to DrawDamage,
 * which keeps them as a short set of separate rectangles. Both lists have to be measured, with an
 * exact result, before addDamage is called.
 */
#include "platform/core/DrawDamage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// Antialiasing and resampling reach into the pixel next to a shape's edge.
constexpr double kEdgePixels = 1.0;

// An inverted rectangle counts as nothing; multiplying its sides directly would turn -2 by -3 into
// 6 pixels.
double area(const Rect& r) {
    return isEmpty(r) ? 0.0 : r.width() * r.height();
}

}  // namespace

// The comparisons are strict, so rectangles that share just an edge, such as 0..10 and 10..20,
// stay separate.
bool overlaps(const Rect& a, const Rect& b) {
    return !isEmpty(a) && !isEmpty(b) && a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax &&
           b.yMin < a.yMax;
}

// Empty inputs are sorted out first, since a default rectangle at 0,0 would otherwise stretch the
// union to the origin.
Rect united(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
            std::max(a.yMax, b.yMax)};
}

// Disjoint inputs give inverted edges: 0..10 and 20..30 yield xMin 20 and xMax 10. That becomes
// the zero rectangle, so all empty clips compare equal later on.
Rect intersected(const Rect& a, const Rect& b) {
    Rect r{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax),
           std::min(a.yMax, b.yMax)};
    return isEmpty(r) ? Rect{} : r;
}

// On entry and on return there are at most kMaxRects rectangles and no two overlap. The spare
// array slot holds the new one while that is restored.
void DrawDamage::add(const Rect& r) {
    if (isEmpty(r)) return;
    for (std::size_t i = 0; i < count_; ++i) {
        const Rect& k = rects_[i];
        if (k.xMin <= r.xMin && k.yMin <= r.yMin && k.xMax >= r.xMax && k.yMax >= r.yMax) return;
    }
    rects_[count_++] = r;
    // Overlapping rectangles become one, which may then overlap another.
    for (bool merged = true; merged;) {
        // The scan restarts after a merge because indexes have shifted and the grown rectangle may
        // reach one already passed. With 0..10 and 20..30 on the same rows, adding 8..22 first
        // gives 0..22, then 0..30. It ends because a merge lowers count_ by one.
        merged = false;
        for (std::size_t i = 0; i < count_ && !merged; ++i) {
            for (std::size_t j = i + 1; j < count_ && !merged; ++j) {
                if (overlaps(rects_[i], rects_[j])) {
                    mergeInto(i, j);
                    merged = true;
                }
            }
        }
    }
    if (count_ <= kMaxRects) return;
    // One too many: the two whose union adds the fewest pixels become one.
    std::size_t bestI = 0, bestJ = 1;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count_; ++i) {
        for (std::size_t j = i + 1; j < count_; ++j) {
            // The pixels the union covers beyond the pair: two 10 by 10 squares side by side with
            // a gap of 5 give 250 - 200 = 50. The plat:: prefix is needed because the member
            // area() hides the free function.
            double grown = plat::area(united(rects_[i], rects_[j])) - plat::area(rects_[i]) -
                           plat::area(rects_[j]);
            if (grown < best) {
                best = grown;
                bestI = i;
                bestJ = j;
            }
        }
    }
    mergeInto(bestI, bestJ);
    // The union may overlap the others: add it again, which merges those.
    Rect merged = rects_[bestI];
    // The union leaves the set before it is added again, or add would find it already covered and
    // return without merging its neighbours. Seven remain, so the nested call holds at most eight
    // and goes no deeper.
    rects_[bestI] = rects_[--count_];
    add(merged);
}

// The last rectangle moves into the dropped slot, so keep must be below drop; otherwise the union
// itself could be the one that moves.
void DrawDamage::mergeInto(std::size_t keep, std::size_t drop) {
    rects_[keep] = united(rects_[keep], rects_[drop]);
    rects_[drop] = rects_[--count_];
}

// An empty rectangle touches nothing, so the empty box of a clip command answers false.
bool DrawDamage::touches(const Rect& r) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (overlaps(rects_[i], r)) return true;
    }
    return false;
}

double DrawDamage::area() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < count_; ++i)
        sum += plat::area(rects_[i]);
    return sum;
}

DrawExtents::DrawExtents() {
    extents_.reserve(1024);
    clips_.reserve(64);
}

// All four members move together, so the extents stay paired with the target and the exactness
// they were measured with.
void DrawExtents::swap(DrawExtents& other) noexcept {
    extents_.swap(other.extents_);
    clips_.swap(other.clips_);
    std::swap(target_, other.target_);
    std::swap(exact_, other.exact_);
}

void DrawExtents::begin(const DrawList&, const Rect& target) {
    extents_.clear();
    clips_.clear();
    target_ = target;
    // next() can only lower this flag, so one turned clip spoils the whole measurement.
    exact_ = true;
}

void DrawExtents::next(const DrawList& list, const DrawCommand& c, const Rect& ownBox) {
    const Rect& clip = clips_.empty() ? target_ : clips_.back();
    // An extent is added even for clips and for commands that draw nothing; addDamage relies on
    // extent i belonging to command i.
    DrawExtent& e = extents_.emplace_back();
    // This is the clip in force before the command, so a PushClip records the clip around it, not
    // the one it sets.
    e.clip = clip;
    switch (c.op) {
        case DrawOp::PushClip: {
            if (!c.transform.axisAligned()) exact_ = false;
            // Two opposite corners are enough for an upright clip; sorting them covers mirrored
            // transforms.
            Point p0 = c.transform.apply({c.rect.xMin, c.rect.yMin});
            Point p1 = c.transform.apply({c.rect.xMax, c.rect.yMax});
            Rect r{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x),
                   std::max(p0.y, p1.y)};
            // Nested clips can only narrow. The intersection is computed before push_back may move
            // the storage that `clip` refers to.
            clips_.push_back(intersected(clip, r));
            return;
        }
        case DrawOp::PopClip:
            if (!clips_.empty()) clips_.pop_back();
            return;
        default:
            break;
    }
    bool own = c.op == DrawOp::Text || c.op == DrawOp::Snapshot;
    Rect local = own ? ownBox : localBox(list, c);
    // A polyline goes on even with an empty box: a horizontal line of zero width has no height
    // here, but pixelBox still gives it the pixels around it.
    if (isEmpty(local) && c.op != DrawOp::Polyline) return;
    // A clip with a fractional edge is antialiased into the pixel it cuts.
    Rect reach{std::floor(clip.xMin), std::floor(clip.yMin), std::ceil(clip.xMax),
               std::ceil(clip.yMax)};
    e.box = intersected(pixelBox(c.transform, local), reach);
}

Rect localBox(const DrawList& list, const DrawCommand& c) {
    double half = std::max(0.0, c.width) / 2.0;
    auto grown = [&](Rect r) {
        // Corners are sorted before growing, so a reversed rectangle also grows outward: 10..0
        // with half 1 becomes -1..11.
        Rect n{std::min(r.xMin, r.xMax), std::min(r.yMin, r.yMax), std::max(r.xMin, r.xMax),
               std::max(r.yMin, r.yMax)};
        return Rect{n.xMin - half, n.yMin - half, n.xMax + half, n.yMax + half};
    };
    switch (c.op) {
        case DrawOp::PushClip:
        case DrawOp::PopClip:
            return {};
        case DrawOp::StrokeRect:
        case DrawOp::StrokeRoundedRect:
            return grown(c.rect);
        case DrawOp::FillCircle:
        case DrawOp::StrokeCircle: {
            double r = std::abs(c.radius) + (c.op == DrawOp::StrokeCircle ? half : 0.0);
            return {c.centre.x - r, c.centre.y - r, c.centre.x + r, c.centre.y + r};
        }
        case DrawOp::Polyline: {
            if (c.count == 0) return {};
            const Point* p = list.points(c);
            // Starts from the first point, as a zero rectangle would pull the origin into the box.
            Rect r{p[0].x, p[0].y, p[0].x, p[0].y};
            for (std::uint32_t k = 1; k < c.count; ++k) {
                r.xMin = std::min(r.xMin, p[k].x);
                r.yMin = std::min(r.yMin, p[k].y);
                r.xMax = std::max(r.xMax, p[k].x);
                r.yMax = std::max(r.yMax, p[k].y);
            }
            // Round caps and joins reach half the width from every point; miters of closed
            // outlines a little further.
            double reach = c.closed ? std::max(0.0, c.width) * 2.0 : half;
            // For a width of 3, an open line reaches 1.5 and a closed one 6.
            return {r.xMin - reach, r.yMin - reach, r.xMax + reach, r.yMax + reach};
        }
        default: {
            Rect r = c.rect;
            return {std::min(r.xMin, r.xMax), std::min(r.yMin, r.yMax), std::max(r.xMin, r.xMax),
                    std::max(r.yMin, r.yMax)};
        }
    }
}

Rect pixelBox(const Affine& m, const Rect& local) {
    // All four corners are needed, since under a rotation any of them can be the outermost. An
    // edge span of 2.2..7.5 ends up as 1..9.
    Point corners[] = {m.apply({local.xMin, local.yMin}), m.apply({local.xMax, local.yMin}),
                       m.apply({local.xMin, local.yMax}), m.apply({local.xMax, local.yMax})};
    Rect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        r.xMin = std::min(r.xMin, p.x);
        r.yMin = std::min(r.yMin, p.y);
        r.xMax = std::max(r.xMax, p.x);
        r.yMax = std::max(r.yMax, p.y);
    }
    // Edges that are not finite give an empty box, which DrawDamage::add ignores.
    if (!std::isfinite(r.xMin) || !std::isfinite(r.yMin) || !std::isfinite(r.xMax) ||
        !std::isfinite(r.yMax)) {
        return {};
    }
    return {std::floor(r.xMin) - kEdgePixels, std::floor(r.yMin) - kEdgePixels,
            std::ceil(r.xMax) + kEdgePixels, std::ceil(r.yMax) + kEdgePixels};
}

void addDamage(const DrawList& before, const DrawExtents& beforeExtents, const DrawList& after,
               const DrawExtents& afterExtents, DrawDamage& damage) {
    const auto& b = beforeExtents.extents();
    const auto& a = afterExtents.extents();
    // The clip is compared too, because an unchanged command shows different pixels when its clip
    // moves.
    auto same = [&](std::size_t i, std::size_t j) {
        return before.same(i, after, j) && b[i].clip == a[j].clip;
    };
    auto both = [&](std::size_t i, std::size_t j) {
        if (same(i, j)) return;
        // The old place has to be redrawn to uncover what lay beneath, the new one to show the
        // command.
        damage.add(b[i].box);
        damage.add(a[j].box);
    };
    std::size_t n = before.size(), m = after.size();
    // With equal lengths commands pair up by index, so a change in the middle damages just itself.
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i)
            both(i, i);
        return;
    }
    std::size_t shorter = std::min(n, m);
    std::size_t head = 0;
    while (head < shorter && same(head, head))
        ++head;
    std::size_t tail = 0;
    // The limit keeps the head and tail from sharing a command. From A B C D to A X B C D the head
    // is 1 and the tail 3, so X alone is damaged.
    while (tail < shorter - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    for (std::size_t i = head; i < n - tail; ++i)
        damage.add(b[i].box);
    for (std::size_t j = head; j < m - tail; ++j)
        damage.add(a[j].box);
}

}  // namespace plat
