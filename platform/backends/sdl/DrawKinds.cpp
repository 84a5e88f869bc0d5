// How each kind of display object is drawn.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

namespace plat::sdl {

namespace {

constexpr int kTextPadding = 1;  // pixels around a text's raster for glyph overhang

// The shifted seed makes order count: the same values mixed in another order give another result.
std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
std::uint64_t mix(std::uint64_t seed, double value) {
    return mix(seed, std::hash<double>{}(value));
}
// Channels go in as doubles, so fractions such as 0.25 and 0.5 stay distinct.
std::uint64_t mix(std::uint64_t seed, Color c) {
    return mix(mix(mix(mix(seed, double{c.r}), double{c.g}), double{c.b}), double{c.a});
}

}  // namespace

// Turns the raster's premultiplied floats into straight 8-bit ARGB. The caller owns the surface
// and frees it; an empty raster or a failed allocation gives null.
SDL_Surface* surfaceFromRaster(const Raster& raster) {
    if (raster.width() <= 0 || raster.height() <= 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, raster.width(), raster.height(), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < raster.height(); ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < raster.width(); ++x) {
            const float* p = raster.pixel(x, y);
            float a = std::clamp(p[3], 0.0f, 1.0f);
            // Undoes the premultiplication: 0.25 at alpha 0.5 becomes 0.5, stored as 128. A fully
            // transparent pixel has no colour to recover and becomes 0 instead of dividing by
            // zero.
            auto straight = [a](float v) {
                float s = a > 0 ? std::clamp(v / a, 0.0f, 1.0f) : 0.0f;
                return static_cast<Uint32>(std::lround(s * 255.0f));
            };
            Uint32 alpha = static_cast<Uint32>(std::lround(a * 255.0f));
            row[x] =
                (alpha << 24) | (straight(p[0]) << 16) | (straight(p[1]) << 8) | straight(p[2]);
        }
    }
    return surface;
}

