/*
 * Walks the display tree in drawing order and writes a frame's commands to a DrawList, composing
 * transforms and multiplying opacity on the way down. Given an opacity test, beginFrame walks the
 * stage twice: findCover numbers the drawn objects and notes the last one that hides the screen,
 * then add draws and skips the lower numbers. Both walks share counted_ and cover_, so they must
 * visit and count objects alike. Overlays may be added after beginFrame, and endFrame comes last
 * to close the clip it left open.
 */
#include "platform/display/DrawListBuilder.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace plat {

namespace {

const Color kScrollBar{0.0f, 0.0f, 0.0f, 0.45f};
constexpr double kScrollBarRadius = 2.0;  // content units

bool isGroupKind(DisplayKind kind) {
    return kind == DisplayKind::Group || kind == DisplayKind::Container ||
           kind == DisplayKind::ScrollView;
}

Color shaded(Color c, const DisplayObject& o, double alpha) {
    return {c.r * o.tint.r, c.g * o.tint.g, c.b * o.tint.b,
            static_cast<float>(c.a * o.tint.a * alpha)};
}

void addShape(DrawList& list, const Shape& shape, const Affine& m, double alpha) {
    Rect box = shape.localBounds();
    Color fill = shaded(shape.fillColor, shape, alpha);
    Color stroke = shaded(shape.strokeColor, shape, alpha);
    bool stroked = shape.strokeWidth > 0;
    switch (shape.kind()) {
        case DisplayKind::Rect:
            // The fill goes in before the stroke, here and in the cases below, so the outline lies
            // on top of it.
            if (shape.hasFill) list.fillRect(m, box, fill);
            if (stroked) list.strokeRect(m, box, shape.strokeWidth, stroke);
            break;
        case DisplayKind::RoundedRect: {
            double radius = static_cast<const RoundedRectangle&>(shape).cornerRadius;
            if (shape.hasFill) list.fillRoundedRect(m, box, radius, fill);
            if (stroked) list.strokeRoundedRect(m, box, radius, shape.strokeWidth, stroke);
            break;
        }
        case DisplayKind::Circle: {
            Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
            double radius = static_cast<const Circle&>(shape).radius();
            if (shape.hasFill) list.fillCircle(m, centre, radius, fill);
            if (stroked) list.strokeCircle(m, centre, radius, shape.strokeWidth, stroke);
            break;
        }
        case DisplayKind::Line:
            // A line has no interior: hasFill and fillColor are not consulted, and its colour is
            // strokeColor.
            list.polyline(m, static_cast<const Line&>(shape).points(), shape.strokeWidth, stroke);
            break;
        default:
            break;
    }
}

void addImage(DrawList& list, const Image& image, const Affine& m, double alpha) {
    DrawCommand& c = list.add(DrawOp::Image, m);
    c.rect = image.localBounds();
    c.color = shaded({1, 1, 1, 1}, image, alpha);
    c.alpha = alpha;
    Size size = image.sourceSize();
    c.source = {0, 0, size.width, size.height};
    // The command holds addresses, not copies, so the image and its path string must outlive the
    // use of the list.
    c.object = &image;
    c.path = &image.drawnPath();
    c.version = std::hash<std::string>{}(image.drawnPath());
}

void addSprite(DrawList& list, const Sprite& sprite, const Affine& m, double alpha) {
    const auto& sheet = sprite.sheet();
    // A sprite without a sheet gives no command, yet both walks have counted it, so the numbering
    // still agrees.
    if (!sheet) return;
    DrawCommand& c = list.add(DrawOp::ImagePart, m);
    c.rect = sprite.localBounds();
    c.color = shaded({1, 1, 1, 1}, sprite, alpha);
    c.alpha = alpha;
    c.source = sheet->frameRect(sprite.sheetFrame());
    Size whole = sheet->sheetSize();
    c.sheetWidth = whole.width;
    c.sheetHeight = whole.height;
    c.object = &sprite;
    c.path = &sheet->drawnPath();
    c.version = std::hash<std::string>{}(sheet->drawnPath());
}

}  // namespace

Viewport Viewport::fit(const ContentArea& content, double pixelWidth, double pixelHeight) {
    Viewport v;
    // The floor of 1.0 keeps an empty content area from dividing by zero. The smaller ratio wins
    // so that everything fits: 320 x 480 content on 640 x 1136 pixels gives ratios 2 and 2.37, so
    // scale 2, x 0 and y (1136 - 960) / 2 = 88.
    double sx = pixelWidth / std::max(content.width, 1.0);
    double sy = pixelHeight / std::max(content.height, 1.0);
    v.scale = std::min(sx, sy);
    v.x = (pixelWidth - content.width * v.scale) / 2.0;
    v.y = (pixelHeight - content.height * v.scale) / 2.0;
    return v;
}

bool DrawListBuilder::beginFrame(DrawList& list, Platform& platform, const Viewport& viewport,
                                 const OpaqueImage* opaque) {
    list.clear();
    Affine content = viewport.transform();
    const ContentArea& area = platform.content();
    // In target pixels, the same space that covers maps its boxes into.
    screen_ = {viewport.x, viewport.y, viewport.x + area.width * viewport.scale,
               viewport.y + area.height * viewport.scale};
    opaque_ = opaque;
    counted_ = 0;
    cover_ = 0;
    if (opaque_) findCover(platform.stage(), content, 1.0, false);
    bool covered = cover_ > 0;
    // The drawing walk must count from zero again to give each object the number findCover gave
    // it.
    counted_ = 0;
    list.pushClip(content, {0, 0, area.width, area.height});
    add(list, platform.stage(), content, 1.0);
    // What the platform adds above the stage is never hidden by the app's pictures.
    cover_ = 0;
    return covered;
}

