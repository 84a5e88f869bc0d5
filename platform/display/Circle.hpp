// A circle about its centre.
#pragma once

#include <memory>

#include "platform/display/Shape.hpp"

namespace plat {

class Circle : public Shape {
  public:
    explicit Circle(double radius);
    static std::shared_ptr<Circle> create(Group* parent, double x, double y, double radius);
    // No radius is stored: setRadius(5) asks for a 10 by 10 box, and this halves the width to
    // answer.
    double radius() const { return width() / 2.0; }
    void setRadius(double r) { setSize(2.0 * r, 2.0 * r); }
};

}  // namespace plat
