// Where a frame's draw list differs from the last one drawn, in target pixels: what a renderer
// that keeps its last frame on the target (the page's canvas) has to draw again, and the only
// commands it has to draw for that.
//
// Every command gets an extent: the pixels it may touch (its geometry through its transform,
// grown by its stroke and a pixel of antialiasing, rounded out to whole pixels, cut to its
// clip and the target) and the clip in force. Two lists are compared command by command in
// order; a command that differs, or that stands under another clip, damages both its old and
// its new extent. A pixel outside every damaged extent is touched by the same commands in the
// same order in both frames, so it holds what a whole redraw would give it. Lists of different
// lengths share their unchanged first and last commands; all between is damaged.
//
// Clips are compared exactly, as rectangles: a turned clip (no rectangle of pixels) makes the
// comparison give up, and the renderer draws the whole frame. Texts and snapshots draw from
// their objects, which only the renderer knows: it says how far their pixels reach.
//
// Extents keep their storage like the list does: a steady frame measures without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/DrawList.hpp"

namespace plat {

// Whether two rectangles share any pixel (empty ones share none).
bool overlaps(const Rect& a, const Rect& b);
// The smallest rectangle holding both (an empty one adds nothing).
Rect united(const Rect& a, const Rect& b);
// What both hold; empty (zero width or height) when nothing.
Rect intersected(const Rect& a, const Rect& b);
inline bool isEmpty(const Rect& r) {
    return !(r.xMax > r.xMin && r.yMax > r.yMin);
}

struct DrawExtent {
    Rect box;   // the pixels the command may touch; empty for clips and what draws nothing
    Rect clip;  // the clip in force, exactly (unrounded), in target pixels
};

// The damaged part of a frame: a few rectangles of whole pixels, overlapping ones merged, and
// the nearest two merged when there would be more than kMaxRects.
class DrawDamage {
  public:
    static constexpr std::size_t kMaxRects = 8;

    void clear() { count_ = 0; }
    void add(const Rect& r);
    std::span<const Rect> rects() const { return {rects_.data(), count_}; }
    bool empty() const { return count_ == 0; }
    bool touches(const Rect& r) const;
    // Pixels covered (rectangles do not overlap once merged).
    double area() const;

  private:
    void mergeInto(std::size_t keep, std::size_t drop);

    std::array<Rect, kMaxRects + 1> rects_{};
    std::size_t count_ = 0;
};

class DrawExtents {
  public:
    DrawExtents();

    // Measures each command of `list` on a target of `target` pixels. `ownBox(command)` gives
    // the local rectangle a text's or a snapshot's pixels may reach. Answers false when a clip
    // is turned: the extents then say nothing and only a whole frame is safe.
    template <class OwnBox>
    bool measure(const DrawList& list, const Rect& target, OwnBox&& ownBox) {
        begin(list, target);
        for (const DrawCommand& c : list.commands()) {
            bool own = c.op == DrawOp::Text || c.op == DrawOp::Snapshot;
            next(list, c, own ? ownBox(c) : Rect{});
        }
        return exact_;
    }

    const std::vector<DrawExtent>& extents() const { return extents_; }
    bool exact() const { return exact_; }
    void swap(DrawExtents& other) noexcept;

  private:
    void begin(const DrawList& list, const Rect& target);
    void next(const DrawList& list, const DrawCommand& c, const Rect& ownBox);

    std::vector<DrawExtent> extents_;
    std::vector<Rect> clips_;  // the clip in force at each depth, exactly
    Rect target_;
    bool exact_ = true;
};

// The pixels of a command's geometry in its own units (shapes and pictures; texts and
// snapshots: their box), strokes included.
Rect localBox(const DrawList& list, const DrawCommand& c);
// A local rectangle through a transform, as whole target pixels with a pixel of antialiasing
// around.
Rect pixelBox(const Affine& m, const Rect& local);

// What changed from `before` to `after`, added to `damage`. Both must be measured exactly.
void addDamage(const DrawList& before, const DrawExtents& beforeExtents, const DrawList& after,
               const DrawExtents& afterExtents, DrawDamage& damage);

}  // namespace plat