namespace {

// Looks for a texture of the text under a hash of its content and look, and on a miss draws the
// glyphs into a raster and stores that. The texture is then placed so that the text's box, not the
// raster's edge, lands where the transform puts it.
void drawText(Renderer& r, const Text& text, const Affine& m, double alpha) {
    if (!text.hasFont() || text.text().empty()) return;
    // Set at the size it is shown at, so its glyphs are never resampled.
    double scale = std::max(m.scaleX(), m.scaleY());
    if (scale <= 0) return;
    const TextOptions& o = text.options();
    // Whatever is mixed in here forces a new texture when it changes. Opacity is left out on
    // purpose: a fading text keeps its texture, and the opacity is applied at the draw. Anything
    // new that alters the glyphs' pixels has to be mixed in as well.
    std::uint64_t version = std::hash<std::string>{}(o.text);
    version = mix(version, text.width());
    version = mix(version, text.height());
    version = mix(version, o.fontSize);
    version = mix(version, static_cast<std::uint64_t>(o.align));
    version = mix(version, text.fillColor());
    version = mix(version, text.tint);
    // The scale the texture was made at. The placement below divides by this and not by the wanted
    // scale, since padding and spill were laid out in the texture's own pixels.
    double made = scale;
    SDL_Texture* texture = r.cachedTexture(text, version, scale, &made);
    // A line that runs past the box at this size grows the raster on the side(s) its
    // alignment pushes it to, instead of being cut off.
    auto spill = [&text, &o](double at) {
        // Pixels by which the line starts left of the box: for an overrun of 6, centred text needs
        // 3, right-aligned 6 and left-aligned 0, as its excess runs out to the right.
        double over = text.overrun(at);
        return o.align == TextAlign::Center ? over / 2.0 : o.align == TextAlign::Right ? over : 0.0;
    };
    if (!texture) {
        made = scale;
        double over = text.overrun(scale);
        // The raster takes the full overrun, whichever side it falls on: a box 100 wide at scale
        // 1.5 with an overrun of 5 gives 155 + 2 = 157 pixels.
        int w = static_cast<int>(std::ceil(text.width() * scale + over)) + 2 * kTextPadding;
        int h = static_cast<int>(std::ceil(text.height() * scale)) + 2 * kTextPadding;
        Raster raster(w, h);
        // Drawn at full opacity, because the caller's opacity is applied to the finished texture.
        text.drawInto(raster, kTextPadding + spill(scale), kTextPadding, scale, 1.0);
        SDL_Surface* surface = surfaceFromRaster(raster);
        texture = r.storeTexture(text, version, surface, scale);
        // The surface stays this function's to free once the texture is stored; it is null if it
        // could not be made.
        if (surface) SDL_FreeSurface(surface);
    }
    Rect box = text.localBounds();
    // Pixels back to content units: at scale 2 the one pixel of padding is 0.5 units.
    double pad = kTextPadding / made;
    double left = spill(made) / made;
    // The text texture carries fill and tint already; only the opacity is left to apply.
    r.drawTextureAt(m, {box.xMin - pad - left, box.yMin - pad}, made, texture,
                    Color(1, 1, 1, static_cast<float>(alpha)));
}

void drawSnapshot(Renderer& r, const Snapshot& constSnapshot, const Affine& m, double alpha) {
    // A snapshot renders its pixels lazily on first use; drawing is that use.
    auto& snapshot = const_cast<Snapshot&>(constSnapshot);
    // The version is a fixed 0, so no change of content shows in it; isRendered() decides whether
    // the cache is asked at all. An unrendered snapshot goes straight to pixels(), which renders
    // it, and its texture is stored anew.
    SDL_Texture* texture = snapshot.isRendered() ? r.cachedTexture(snapshot, 0) : nullptr;
    if (!texture) {
        SDL_Surface* surface = surfaceFromRaster(snapshot.pixels());
        texture = r.storeTexture(snapshot, 0, surface);
        if (surface) SDL_FreeSurface(surface);
    }
    // The tint is applied at the draw and is not part of the texture, so changing it needs no new
    // one, unlike a text's.
    Color tint = snapshot.tint;
    tint.a = static_cast<float>(tint.a * alpha);
    Rect box = snapshot.localBounds();
    r.drawTextureAt(m, {box.xMin, box.yMin}, snapshot.pixelsPerUnit(), texture, tint);
}

// Multiplies the colour by the object's tint, and its alpha by the inherited opacity too: a fill
// alpha of 0.5 under a tint alpha of 0.5 at opacity 0.5 comes out as 0.125.
Color shaded(Color c, const DisplayObject& o, double alpha) {
    return {c.r * o.tint.r, c.g * o.tint.g, c.b * o.tint.b,
            static_cast<float>(c.a * o.tint.a * alpha)};
}

// Draws in the shape's own coordinates and leaves the transform to the renderer. The fill goes
// first, so that the stroke lies on top of it along the edge.
void drawShape(Renderer& r, const Shape& shape, const Affine& m, double alpha) {
    Rect box = shape.localBounds();
    Color fill = shaded(shape.fillColor, shape, alpha);
    Color stroke = shaded(shape.strokeColor, shape, alpha);
    bool stroked = shape.strokeWidth > 0;
    switch (shape.kind()) {
        case DisplayKind::Rect:
            if (shape.hasFill) r.fillRect(m, box, fill);
            if (stroked) r.strokeRoundedRect(m, box, 0.0, shape.strokeWidth, stroke);
            break;
        case DisplayKind::RoundedRect: {
            double radius = static_cast<const RoundedRectangle&>(shape).cornerRadius;
            if (shape.hasFill) r.fillRoundedRect(m, box, radius, fill);
            if (stroked) r.strokeRoundedRect(m, box, radius, shape.strokeWidth, stroke);
            break;
        }
        case DisplayKind::Circle: {
            // The centre comes from the box, so the circle sits right wherever its local bounds
            // place it.
            Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
            double radius = static_cast<const Circle&>(shape).radius();
            if (shape.hasFill) r.fillCircle(m, centre, radius, fill);
            if (stroked) r.strokeCircle(m, centre, radius, shape.strokeWidth, stroke);
            break;
        }
        // A line has no inside, so hasFill is not looked at.
        case DisplayKind::Line:
            r.strokePolyline(m, static_cast<const Line&>(shape).points(), shape.strokeWidth,
                             stroke);
            break;
        default:
            break;
    }
}

void drawImage(Renderer& r, const Image& image, const Affine& m, double alpha) {
    Rect box = image.localBounds();
    Color colour = shaded({1, 1, 1, 1}, image, alpha);
    // The shortcut holds only for an upright, unmirrored picture: a rotated or flipped one cannot
    // be a plain copy and takes the general path at the end.
    if (r.isSoftware() && m.axisAligned() && m.a > 0 && m.d > 0) {
        // Whole pixels, and a copy of the picture at exactly that size.
        Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
        // Both edges are rounded and the size taken from them, so neighbours sharing an edge leave
        // no gap: a box from 10.4 to 20.6 covers 10 to 21, 11 pixels, and the next one starts at
        // 21.
        double x0 = std::round(p0.x), y0 = std::round(p0.y);
        int w = static_cast<int>(std::round(p1.x) - x0),
            h = static_cast<int>(std::round(p1.y) - y0);
        SDL_Texture* sized = r.imageAtSize(image, image.path(), w, h);
        // The picture already has its final size, so only a shift is left of the transform; using
        // m here would scale it twice.
        r.drawTexture(Affine::translation(x0, y0), {0, 0, double(w), double(h)}, sized, nullptr,
                      colour);
        return;
    }
    r.drawTexture(m, box, r.imageTexture(image.path()), nullptr, colour);
}

void drawSprite(Renderer& r, const Sprite& sprite, const Affine& m, double alpha) {
    const auto& sheet = sprite.sheet();
    if (!sheet) return;
    Rect frame = sheet->frameRect(sprite.sheetFrame());
    Rect box = sprite.localBounds();
    Color colour = shaded({1, 1, 1, 1}, sprite, alpha);
    // An empty frame is kept out because its size is a divisor below.
    if (r.isSoftware() && m.axisAligned() && m.a > 0 && m.d > 0 && frame.width() > 0 &&
        frame.height() > 0) {
        // The whole sheet resampled once to the size its frames are shown at, so that every
        // frame is a plain copy of a part of it.
        Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
        double x0 = std::round(p0.x), y0 = std::round(p0.y);
        int w = static_cast<int>(std::round(p1.x) - x0),
            h = static_cast<int>(std::round(p1.y) - y0);
        // A frame 64 wide shown 96 wide gives 1.5: a sheet of 256 is resampled to 384, and a frame
        // starting at 128 is found at 192.
        double sx = w / frame.width(), sy = h / frame.height();
        Size whole = sheet->sheetSize();
        SDL_Texture* sized =
            r.imageAtSize(sprite, sheet->path(), static_cast<int>(std::lround(whole.width * sx)),
                          static_cast<int>(std::lround(whole.height * sy)));
        // Only the position is scaled; the size is w by h exactly, so that source and destination
        // match pixel for pixel.
        SDL_Rect part{static_cast<int>(std::lround(frame.xMin * sx)),
                      static_cast<int>(std::lround(frame.yMin * sy)), w, h};
        r.drawTexture(Affine::translation(x0, y0), {0, 0, double(w), double(h)}, sized, &part,
                      colour);
        return;
    }
    SDL_Texture* texture = r.imageTexture(sheet->path());
    SDL_Rect source{static_cast<int>(std::lround(frame.xMin)),
                    static_cast<int>(std::lround(frame.yMin)),
                    static_cast<int>(std::lround(frame.width())),
                    static_cast<int>(std::lround(frame.height()))};
    r.drawTexture(m, box, texture, &source, colour);
}

const Color kScrollBar{0.0f, 0.0f, 0.0f, 0.45f};
constexpr double kScrollBarRadius = 2.0;  // content units

}  // namespace

