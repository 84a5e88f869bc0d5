/*
 * Builds a rectangle that carries a corner radius, kept as given without a check against the size;
 * create also positions it and inserts it when a parent is given.
 */
#include "platform/display/RoundedRectangle.hpp"

#include "platform/display/Placement.hpp"

namespace plat {

RoundedRectangle::RoundedRectangle(double width, double height, double radius)
    : Shape(DisplayKind::RoundedRect), cornerRadius(radius) {
    setSize(width, height);
}

std::shared_ptr<RoundedRectangle> RoundedRectangle::create(Group* parent, double x, double y,
                                                           double width, double height,
                                                           double radius) {
    return detail::placed(std::make_shared<RoundedRectangle>(width, height, radius), parent, x, y);
}

}  // namespace plat
