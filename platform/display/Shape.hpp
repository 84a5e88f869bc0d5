// The base of the filled and stroked kinds: a fill (white by default) and a stroke (none until
// strokeWidth is above 0).
#pragma once

#include "platform/core/Display.hpp"

namespace plat {

class Shape : public DisplayObject {
  public:
    using DisplayObject::DisplayObject;
    Color fillColor;                            // white
    Color strokeColor{0.0f, 0.0f, 0.0f, 1.0f};  // black
    double strokeWidth = 0.0;                   // content units; 0: no stroke
    bool hasFill = true;                        // false: outline only
    void setFillColor(Color c) { fillColor = c; }
    void setStrokeColor(Color c) { strokeColor = c; }
};

}  // namespace plat
