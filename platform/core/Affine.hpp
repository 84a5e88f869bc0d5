// A 2D affine transform: an object's placement through the display tree, for hit-testing and
// bounds in content units and for drawing to window pixels.
#pragma once

#include <cmath>
#include <numbers>

#include "platform/core/Display.hpp"

namespace plat {

struct Affine {
    // x' = a x + c y + tx ; y' = b x + d y + ty
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point applyInverse(Point p) const {
        double det = a * d - b * c;
        if (det == 0) return {0, 0};
        double px = p.x - tx, py = p.y - ty;
        return {(d * px - c * py) / det, (-b * px + a * py) / det};
    }
    // this ∘ inner: inner is applied first.
    Affine operator*(const Affine& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    // No rotation or shear: rectangles stay axis-aligned rectangles.
    bool axisAligned() const { return b == 0 && c == 0; }
    // The length that a unit along each axis becomes (for stroke widths and curve detail).
    double scaleX() const { return std::hypot(a, b); }
    double scaleY() const { return std::hypot(c, d); }

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // The object's own placement in its parent: position, then rotation (degrees clockwise)
    // and scale about its anchor point.
    static Affine local(const DisplayObject& o) {
        if (o.rotation == 0) return {o.xScale, 0, 0, o.yScale, o.x, o.y};
        double radians = o.rotation * std::numbers::pi / 180.0;
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs * o.xScale, sn * o.xScale, -sn * o.yScale, cs * o.yScale, o.x, o.y};
    }
    // The object's placement on the stage: its own, then each parent's up to the root.
    static Affine world(const DisplayObject& o) {
        Affine m = local(o);
        for (const DisplayObject* p = o.parent(); p; p = p->parent())
            m = local(*p) * m;
        return m;
    }
};

}  // namespace plat
