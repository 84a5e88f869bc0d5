// Draws the display tree on the page's canvas through the host's 2D primitives.
//
// Every kind is drawn with its tint and with the opacity of every group above it; anchors,
// scale and rotation compose through the tree into the canvas transform; containers and
// scroll views clip their children to their rectangle. Pictures are loaded by the browser on
// first use (an app name by its address beside the page, a file the app wrote from its bytes)
// and drawn from the frame they have arrived in; snapshots are handed over as pixels once per
// rendering. Texts are set by the browser in the app's fonts, line by line as the text laid
// them out. A picture or snapshot no longer drawn is released after a while.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"

namespace plat {
class Platform;
class Group;
class ScrollView;
class Text;
struct ContentArea;
}  // namespace plat

namespace plat::web {

// Where the content area lies on the canvas, in device pixels.
struct Viewport {
    double scale = 1.0;
    double x = 0.0, y = 0.0;
    static Viewport fit(const ContentArea& content, double pixelWidth, double pixelHeight);
    Affine transform() const { return {scale, 0, 0, scale, x, y}; }
};

class Renderer {
  public:
    explicit Renderer(Platform& platform);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Platform& platform() const { return platform_; }
    void drawFrame(const Viewport& viewport);
    void drawTree(const DisplayObject& object, const Affine& parent, double parentAlpha);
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
        std::uint64_t lastDrawn = 0;
    };

    void drawObject(const DisplayObject& o, const Affine& m, double alpha);
    void drawText(const Text& text, const Affine& m, double alpha);
    void drawChildren(const Group& g, const Affine& m, double alpha);
    void drawClipped(const Group& g, const Affine& m, double alpha);
    void drawScrollView(const ScrollView& view, const Affine& m, double alpha);
    void dropStale();

    Platform& platform_;
    std::unordered_map<std::string, Picture> pictures_;
    std::unordered_map<int, std::string> loading_;
    std::unordered_map<const DisplayObject*, Pixels> snapshots_;
    std::unordered_map<const DisplayObject*, LineOffsets> lineOffsets_;
    int nextId_ = 1;
    std::uint64_t frame_ = 0;
};

}  // namespace plat::web
