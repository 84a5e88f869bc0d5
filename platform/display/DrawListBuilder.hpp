// Turns the display tree into a frame's draw list (platform/core/DrawList.hpp), once a frame,
// for every renderer alike.
//
// Every kind is drawn with its tint and with the opacity of every group above it; anchors,
// scale and rotation compose through the tree; containers and scroll views clip their
// children to their rectangle. Invisible and fully transparent objects and platform views
// (drawn by their presenters) give no command. Objects that a later opaque object hides
// across the whole screen are left out: a full-screen background costs one picture, not
// every screen stacked below it during a transition.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Affine.hpp"
#include "platform/core/DrawList.hpp"

namespace plat {

class Platform;
struct ContentArea;

// Where the content area lies on the target: pixels per content unit and the pixel offset of
// its top-left corner (the content is centred when the aspect ratios differ).
struct Viewport {
    double scale = 1.0;
    double x = 0.0, y = 0.0;
    static Viewport fit(const ContentArea& content, double pixelWidth, double pixelHeight);
    Affine transform() const { return {scale, 0, 0, scale, x, y}; }
};

// Whether every pixel of a picture is opaque, as the renderer that decodes it knows; without
// it only opaque rectangles hide what lies below them.
using OpaqueImage = std::function<bool(const std::string& path)>;

class DrawListBuilder {
  public:
    // Starts a frame's list: clears it, clips to the content area and adds the stage. Answers
    // whether an opaque object covers the content area's whole rectangle on the target, so
    // that the renderer need not clear it. Without `opaque`, nothing is left out.
    bool beginFrame(DrawList& list, Platform& platform, const Viewport& viewport,
                    const OpaqueImage* opaque);
    // Closes the content area's clip, after the platform's own overlays.
    static void endFrame(DrawList& list) { list.popClip(); }

    // A subtree drawn in a group whose transform is `parent` and opacity `alpha`, nothing
    // left out (the platform's overlays).
    void add(DrawList& list, const DisplayObject& object, const Affine& parent, double alpha);

  private:
    void findCover(const DisplayObject& o, const Affine& parent, double parentAlpha, bool clipped);
    bool covers(const DisplayObject& o, const Affine& m, double alpha) const;
    void addObject(DrawList& list, const DisplayObject& o, const Affine& m, double alpha);
    void addChildren(DrawList& list, const DisplayObject& o, const Affine& m, double alpha);

    const OpaqueImage* opaque_ = nullptr;
    Rect screen_;
    // Objects counted in drawing order this frame, and the last one that hides all before it.
    std::uint64_t counted_ = 0, cover_ = 0;
};

}  // namespace plat
