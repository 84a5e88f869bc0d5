/*
 * Builds polylines from points given in the parent's coordinates, storing them relative to the
 * line's own position.
 */
#include "platform/display/Line.hpp"

#include <algorithm>

#include "platform/display/Placement.hpp"

namespace plat {

namespace {

constexpr double kDefaultLineWidth = 1.0;  // content units

}  // namespace

Line::Line() : Shape(DisplayKind::Line) {
    hasFill = false;
    strokeWidth = kDefaultLineWidth;
    strokeColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

// The position is set before the points are appended, because append subtracts it: (100, 50) and
// (130, 90) are stored as (0, 0) and (30, 40).
std::shared_ptr<Line> Line::create(Group* parent, const std::vector<Point>& points) {
    auto line = std::make_shared<Line>();
    if (!points.empty()) {
        line->x = points.front().x;
        line->y = points.front().y;
    }
    for (const Point& p : points)
        line->append(p);
    if (parent) parent->insert(line);
    return line;
}

void Line::append(Point parentPoint) {
    points_.push_back({parentPoint.x - x, parentPoint.y - y});
}

Rect Line::localBounds() const {
    if (points_.empty()) return {};
    // Starting from a real point keeps the origin out of the box when setPoint has moved the first
    // point away.
    Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const Point& p : points_) {
        r.xMin = std::min(r.xMin, p.x);
        r.yMin = std::min(r.yMin, p.y);
        r.xMax = std::max(r.xMax, p.x);
        r.yMax = std::max(r.yMax, p.y);
    }
    return r;
}

}  // namespace plat
