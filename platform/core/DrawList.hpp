// A frame as a flat list of draw commands: what a renderer consumes instead of walking the
// display tree. Each command carries its full transform to target pixels and the opacity of
// every group above it (already folded into its colour), so a renderer needs no state but the
// clip stack that PushClip and PopClip keep.
//
// Texts, snapshots and pictures name the object they come from, which renderers key their
// textures and measurements by; `version` changes whenever what the object shows does, so two
// lists compare equal exactly when they draw the same frame. The list reuses its storage: once
// it has grown to a screen's size, building it again allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"

namespace plat {

enum class DrawOp : std::uint8_t {
    PushClip,  // rect: the clip, in the transform's units; clips nest and intersect
    PopClip,
    FillRect,
    StrokeRect,
    FillRoundedRect,
    StrokeRoundedRect,
    FillCircle,  // centre, radius
    StrokeCircle,
    Polyline,   // points [first, first + count) of the list, closed or open
    Image,      // a whole picture (path) stretched over rect; source: its natural size
    ImagePart,  // the part `source` of a picture of `sheetSize`, stretched over rect
    Text,       // the object's lines, set at the size it is shown
    Snapshot,   // the object's rendered pixels
};

const char* drawOpName(DrawOp op);

struct DrawCommand {
    DrawOp op = DrawOp::PopClip;
    bool closed = false;  // polylines
    Affine transform;     // local units to target pixels
    Rect rect;            // the box (shapes, clips, pictures' targets, texts' and snapshots')
    Point centre;         // circles
    double radius = 0.0;  // rounded rectangles' corners, circles
    double width = 0.0;   // strokes, in local units
    // Fill or stroke colour, or a picture's tint, with the tree's opacity in its alpha.
    Color color;
    double alpha = 1.0;  // the opacity through the tree alone (texts, snapshots)
    Rect source;         // pictures: the part of the file, in its pixels
    double sheetWidth = 0.0, sheetHeight = 0.0;  // ImagePart: the whole file, in its pixels
    std::uint32_t first = 0, count = 0;          // polylines
    const DisplayObject* object = nullptr;       // texts, snapshots, pictures
    const std::string* path = nullptr;           // pictures: the app's name of the file
    std::uint64_t version = 0;  // what the object shows (pictures: the path's hash)

    bool operator==(const DrawCommand& other) const;
};

// What a renderer implements: one call a kind of command, in the list's order.
class DrawTarget {
  public:
    virtual ~DrawTarget() = default;
    virtual void pushClip(const DrawCommand& c) = 0;
    virtual void popClip() = 0;
    virtual void fillRect(const DrawCommand& c) = 0;
    virtual void strokeRect(const DrawCommand& c) = 0;
    virtual void fillRoundedRect(const DrawCommand& c) = 0;
    virtual void strokeRoundedRect(const DrawCommand& c) = 0;
    virtual void fillCircle(const DrawCommand& c) = 0;
    virtual void strokeCircle(const DrawCommand& c) = 0;
    virtual void polyline(const DrawCommand& c, std::span<const Point> points) = 0;
    virtual void image(const DrawCommand& c) = 0;
    virtual void imagePart(const DrawCommand& c) = 0;
    virtual void text(const DrawCommand& c) = 0;
    virtual void snapshot(const DrawCommand& c) = 0;
};

class DrawList {
  public:
    DrawList();

    // Empties the list and keeps its storage.
    void clear();

    const std::vector<DrawCommand>& commands() const { return commands_; }
    const Point* points(const DrawCommand& c) const { return points_.data() + c.first; }
    std::size_t size() const { return commands_.size(); }

    void pushClip(const Affine& m, const Rect& r);
    void popClip();
    void fillRect(const Affine& m, const Rect& r, Color c);
    void strokeRect(const Affine& m, const Rect& r, double width, Color c);
    void fillRoundedRect(const Affine& m, const Rect& r, double radius, Color c);
    void strokeRoundedRect(const Affine& m, const Rect& r, double radius, double width, Color c);
    void fillCircle(const Affine& m, Point centre, double radius, Color c);
    void strokeCircle(const Affine& m, Point centre, double radius, double width, Color c);
    void polyline(const Affine& m, const std::vector<Point>& points, double width, Color c,
                  bool closed = false);
    void line(const Affine& m, Point from, Point to, double width, Color c);
    // The next command, to be filled in by the caller (pictures).
    DrawCommand& add(DrawOp op, const Affine& m);
    // A text or snapshot, drawn from what the object holds, tinted, at opacity `alpha`.
    void ownPixels(DrawOp op, const DisplayObject& o, const Affine& m, double alpha);

    // Hands every command to the target, in order.
    void drawOn(DrawTarget& target) const;

    // The same frame: the same commands with the same points, objects and versions.
    bool operator==(const DrawList& other) const;
    // Command `i` of this list draws as command `j` of `other` (its points included).
    bool same(std::size_t i, const DrawList& other, std::size_t j) const;
    std::uint64_t hash() const;
    // One line a command, for tests and traces.
    std::string describe() const;

  private:
    std::vector<DrawCommand> commands_;
    std::vector<Point> points_;
};

}  // namespace plat
