// Draws a frame's draw list (platform/display/DrawListBuilder.hpp) on the page's canvas through
// the host's 2D primitives: each command's transform becomes the canvas transform, clips are
// the canvas's own (saved and restored). Pictures are loaded by the browser on
// first use (an app name by its address beside the page, a file the app wrote from its bytes)
// and drawn from the frame they have arrived in; snapshots are handed over as pixels once per
// rendering. Texts are set by the browser in the app's fonts, line by line as the text laid
// them out. A picture or snapshot no longer drawn is released after a while. A frame that
// would draw what the canvas shows already is not drawn at all; one that changes only parts of
// it draws those parts again (platform/core/DrawDamage.hpp), clipped to them, and only the
// commands that reach them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/DrawDamage.hpp"
#include "platform/core/DrawList.hpp"
#include "platform/display/DrawListBuilder.hpp"

namespace plat {
class Platform;
class Text;
}  // namespace plat

namespace plat::web {

// Where the content area lies on the canvas, in device pixels.
using plat::Viewport;

class Renderer {
  public:
    explicit Renderer(Platform& platform);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Platform& platform() const { return platform_; }
    // One frame, when its list differs from the last one drawn, a picture it shows has
    // arrived since, or `redraw` (the canvas lost what it showed); answers whether it drew.
    // A frame that changes only a part of the canvas draws that part.
    bool drawChanged(const Viewport& viewport, bool redraw);
    // The list of the last frame drawn.
    const DrawList& frameList() const { return list_; }
    // The page's report on a picture it was asked to load.
    void imageLoaded(int id, bool ok);

    // The host image of a picture, loading it on first use; 0 until it has loaded.
    int image(const std::string& path);

  private:
    struct Picture {
        int id = 0;
        bool ready = false;
        bool failed = false;
        std::uint64_t lastDrawn = 0;
    };
    struct Pixels {
        int id = 0;
        std::uint64_t lastDrawn = 0;
    };
    // Where each line of an aligned text starts, measured once per text, size and box.
    struct LineOffsets {
        std::string text;
        double fontSize = 0, width = 0;
        int align = 0;
        std::vector<double> offsets;
        double left = 0, right = 0;  // where the lines' advances reach, from the box's left
        std::uint64_t lastDrawn = 0;
    };

    class Canvas;  // the list's commands, drawn through the host
    LineOffsets& layOut(const Text& text, const Rect& box);
    Rect ownBox(const DrawCommand& c);
    // A command left out of a partial frame: what it shows is still in use.
    void keep(const DrawCommand& c);
    void drawPicture(const DrawCommand& c);
    void drawText(const DrawCommand& c);
    void drawSnapshot(const DrawCommand& c);
    void dropStale();

    Platform& platform_;
    std::unordered_map<std::string, Picture> pictures_;
    std::unordered_map<int, std::string> loading_;
    std::unordered_map<const DisplayObject*, Pixels> snapshots_;
    std::unordered_map<const DisplayObject*, LineOffsets> lineOffsets_;
    int nextId_ = 1;
    std::uint64_t frame_ = 0;
    DrawList list_;
    DrawList next_;        // the frame being built, until it is drawn
    DrawExtents extents_;  // list_'s commands on the canvas
    DrawExtents nextExtents_;
    DrawDamage damage_;     // what the last frame drew again; empty: all of it
    Viewport drawn_;        // the last frame's
    bool arrived_ = false;  // a picture arrived: the last frame drawn went without it
    DrawListBuilder builder_;
    std::vector<Point> path_;  // a polyline's points, handed to the host
};

}  // namespace plat::web
