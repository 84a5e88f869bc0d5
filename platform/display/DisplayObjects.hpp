// The drawn kinds of the display tree: shapes, images, sprites, the clipping container and the
// scroll view. Texts and snapshots live in Text.hpp and Snapshot.hpp.
//
// Every kind is placed like any DisplayObject: (x, y) is where its anchor lies in its parent,
// the anchor is centred by default. Shapes have a fill (white by default) and a stroke (none
// until strokeWidth is above 0). Lines are the exception: their (x, y) is their first point,
// their points are local to it and the anchor is not used. Image paths are named as the app
// names them ("Images/Common/home.png"), relative to the resource directory; an image's
// natural size is its pixel size, read from the file once per path (ImageSizes).
// The create() functions insert into `parent` when one is given. Each kind has its own header;
// this one brings them all.
#pragma once

#include "platform/display/Circle.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/ImageSizes.hpp"
#include "platform/display/Line.hpp"
#include "platform/display/Rectangle.hpp"
#include "platform/display/RoundedRectangle.hpp"
#include "platform/display/ScrollView.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
