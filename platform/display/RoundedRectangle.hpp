// A rectangle with rounded corners.
#pragma once

#include <memory>

#include "platform/display/Shape.hpp"

namespace plat {

class RoundedRectangle : public Shape {
  public:
    RoundedRectangle(double width, double height, double cornerRadius);
    static std::shared_ptr<RoundedRectangle> create(Group* parent, double x, double y, double width,
                                                    double height, double cornerRadius);
    double cornerRadius;  // content units, clamped to half the shorter side when drawn
};

}  // namespace plat