// The clip must be popped on every way out, or it would go on cutting whatever is drawn next; an
// early return added here has to keep the pair.
void Renderer::drawClipped(const Group& g, const Affine& m, double alpha) {
    pushClip(m, g.localBounds());
    drawChildren(g, m, alpha);
    popClip();
}

// Paints from back to front: background, clipped content, then the scroll bars, which are drawn
// after the clip is popped and so lie over the content. The background takes the view's tint,
// while the bars follow only its opacity.
void Renderer::drawScrollView(const ScrollView& view, const Affine& m, double alpha) {
    Rect box = view.viewport();
    if (!view.options().hideBackground) {
        fillRect(m, box, shaded(view.options().backgroundColor, view, alpha));
    }
    drawClipped(view, m, alpha);
    if (view.options().hideScrollBar) return;
    Color bar = kScrollBar;
    bar.a = static_cast<float>(bar.a * alpha);
    for (Rect r : {view.verticalBar(), view.horizontalBar()}) {
        // A bar without width or height is left out, so a direction with nothing to show costs no
        // draw.
        if (r.width() > 0 && r.height() > 0) fillRoundedRect(m, r, kScrollBarRadius, bar);
    }
}

namespace {

// findCover() and drawObject() both use this to decide which objects take a number, so a change
// here affects both passes.
bool isGroupKind(DisplayKind kind) {
    return kind == DisplayKind::Group || kind == DisplayKind::Container ||
           kind == DisplayKind::ScrollView;
}

}  // namespace