void DrawListBuilder::add(DrawList& list, const DisplayObject& o, const Affine& parent,
                          double parentAlpha) {
    if (!o.isVisible) return;
    // Clamping keeps an alpha above 1 from undoing a faded parent. findCover repeats these
    // visibility and opacity tests, and a change to one walk must be made in the other, or the
    // numbers drift apart.
    double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0.0) return;
    addObject(list, o, parent * Affine::local(o), alpha);
}

void DrawListBuilder::addChildren(DrawList& list, const DisplayObject& o, const Affine& m,
                                  double alpha) {
    for (const DisplayPtr& child : static_cast<const Group&>(o).children())
        add(list, *child, m, alpha);
}

void DrawListBuilder::addObject(DrawList& list, const DisplayObject& o, const Affine& m,
                                double alpha) {
    // Groups are neither counted nor skipped, since a later child may still show. With cover_ at
    // 3, objects 1 and 2 are left out and 3 is drawn; with cover_ at 0 nothing is skipped.
    if (!isGroupKind(o.kind()) && ++counted_ < cover_) return;
    switch (o.kind()) {
        case DisplayKind::Group:
            addChildren(list, o, m, alpha);
            break;
        case DisplayKind::Container:
            list.pushClip(m, o.localBounds());
            addChildren(list, o, m, alpha);
            list.popClip();
            break;
        case DisplayKind::ScrollView: {
            const auto& view = static_cast<const ScrollView&>(o);
            if (!view.options().hideBackground) {
                list.fillRect(m, view.viewport(),
                              shaded(view.options().backgroundColor, view, alpha));
            }
            list.pushClip(m, view.localBounds());
            addChildren(list, o, m, alpha);
            list.popClip();
            // The clip is already popped, so leaving here keeps pushes and pops balanced. The bars
            // are drawn after the children and outside their clip.
            if (view.options().hideScrollBar) break;
            Color bar = kScrollBar;
            bar.a = static_cast<float>(bar.a * alpha);
            for (Rect r : {view.verticalBar(), view.horizontalBar()}) {
                if (r.width() > 0 && r.height() > 0) {
                    list.fillRoundedRect(m, r, kScrollBarRadius, bar);
                }
            }
            break;
        }
        case DisplayKind::Rect:
        case DisplayKind::RoundedRect:
        case DisplayKind::Circle:
        case DisplayKind::Line:
            addShape(list, static_cast<const Shape&>(o), m, alpha);
            break;
        case DisplayKind::Image:
            addImage(list, static_cast<const Image&>(o), m, alpha);
            break;
        case DisplayKind::Sprite:
            addSprite(list, static_cast<const Sprite&>(o), m, alpha);
            break;
        case DisplayKind::Text:
            list.ownPixels(DrawOp::Text, o, m, alpha);
            break;
        case DisplayKind::Snapshot:
            list.ownPixels(DrawOp::Snapshot, o, m, alpha);
            break;
        case DisplayKind::Native:
            // Platform views are drawn by their presenters, above everything.
            break;
    }
}

// Whether an object, drawn with transform `m` at opacity `alpha`, hides every pixel of the
// screen.
bool DrawListBuilder::covers(const DisplayObject& o, const Affine& m, double alpha) const {
    // Only two opposite corners are compared below, and they describe the whole drawn box only
    // while the transform keeps it axis-aligned.
    if (alpha < 1.0 || o.tint.a < 1.0f || !m.axisAligned()) return false;
    bool opaque = false;
    if (o.kind() == DisplayKind::Image) {
        // opaque_ is set whenever this runs, because beginFrame starts findCover only then. The
        // function it points to may be empty, and then images never count as opaque.
        opaque = *opaque_ && (*opaque_)(static_cast<const Image&>(o).drawnPath());
    } else if (o.kind() == DisplayKind::Rect) {
        const auto& rect = static_cast<const Shape&>(o);
        opaque = rect.hasFill && rect.fillColor.a >= 1.0f;
    }
    if (!opaque) return false;
    Rect box = o.localBounds();
    Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
    // min and max put the corners in order when a negative scale mirrors the object. Half a pixel
    // of slack absorbs rounding: on a screen from 0 to 640, a box from 0.4 to 639.6 still covers.
    return std::min(p0.x, p1.x) <= screen_.xMin + 0.5 &&
           std::min(p0.y, p1.y) <= screen_.yMin + 0.5 &&
           std::max(p0.x, p1.x) >= screen_.xMax - 0.5 && std::max(p0.y, p1.y) >= screen_.yMax - 0.5;
}

// Walks the tree as add does, counting the drawn objects, and notes the last one that covers
// the whole screen: nothing before it can show. Objects inside a clip never count as covers.
void DrawListBuilder::findCover(const DisplayObject& o, const Affine& parent, double parentAlpha,
                                bool clipped) {
    if (!o.isVisible) return;
    double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0.0) return;
    Affine m = parent * Affine::local(o);
    if (isGroupKind(o.kind())) {
        // A container or scroll view marks its whole subtree as clipped, while a plain group
        // passes on what it was given.
        bool clips = clipped || o.kind() != DisplayKind::Group;
        for (const DisplayPtr& child : static_cast<const Group&>(o).children())
            findCover(*child, m, alpha, clips);
        return;
    }
    ++counted_;
    // A later cover overwrites an earlier one: with covers at 2 and 4, cover_ ends at 4 and
    // objects 1 to 3 are skipped.
    if (!clipped && covers(o, m, alpha)) cover_ = counted_;
}

}  // namespace plat
