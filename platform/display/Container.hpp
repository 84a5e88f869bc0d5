// The clipping viewport.
#pragma once

#include <memory>

#include "platform/core/Display.hpp"

namespace plat {

// A group that shows its children only inside its own box (width x height about its anchor).
// Children are placed relative to the container's (x, y).
class Container : public Group {
  public:
    Container(double width, double height);
    static std::shared_ptr<Container> create(Group* parent, double x, double y, double width,
                                             double height);
    double width() const override { return width_; }
    double height() const override { return height_; }
    Rect localBounds() const override { return DisplayObject::localBounds(); }
    // The clipping box in local coordinates.
    Rect clipBox() const { return localBounds(); }
};

}  // namespace plat