// Whether an object, drawn with transform `m` at opacity `alpha`, hides every pixel of `area`.
bool Renderer::covers(const DisplayObject& o, const Affine& m, double alpha, const Rect& area) {
    // Under a rotation the corners' extent is larger than the object itself, so only upright ones
    // can be judged by it. Any translucency lets the objects behind show through.
    if (alpha < 1.0 || o.tint.a < 1.0f || !m.axisAligned()) return false;
    bool opaque = false;
    if (o.kind() == DisplayKind::Image) {
        if (auto* image = dynamic_cast<const Image*>(&o)) {
            // The texture's user data carries a marker when the picture is opaque. A picture
            // without a texture hides nothing.
            SDL_Texture* texture = imageTexture(image->path());
            opaque = texture && SDL_GetTextureUserData(texture) == opaqueMarker();
        }
    } else if (o.kind() == DisplayKind::Rect) {
        if (auto* rect = dynamic_cast<const Shape*>(&o)) {
            // The fill alone decides; the stroke is ignored. Rounded rectangles do not qualify,
            // since their corners leave pixels uncovered.
            opaque = rect->hasFill && rect->fillColor.a >= 1.0f;
        }
    }
    if (!opaque) return false;
    Rect box = o.localBounds();
    Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
    // Half a pixel of slack on each side absorbs rounding: 0.3 to 799.6 still covers 0 to 800. The
    // min and max put the corners in order when the transform mirrors the object.
    return std::min(p0.x, p1.x) <= area.xMin + 0.5 && std::min(p0.y, p1.y) <= area.yMin + 0.5 &&
           std::max(p0.x, p1.x) >= area.xMax - 0.5 && std::max(p0.y, p1.y) >= area.yMax - 0.5;
}

// Walks the tree as drawTree does, counting the drawn objects, and notes the last one that
// covers the whole screen: nothing before it can show.
void Renderer::findCover(const DisplayObject& o, const Affine& parent, double parentAlpha,
                         bool clipped, const Rect& area) {
    // Objects skipped here and for zero opacity take no number. The drawing pass has to skip the
    // same ones, or cover_ would point at a different object.
    if (!o.isVisible) return;
    double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0.0) return;
    Affine m = parent * Affine::local(o);
    if (isGroupKind(o.kind())) {
        // Containers and scroll views cut their children, so an object inside one may show only in
        // part however large it is, and cannot count as a cover. A plain group only hands on the
        // state it was given.
        bool clips = clipped || o.kind() != DisplayKind::Group;
        for (const DisplayPtr& child : static_cast<const Group&>(o).children()) {
            findCover(*child, m, alpha, clips, area);
        }
        return;
    }
    // Numbers start at 1 and later covers overwrite earlier ones: if the third and fourth of five
    // objects cover the screen, cover_ ends as 4 and the first three are not drawn.
    ++counted_;
    if (!clipped && covers(o, m, alpha, area)) cover_ = counted_;
}

void Renderer::drawObject(const DisplayObject& o, const Affine& m, double alpha) {
    // Numbers objects as findCover() did, so both passes must start from the same count and visit
    // in the same order. Groups take no number and are entered even ahead of the cover, as it may
    // lie inside them.
    if (!isGroupKind(o.kind()) && ++counted_ < cover_) return;
    switch (o.kind()) {
        case DisplayKind::Group:
            drawChildren(static_cast<const Group&>(o), m, alpha);
            break;
        case DisplayKind::Text:
            // The casts here are checked: an object whose class does not fit its kind is passed
            // over rather than misread.
            if (auto* text = dynamic_cast<const Text*>(&o)) drawText(*this, *text, m, alpha);
            break;
        case DisplayKind::Snapshot:
            if (auto* snap = dynamic_cast<const Snapshot*>(&o))
                drawSnapshot(*this, *snap, m, alpha);
            break;
        case DisplayKind::Rect:
        case DisplayKind::RoundedRect:
        case DisplayKind::Circle:
        case DisplayKind::Line:
            if (auto* shape = dynamic_cast<const Shape*>(&o)) drawShape(*this, *shape, m, alpha);
            break;
        case DisplayKind::Image:
            if (auto* image = dynamic_cast<const Image*>(&o)) drawImage(*this, *image, m, alpha);
            break;
        case DisplayKind::Sprite:
            if (auto* sprite = dynamic_cast<const Sprite*>(&o))
                drawSprite(*this, *sprite, m, alpha);
            break;
        case DisplayKind::Container:
            if (auto* group = dynamic_cast<const Group*>(&o)) drawClipped(*group, m, alpha);
            break;
        case DisplayKind::ScrollView:
            if (auto* view = dynamic_cast<const ScrollView*>(&o)) drawScrollView(*view, m, alpha);
            break;
        case DisplayKind::Native:
            // Platform views (web-view panels) are drawn above everything afterwards.
            break;
        default:
            if (auto* group = dynamic_cast<const Group*>(&o)) drawChildren(*group, m, alpha);
            break;
    }
}

}  // namespace plat::sdl
