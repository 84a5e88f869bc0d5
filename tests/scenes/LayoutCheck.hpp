// The layout check of one screen as the display tree holds it: every shown text's drawn lines
// (from plat::Text's layout) and every shown picture's opaque pixels (read from its file).
//
// A fault is
//   - a text line outside the screen, outside its own box, or cut by a clipping viewport that
//     does not scroll that way; and glyphs drawn (at the screen's pixel size) off the screen or
//     outside their box by more than hinting adds;
//   - a text set below 11 px, or anything that takes touches (a picture, or a hit area drawn or
//     not) smaller than 44 px on a side, on a 667 x 375 phone;
//   - two such targets that run into each other (one wholly inside the other is left alone);
//   - two texts whose lines overlap;
//   - a text over a picture it does not belong to: under a picture drawn after it, or partly
//     over the opaque part of one drawn before it (a text wholly inside a picture's opaque part
//     is its label, a button's caption or a panel's content);
//   - a picture whose opaque part is cut by the screen's edge or by a viewport that does not
//     scroll that way (a picture at least as large as the screen is a background);
//   - a picture shown out of its proportions (but for the plain panels made to stretch);
//   - a picture over or under a button (a picture that takes touches) it is not part of.
// Texts and pictures that lie wholly outside the screen, or wholly clipped away by a scrolling
// viewport, are not shown and not checked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Text.hpp"

namespace layout_check {

// Opaque pixels of image files and sheets, read once per file.
class AlphaMasks {
  public:
    explicit AlphaMasks(plat::Platform& platform);
    struct Mask {
        int width = 0, height = 0;
        std::vector<unsigned char> alpha;
        // The opaque pixels' bounding box, found once (x1 < 0: none).
        mutable bool measured = false;
        mutable int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool opaqueAt(int x, int y) const {
            return x >= 0 && y >= 0 && x < width && y < height && alpha[y * width + x] > 96;
        }
    };
    // The image at its pixel size; for a sprite, one frame's size with every frame laid over
    // the others (a sprite is checked for all the frames it shows). Null when unreadable.
    const Mask* forObject(const plat::DisplayObject& picture);

  private:
    const Mask* file(const std::string& path);
    plat::Platform& platform_;
    std::map<std::string, std::unique_ptr<Mask>> files_;
    std::map<std::string, std::unique_ptr<Mask>> frames_;
};

// What a screen shows, walked in drawing order. `extraTexts` are texts the platform draws
// above the tree (the alert card), in content coordinates.
std::vector<std::string> check(plat::Platform& platform, AlphaMasks& masks,
                               const std::vector<plat::TextPtr>& extraTexts = {});

// Every shown picture drawn within plat::ImageSizes::kMostUpscale of the pixels of the file
// that a screen of `pixelsPerUnit` device pixels a content unit draws it from; a fault names
// the picture, how much it is magnified and how dense a file would show it sharp.
std::vector<std::string> sharpness(plat::Platform& platform, double pixelsPerUnit);

// A short, readable name of what an object shows.
std::string describe(const plat::DisplayObject& object);

}  // namespace layout_check
