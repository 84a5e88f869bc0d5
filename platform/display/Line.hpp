// Lines and polylines, reshaped in place where the app redraws them every frame.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/display/Shape.hpp"

namespace plat {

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

}  // namespace plat
