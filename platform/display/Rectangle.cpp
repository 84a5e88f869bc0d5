/*
 * Sizes a rectangle at construction, while create also positions it and, when a parent is given,
 * inserts it there.
 */
#include "platform/display/Rectangle.hpp"

#include "platform/display/Placement.hpp"

namespace plat {

Rectangle::Rectangle(double width, double height) : Shape(DisplayKind::Rect) {
    setSize(width, height);
}

std::shared_ptr<Rectangle> Rectangle::create(Group* parent, double x, double y, double width,
                                             double height) {
    return detail::placed(std::make_shared<Rectangle>(width, height), parent, x, y);
}

}  // namespace plat
