/*
 * Builds a circle from its radius and hands new ones to the shared placement helper with parent
 * and position.
 */
#include "platform/display/Circle.hpp"

#include "platform/display/Placement.hpp"

namespace plat {

Circle::Circle(double radius) : Shape(DisplayKind::Circle) {
    setRadius(radius);
}

std::shared_ptr<Circle> Circle::create(Group* parent, double x, double y, double radius) {
    return detail::placed(std::make_shared<Circle>(radius), parent, x, y);
}

}  // namespace plat
