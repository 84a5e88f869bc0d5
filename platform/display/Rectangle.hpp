// A filled rectangle.
#pragma once

#include <memory>

#include "platform/display/Shape.hpp"

namespace plat {

class Rectangle : public Shape {
  public:
    Rectangle(double width, double height);
    // Centred on (x, y) with the default anchor.
    static std::shared_ptr<Rectangle> create(Group* parent, double x, double y, double width,
                                             double height);
};

}  // namespace plat
