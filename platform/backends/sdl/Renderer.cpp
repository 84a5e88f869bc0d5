/*
 * Turns a frame into SDL draw calls and keeps the textures they need. drawChanged builds the
 * frame's list in next_, compares it with the last drawn one in list_, swaps the two and draws;
 * the primitives reduce shapes to rectangles or triangles collected in shared scratch buffers
 * (vertices_, indices_, path_, spans_), which are emptied as they are handed to SDL. Pictures pass
 * through drawTexture, which picks direct compositing, a plain copy or textured triangles.
 * Textures live in Caches, by path for image files and by object for the rest, and depend on the
 * SDL renderer, so a Renderer must be destroyed before its target. The end of the code runs the
 * same path on a software renderer for screenshots.
 */
#include "platform/backends/sdl/Renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/backends/sdl/Compositor.hpp"
#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/core/Platform.hpp"
#include "platform/core/ScriptCommands.hpp"
#include "platform/media/Overlays.hpp"

namespace plat::sdl {

namespace {

constexpr int kCacheSweepPeriod = 60;   // frames between sweeps of the texture cache
constexpr int kStaleAfterFrames = 120;  // an object texture not drawn for this long is dropped
constexpr std::uint64_t kRemakeAfterFrames = 6;  // frames a texture of another scale is kept
constexpr int kMinCurveSegments = 12;
constexpr int kMaxCurveSegments = 96;
constexpr double kSegmentsPerSqrtPixel = 6.0;  // curve detail grows with the root of its size
constexpr double kEdgeFeatherPixels = 0.5;     // half the width of the soft rim of filled circles

// Channels are clamped before scaling, so a colour outside 0 to 1 saturates instead of wrapping in
// the byte. The extra alpha multiplies the colour's own: 0.5 with alpha 1 gives 127.5, rounded to
// 128.
SDL_Color toSdl(Color c, double alpha) {
    auto byte = [](double v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

// Segments for a full circle, from the square root of its radius in pixels: radius 100 gives 10 *
// 6 = 60. Radius 1 would give 6 and is raised to 12; from radius 256 on the count stays at 96. A
// negative radius counts as zero, so the root is defined.
int segmentsFor(double radiusPixels) {
    int n = static_cast<int>(std::sqrt(std::max(radiusPixels, 0.0)) * kSegmentsPerSqrtPixel);
    return std::clamp(n, kMinCurveSegments, kMaxCurveSegments);
}

// Appends the outline of a rounded rectangle (radius > 0), clockwise from the end of the top
// edge, with enough points a corner for the corner's size once drawn through `m`.
void appendRoundedOutline(const Affine& m, const Rect& r, double radius, std::vector<Point>& out) {
    // A corner is a quarter of a circle, hence the division by four. Radius 25 at scale 1 gives 30
    // segments, so 7 steps and, as both ends are included, 8 points a corner.
    int perCorner = std::max(3, segmentsFor(radius * std::max(m.scaleX(), m.scaleY())) / 4);
    const Point centres[4] = {{r.xMax - radius, r.yMin + radius},
                              {r.xMax - radius, r.yMax - radius},
                              {r.xMin + radius, r.yMax - radius},
                              {r.xMin + radius, r.yMin + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        // With y growing downwards, -90 degrees is the top of the circle and rising angles run
        // clockwise. The corner order matches this: top right, bottom right, bottom left, top
        // left, so each arc ends where the next straight edge begins.
        double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        for (int i = 0; i <= perCorner; ++i) {
            double t = start + (std::numbers::pi / 2) * i / perCorner;
            out.push_back({centres[corner].x + radius * std::cos(t),
                           centres[corner].y + radius * std::sin(t)});
        }
    }
}

// Textures whose every pixel is opaque carry this mark; drawn at full opacity they are copied
// rather than blended.
char opaqueMark;

}  // namespace

namespace {

// Decides whether a texture may be copied without blending. A format without an alpha mask is
// opaque by definition; a format with alpha other than ARGB8888 is not scanned and counts as
// translucent, which costs speed but never changes the picture.
bool everyPixelOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    for (int y = 0; y < s->h; ++y) {
        // Rows are found by pitch, not by width, because a surface may pad its rows.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] >> 24) != 0xff) return false;
        }
    }
    return true;
}

SDL_FPoint toF(Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

}  // namespace

// Images are kept by path for as long as the renderer lives, while an object has one slot in
// owned, replaced by storeTexture and swept by dropStale. The pixels map is keyed by texture
// address, so an entry has to go when its texture does.
struct Renderer::Caches {
    struct Image {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;  // kept by the software renderer to resample from
        int width = 0, height = 0;
    };
    struct Owned {
        // Weak, so that the cache does not keep an object alive. It also tells whether the address
        // used as the key still belongs to the same object.
        std::weak_ptr<const DisplayObject> owner;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        double scale = 0.0;
        // Both are values of frame_: madeAt limits how often a texture is remade while its scale
        // changes, and lastFrame tells dropStale when it was last asked for or stored.
        std::uint64_t madeAt = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<std::string, Image> images;
    std::unordered_map<const DisplayObject*, Owned> owned;
    // Premultiplied copies of the textures, for composing onto the surface directly.
    std::unordered_map<SDL_Texture*, PremultipliedPixels> pixels;

    ~Caches() {
        for (auto& [path, image] : images) {
            if (image.texture) SDL_DestroyTexture(image.texture);
            if (image.pixels) SDL_FreeSurface(image.pixels);
        }
        for (auto& [key, entry] : owned) {
            if (entry.texture) SDL_DestroyTexture(entry.texture);
        }
    }
};

// The initialisers depend on the members' order of declaration: software() reads target_, and
// direct_ reads software_. direct_ stays null unless the target is a software renderer and the
// surface is ARGB8888, and null turns off both compositeDirectly and the premultiplied copies made
// in makeTexture. opaque_ captures this, which is sound because a Renderer cannot be copied.
Renderer::Renderer(SDL_Renderer* target, Platform& platform, SDL_Surface* surface)
    : target_(target),
      platform_(platform),
      caches_(std::make_unique<Caches>()),
      software_(software()),
      direct_(software_ && surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888
                  ? surface
                  : nullptr),
      opaque_([this](const std::string& path) { return opaqueImage(path); }) {
    vertices_.reserve(1024);
    indices_.reserve(3072);
    path_.reserve(512);
    spans_.reserve(1024);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
}

// Defined here, where Caches is a complete type; the unique_ptr could not delete it from the
// header.
Renderer::~Renderer() = default;

void Renderer::drawFrame(const Viewport& viewport) {
    drawChanged(viewport, true);
}

// Builds the list even when nothing ends up drawn, since comparing lists is how a change is found.
// The first frame is drawn whatever its content, because list_ holds no drawn frame yet.
bool Renderer::drawChanged(const Viewport& viewport, bool redraw) {
    Affine content = viewport.transform();
    const ContentArea& area = platform_.content();
    // Built beside the last frame's list, so that an unchanged frame is told by comparing the
    // two; the lists swap their storage, so neither allocates once grown.
    bool covered = builder_.beginFrame(next_, platform_, viewport, &opaque_);
    drawWebPanels(next_, platform_, content);
    drawStatusBar(next_, platform_, content);
    addBusyIndicator(next_, platform_, content);
    addAlertCard(next_, platform_.get<AlertCards>(), platform_, content);
    DrawListBuilder::endFrame(next_);
    if (!redraw && frame_ > 0 && next_ == list_) return false;
    std::swap(list_, next_);

    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(target_, &outputWidth, &outputHeight);
    // Clearing can be skipped only when the builder reports cover and the content reaches all four
    // edges of the output, within half a pixel. Content 320 wide at scale 2 from x = 0 reaches
    // 640, enough for an output of 640 but not of 800, where the side bars would keep old pixels.
    bool filled = covered && viewport.x <= 0.5 && viewport.y <= 0.5 &&
                  viewport.x + area.width * viewport.scale >= outputWidth - 0.5 &&
                  viewport.y + area.height * viewport.scale >= outputHeight - 0.5;
    SDL_RenderSetClipRect(target_, nullptr);
    if (!filled) {
        SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
        SDL_RenderClear(target_);
    }
    draw(list_);
    // Counted after drawing, so cache entries touched during the frame carry the number from
    // before this step. A frame skipped as unchanged does not count, so textures do not age while
    // the screen stands still.
    ++frame_;
    if (frame_ % kCacheSweepPeriod == 0) dropStale();
    return true;
}

// Asked by the list builder through opaque_. The first question about a path loads the image, so
// its texture already exists when the frame is drawn; an image that fails to load is not opaque.
bool Renderer::opaqueImage(const std::string& path) {
    SDL_Texture* texture = imageTexture(path);
    return texture && SDL_GetTextureUserData(texture) == &opaqueMark;
}

// ---- primitives -------------------------------------------------------------------------

void Renderer::submit(SDL_Texture* texture) {
    if (!vertices_.empty() && !indices_.empty()) {
        SDL_RenderGeometry(target_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    }
    vertices_.clear();
    indices_.clear();
}

void Renderer::fillRect(const Affine& m, const Rect& r, Color color) {
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    if (m.axisAligned()) {
        // A mirroring transform swaps the corners, so position comes from the smaller coordinate
        // and size from the absolute difference; SDL would not fill a negative size.
        Point p0 = m.apply({r.xMin, r.yMin}), p1 = m.apply({r.xMax, r.yMax});
        SDL_FRect f{
            static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
            static_cast<float>(std::abs(p1.x - p0.x)), static_cast<float>(std::abs(p1.y - p0.y))};
        setDrawColour(c);
        SDL_RenderFillRectF(target_, &f);
        return;
    }
    Point corners[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
    for (Point p : corners)
        vertices_.push_back({toF(m.apply(p)), c, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(i);
    submit(nullptr);
}

void Renderer::fillRoundedRect(const Affine& m, const Rect& r, double radius, Color color) {
    // A radius over half the shorter side would make the corners overlap: on a 100 by 20
    // rectangle, 50 becomes 10, which gives round ends.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
    if (radius <= 0.0) {
        fillRect(m, r, color);
        return;
    }
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    if (m.axisAligned()) {
        Point p0 = m.apply({r.xMin, r.yMin}), p1 = m.apply({r.xMax, r.yMax});
        fillRoundedRows({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x),
                         std::max(p0.y, p1.y)},
                        radius * std::abs(m.a), radius * std::abs(m.d), c);
        return;
    }
    path_.clear();
    appendRoundedOutline(m, r, radius, path_);
    // The shape is convex, so a fan from its middle fills it without overlaps. The middle is
    // vertex 0 and the outline starts at 1; the modulo joins the last point to the first.
    Point mid{(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
    vertices_.push_back({toF(m.apply(mid)), c, {0, 0}});
    for (Point p : path_)
        vertices_.push_back({toF(m.apply(p)), c, {0, 0}});
    int n = static_cast<int>(path_.size());
    for (int i = 0; i < n; ++i) {
        indices_.push_back(0);
        indices_.push_back(1 + i);
        indices_.push_back(1 + (i + 1) % n);
    }
    submit(nullptr);
}

// An upright rounded rectangle in pixels: the rows of the corner bands, each inset by the
// corner's curve, and one rectangle between them.
void Renderer::fillRoundedRows(const Rect& box, double rx, double ry, SDL_Color c) {
    spans_.clear();
    // Inset of a row whose centre lies fromEdge below the top edge, or above the bottom one, from
    // the equation of an ellipse. With both radii 10 the first row, at 0.5, has t = 0.95 and is
    // inset by about 6.9 pixels, the tenth, at 9.5, by about 0.01. A zero ry gives a band of 0
    // rows, so this is not called and does not divide by zero.
    auto insetAt = [&](double fromEdge) {
        double t = std::clamp((ry - fromEdge) / ry, 0.0, 1.0);
        return rx * (1 - std::sqrt(1 - t * t));
    };
    int top = static_cast<int>(std::lround(box.yMin));
    int bottom = static_cast<int>(std::lround(box.yMax));
    // Limited to half the height so that the two bands never share a row, which a translucent
    // colour would darken twice. A box 21 high with ry 10.5 gets 10 rows above, 10 below and 1 in
    // the rectangle between them.
    int band = std::min(static_cast<int>(std::ceil(ry)), (bottom - top) / 2);
    for (int i = 0; i < band; ++i) {
        double inset = insetAt(i + 0.5);
        float x = static_cast<float>(box.xMin + inset);
        float w = static_cast<float>(box.width() - 2 * inset);
        spans_.push_back({x, static_cast<float>(top + i), w, 1.0f});
        spans_.push_back({x, static_cast<float>(bottom - 1 - i), w, 1.0f});
    }
    spans_.push_back({static_cast<float>(box.xMin), static_cast<float>(top + band),
                      static_cast<float>(box.width()),
                      static_cast<float>(bottom - top - 2 * band)});
    fillSpans(c);
}

void Renderer::strokeRoundedRect(const Affine& m, const Rect& r, double radius, double width,
                                 Color color) {
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
    // strokePolyline receives a view of this scratch buffer, so it must not change path_ while it
    // runs; it uses only vertices_, indices_ and spans_.
    std::vector<Point>& ring = path_;
    ring.clear();
    if (radius <= 0.0) {
        ring.assign({{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}});
    } else {
        appendRoundedOutline(m, r, radius, ring);
    }
    strokePolyline(m, ring, width, color, true);
}

// A fan for the inside and a one-pixel fringe whose outer edge fades to transparent, so the
// rim is antialiased at any size and under any transform.
void Renderer::fillCircle(const Affine& m, Point centre, double radius, Color color) {
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0 || radius <= 0) return;
    const double scale = std::max(m.scaleX(), m.scaleY());
    // Half a pixel converted to local units, as the points still pass through m. At scale 2 it is
    // 0.25, so a radius of 10 fades between 9.75 and 10.25, which is 19.5 to 20.5 on screen.
    const double feather = scale > 0 ? kEdgeFeatherPixels / scale : 0.0;
    const double inner = std::max(0.0, radius - feather), outer = radius + feather;
    SDL_Color clear = c;
    clear.a = 0;
    const int n = segmentsFor(radius * scale);
    vertices_.push_back({toF(m.apply(centre)), c, {0, 0}});
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double cx = std::cos(t), cy = std::sin(t);
        vertices_.push_back(
            {toF(m.apply({centre.x + inner * cx, centre.y + inner * cy})), c, {0, 0}});
        vertices_.push_back(
            {toF(m.apply({centre.x + outer * cx, centre.y + outer * cy})), clear, {0, 0}});
    }
    for (int i = 0; i < n; ++i) {
        // After the centre at 0, odd indices are inner points and even ones outer points. Each
        // step adds one triangle of the fan and two for its piece of the fringe, and the modulo
        // closes the ring.
        const int in = 1 + 2 * i, out = in + 1;
        const int nextIn = 1 + 2 * ((i + 1) % n), nextOut = nextIn + 1;
        for (int v : {0, in, nextIn, in, out, nextOut, in, nextOut, nextIn})
            indices_.push_back(v);
    }
    // setDrawColour may have left blending off after an opaque fill. Untextured triangles use the
    // renderer's draw mode, so without this the clear fringe would overwrite the background
    // instead of fading into it.
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    submit(nullptr);
}

void Renderer::strokeCircle(const Affine& m, Point centre, double radius, double width,
                            Color color) {
    if (radius <= 0 || width <= 0) return;
    int n = segmentsFor(radius * std::max(m.scaleX(), m.scaleY()));
    path_.clear();
    for (int i = 0; i < n; ++i) {
        double t = 2 * std::numbers::pi * i / n;
        path_.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
    strokePolyline(m, path_, width, color, true);
}

// Strokes are built in pixels, so a line keeps its width however the tree scales it.
void Renderer::strokePolyline(const Affine& m, std::span<const Point> points, double width,
                              Color color, bool closed) {
    SDL_Color c = toSdl(color, 1.0);
    std::size_t n = points.size();
    if (c.a == 0 || width <= 0 || n < 2) return;
    double half = std::max(0.5, width * (m.scaleX() + m.scaleY()) / 4.0);
    std::size_t segments = closed ? n : n - 1;
    SDL_Rect visible = visibleArea();
    // The visible area grows by half the stroke, since a segment whose centre line lies just
    // outside can still show its edge.
    double left = visible.x - half, top = visible.y - half;
    double right = visible.x + visible.w + half, bottom = visible.y + visible.h + half;
    spans_.clear();
    Point a = m.apply(points[0]);
    for (std::size_t i = 0; i < segments; ++i) {
        Point b = m.apply(points[(i + 1) % n]);
        Point from = a;
        // Moved on before any continue below, so a skipped segment still leaves the right starting
        // point for the next. Each point is thus transformed once, except the first of a closed
        // line, which is needed again at the end.
        a = b;
        // Long traces run mostly outside their scroll view: what cannot show is not built.
        if (std::max(from.x, b.x) < left || std::min(from.x, b.x) > right ||
            std::max(from.y, b.y) < top || std::min(from.y, b.y) > bottom) {
            continue;
        }
        double dx = b.x - from.x, dy = b.y - from.y, len = std::hypot(dx, dy);
        if (len <= 0) continue;
        // Extending each segment by half the width closes the gaps at the joints.
        bool extendStart = closed || i > 0, extendEnd = closed || i + 1 < segments;
        if (dx == 0 || dy == 0) {
            // Level and upright segments are plain rectangles, far cheaper to fill.
            double x0 = std::min(from.x, b.x) - (dx != 0 && extendStart ? half : 0);
            double x1 = std::max(from.x, b.x) + (dx != 0 && extendEnd ? half : 0);
            double y0 = std::min(from.y, b.y) - (dy != 0 && extendStart ? half : 0);
            double y1 = std::max(from.y, b.y) + (dy != 0 && extendEnd ? half : 0);
            if (dx == 0) x0 -= half, x1 += half;
            if (dy == 0) y0 -= half, y1 += half;
            spans_.push_back({static_cast<float>(x0), static_cast<float>(y0),
                              static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)});
            continue;
        }
        // (ux, uy) runs along the segment and (nx, ny) across it, both half the stroke long. From
        // (0,0) to (30,40) with half = 1 they are (0.6, 0.8) and (-0.8, 0.6), so without
        // extensions the quad starts at (-0.8, 0.6) and (0.8, -0.6).
        double ux = dx / len * half, uy = dy / len * half;
        double nx = -uy, ny = ux;
        double ex = extendStart ? ux : 0, ey = extendStart ? uy : 0;
        double fx = extendEnd ? ux : 0, fy = extendEnd ? uy : 0;
        // The slanted segments of one line share a single batch, so each quad's indices start at
        // the vertices already collected.
        int base = static_cast<int>(vertices_.size());
        vertices_.push_back({toF({from.x - ex + nx, from.y - ey + ny}), c, {0, 0}});
        vertices_.push_back({toF({b.x + fx + nx, b.y + fy + ny}), c, {0, 0}});
        vertices_.push_back({toF({b.x + fx - nx, b.y + fy - ny}), c, {0, 0}});
        vertices_.push_back({toF({from.x - ex - nx, from.y - ey - ny}), c, {0, 0}});
        for (int k : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + k);
    }
    submit(nullptr);
    fillSpans(c);
}

// The top of the clip stack is enough, because pushClip has already intersected it with the clips
// around it.
SDL_Rect Renderer::visibleArea() const {
    if (!clips_.empty()) return clips_.back();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target_, &w, &h);
    return {0, 0, w, h};
}

// Opaque colours are written, not blended: the software renderer fills them several times
// faster.
void Renderer::setDrawColour(SDL_Color c) {
    SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(target_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// Fills the collected rectangles with one colour in one call and leaves the buffer empty for the
// next shape.
void Renderer::fillSpans(SDL_Color c) {
    if (spans_.empty()) return;
    setDrawColour(c);
    SDL_RenderFillRectsF(target_, spans_.data(), static_cast<int>(spans_.size()));
    spans_.clear();
}

void Renderer::drawTextureAt(const Affine& m, Point topLeft, double scale, SDL_Texture* texture,
                             Color color) {
    if (!texture) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // Size in local units that makes one texel one pixel at this scale: 200 texels at scale 2 span
    // 100 units. The scale must not be zero.
    Rect box{topLeft.x, topLeft.y, topLeft.x + tw / scale, topLeft.y + th / scale};
    // The signs count too: a mirrored transform has a negative a or d, fails this test and takes
    // the general path, which can flip.
    bool exact = m.axisAligned() && std::abs(m.a - scale) < 1e-9 && std::abs(m.d - scale) < 1e-9;
    if (!exact) {
        drawTexture(m, box, texture, nullptr, color);
        return;
    }
    // One texture pixel a screen pixel: placed on whole pixels so that nothing is resampled.
    Point p = m.apply(topLeft);
    // The transform is now a pure translation to whole pixels and the box is the texture's own
    // size, which is also what compositeDirectly needs to accept the picture.
    drawTexture(Affine::translation(std::round(p.x), std::round(p.y)),
                {0, 0, static_cast<double>(tw), static_cast<double>(th)}, texture, nullptr, color);
}

void Renderer::drawTexture(const Affine& m, const Rect& r, SDL_Texture* texture,
                           const SDL_Rect* source, Color color) {
    if (!texture) return;
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    if (m.axisAligned()) {
        Point p0 = m.apply({r.xMin, r.yMin}), p1 = m.apply({r.xMax, r.yMax});
        int flip = SDL_FLIP_NONE;
        if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
        if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
        // Tried first because it is the quickest path. It cannot mirror, so flipped pictures go to
        // SDL, and on false nothing has been drawn yet.
        if (flip == SDL_FLIP_NONE && compositeDirectly(p0, p1, texture, source, c)) return;
        SDL_FRect dst{
            static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
            static_cast<float>(std::abs(p1.x - p0.x)), static_cast<float>(std::abs(p1.y - p0.y))};
        // Tint, alpha and blend mode are state of the texture, which several commands may share,
        // so they are set again for each draw.
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        bool copy = c.a == 255 && SDL_GetTextureUserData(texture) == &opaqueMark;
        SDL_SetTextureBlendMode(texture, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(target_, texture, source, &dst);
        } else {
            SDL_RenderCopyExF(target_, texture, source, &dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        }
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (source) {
        // Triangles take texture coordinates from 0 to 1: a part starting at texel 32 of a texture
        // 128 wide has u0 = 0.25. The tint travels in the vertices here.
        u0 = static_cast<float>(source->x) / tw;
        v0 = static_cast<float>(source->y) / th;
        u1 = static_cast<float>(source->x + source->w) / tw;
        v1 = static_cast<float>(source->y + source->h) / th;
    }
    vertices_.push_back({toF(m.apply({r.xMin, r.yMin})), c, {u0, v0}});
    vertices_.push_back({toF(m.apply({r.xMax, r.yMin})), c, {u1, v0}});
    vertices_.push_back({toF(m.apply({r.xMax, r.yMax})), c, {u1, v1}});
    vertices_.push_back({toF(m.apply({r.xMin, r.yMax})), c, {u0, v1}});
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(i);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    submit(texture);
}

// The surface stays the caller's; only a converted copy made here is freed. With direct_ set, the
// pixels are also stored premultiplied under the new texture's address, where compositeDirectly
// looks them up.
SDL_Texture* Renderer::makeTexture(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(target_, surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (everyPixelOpaque(surface)) SDL_SetTextureUserData(texture, &opaqueMark);
    if (direct_) {
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) caches_->pixels[texture] = premultiply(argb);
        if (argb && argb != surface) SDL_FreeSurface(argb);
    }
    return texture;
}

void Renderer::destroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    // Erased together with the texture: a later texture may get the same address and would
    // otherwise be composited with the old picture.
    caches_->pixels.erase(texture);
    SDL_DestroyTexture(texture);
}

// Writes a picture straight onto the surface, or answers false so that the caller draws it through
// SDL. Only alpha is passed on to the compositing, so a tinted picture is refused.
bool Renderer::compositeDirectly(const Point& p0, const Point& p1, SDL_Texture* texture,
                                 const SDL_Rect* source, SDL_Color c) {
    if (!direct_ || c.r != 255 || c.g != 255 || c.b != 255) return false;
    auto it = caches_->pixels.find(texture);
    if (it == caches_->pixels.end()) return false;
    const PremultipliedPixels& pixels = it->second;
    SDL_Rect part = source ? *source : SDL_Rect{0, 0, pixels.width, pixels.height};
    int x = static_cast<int>(std::lround(p0.x)), y = static_cast<int>(std::lround(p0.y));
    // The size is the difference of rounded edges. A picture 32 wide placed from 10.4 to 42.4
    // covers 10 to 42, still 32, and is accepted; an edge that rounds to another width sends it to
    // SDL.
    int w = static_cast<int>(std::lround(p1.x)) - x, h = static_cast<int>(std::lround(p1.y)) - y;
    // Only one picture pixel to one screen pixel; anything stretched is SDL's to resample.
    if (w != part.w || h != part.h) return false;
    // SDL queues its draw calls. What was drawn before must reach the surface first, or it would
    // later be painted over this picture.
    SDL_RenderFlush(target_);
    compositeOver(direct_, visibleArea(), x, y, pixels, part, c.a);
    return true;
}

bool Renderer::software() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(target_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// A failed load is stored as well, with a null texture and, when the file could not be read, zero
// sizes, so a missing file is not tried again on every frame.
SDL_Texture* Renderer::imageTexture(const std::string& path, int* width, int* height) {
    auto it = caches_->images.find(path);
    if (it == caches_->images.end()) {
        Caches::Image image;
        std::filesystem::path file = platform_.files().pathFor(path, Directory::Resource);
        if (SDL_Surface* loaded = IMG_Load(file.string().c_str())) {
            // One common format lets everyPixelOpaque scan the pixels and imageAtSize stretch
            // them. The software renderer keeps this surface until Caches is destroyed; otherwise
            // it is freed once the texture exists.
            SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
            if (surface) {
                image.width = surface->w;
                image.height = surface->h;
                image.texture = makeTexture(surface);
                if (software_) {
                    image.pixels = surface;
                } else {
                    SDL_FreeSurface(surface);
                }
            }
        }
        it = caches_->images.emplace(path, image).first;
    }
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return it->second.texture;
}

// The resampled copy takes the owner's single slot in the cache. While the size is changing, the
// texture returned can still have the previous size for a few frames, as cachedTexture allows.
SDL_Texture* Renderer::imageAtSize(const DisplayObject& owner, const std::string& path, int width,
                                   int height) {
    int naturalWidth = 0, naturalHeight = 0;
    SDL_Texture* natural = imageTexture(path, &naturalWidth, &naturalHeight);
    if (!software_ || !natural || (width == naturalWidth && height == naturalHeight)) {
        return natural;
    }
    if (width <= 0 || height <= 0) return nullptr;
    std::uint64_t version = std::hash<std::string>{}(path);
    // Packs both sizes into the one number the cache compares: 320 by 240 gives 20971760. A double
    // holds this exactly, and sizes do not collide while the height is below 65536.
    double scale = width * 65536.0 + height;
    if (SDL_Texture* kept = cachedTexture(owner, version, scale)) return kept;
    // Present at this point: imageTexture has just made the entry, and with the software renderer
    // a non-null texture implies that its surface was kept.
    SDL_Surface* source = caches_->images[path].pixels;
    SDL_Surface* scaled =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!scaled) return natural;
    SDL_SoftStretchLinear(source, nullptr, scaled, nullptr);
    SDL_Texture* texture = storeTexture(owner, version, scaled, scale);
    SDL_FreeSurface(scaled);
    return texture ? texture : natural;
}

SDL_Texture* Renderer::cachedTexture(const DisplayObject& owner, std::uint64_t version,
                                     double scale, double* keptScale) {
    auto it = caches_->owned.find(&owner);
    if (it == caches_->owned.end()) return nullptr;
    Caches::Owned& entry = it->second;
    // The address may have been reused by a newer object since the entry was made.
    if (entry.version != version || entry.owner.lock().get() != &owner) return nullptr;
    // While an object's scale is animated its texture is remade only every few frames; the
    // kept one is drawn stretched in between.
    if (entry.scale != scale && frame_ - entry.madeAt >= kRemakeAfterFrames) return nullptr;
    // Marks the texture as in use, which is what keeps dropStale from removing it.
    entry.lastFrame = frame_;
    if (keptScale) *keptScale = entry.scale;
    return entry.texture;
}

// Replaces the owner's texture, so a pointer handed out earlier for the same object is dead after
// this call. A null surface empties the slot, and the surface itself remains the caller's. The
// owner must be held by a shared_ptr, or the weak reference is empty and cachedTexture never finds
// the entry.
SDL_Texture* Renderer::storeTexture(const DisplayObject& owner, std::uint64_t version,
                                    SDL_Surface* surface, double scale) {
    Caches::Owned& entry = caches_->owned[&owner];
    destroyTexture(entry.texture);
    entry.texture = surface ? makeTexture(surface) : nullptr;
    entry.owner = owner.weak_from_this();
    entry.version = version;
    entry.scale = scale;
    entry.madeAt = frame_;
    entry.lastFrame = frame_;
    return entry.texture;
}

void Renderer::dropStale() {
    for (auto it = caches_->owned.begin(); it != caches_->owned.end();) {
        // With a sweep every 60 frames, a texture last used in frame 10 survives the sweep at 120,
        // being 110 old, and goes at 180. One whose object is gone goes at the next sweep.
        bool stale =
            it->second.owner.expired() || frame_ - it->second.lastFrame > kStaleAfterFrames;
        if (stale) {
            destroyTexture(it->second.texture);
            it = caches_->owned.erase(it);
        } else {
            ++it;
        }
    }
}

// Clips to the upright box around the transformed rectangle, so under a rotation the corners of
// that box stay visible.
void Renderer::pushClip(const Affine& m, const Rect& r) {
    Point corners[4] = {m.apply({r.xMin, r.yMin}), m.apply({r.xMax, r.yMin}),
                        m.apply({r.xMax, r.yMax}), m.apply({r.xMin, r.yMax})};
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (Point p : corners) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    SDL_Rect clip{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
    // Taken from the rounded edges rather than from a rounded width, so neighbouring clips meet
    // without a gap: 10.4 to 20.6 becomes x = 10 and width 11, and a clip starting at 20.6 begins
    // at 21.
    clip.w = std::max(0, static_cast<int>(std::lround(x1)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::lround(y1)) - clip.y);
    if (!clips_.empty()) {
        SDL_Rect both;
        // Clips that do not meet leave an empty one, which is still pushed so that each popClip
        // matches its pushClip.
        if (!SDL_IntersectRect(&clips_.back(), &clip, &both)) both = {clip.x, clip.y, 0, 0};
        clip = both;
    }
    clips_.push_back(clip);
    SDL_RenderSetClipRect(target_, &clips_.back());
}

// Brings back the enclosing clip, already intersected when it was pushed; after the last one
// clipping is switched off.
void Renderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    SDL_RenderSetClipRect(target_, clips_.empty() ? nullptr : &clips_.back());
}

// ---- off screen -------------------------------------------------------------------------

SDL_Surface* renderOffscreen(Platform& platform, int pixelWidth, int pixelHeight) {
    // If either size is missing, both are replaced by the device's, so a single given side is not
    // used.
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        pixelWidth = platform.device().screenWidth;
        pixelHeight = platform.device().screenHeight;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    if (!software) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    {
        // The inner scope destroys the Renderer, and with it the cached textures, before the SDL
        // renderer they belong to. Its caches start empty, so each call loads the images it shows
        // again.
        Renderer renderer(software, platform, surface);
        renderer.drawFrame(Viewport::fit(platform.content(), pixelWidth, pixelHeight));
        // The queued drawing has to be carried out before the surface is read.
        SDL_RenderFlush(software);
    }
    SDL_DestroyRenderer(software);
    return surface;
}

bool writeScreenshot(Platform& platform, const std::filesystem::path& file, std::string& error,
                     int pixelWidth, int pixelHeight) {
    SDL_Surface* surface = renderOffscreen(platform, pixelWidth, pixelHeight);
    if (!surface) {
        error = std::string("cannot render off screen: ") + SDL_GetError();
        return false;
    }
    std::error_code ignored;
    // A failure here is not reported by itself: saving then fails too, and that error carries the
    // message.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) error = "cannot write " + file.string() + ": " + SDL_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

void addShotCommand(Platform& platform) {
    // The handler holds a reference to the platform, which must outlive the command. It answers a
    // message when the arguments or the writing fail and an empty optional on success.
    platform.get<ScriptCommands>().add(
        "shot", [&platform](const std::vector<std::string>& words) -> std::optional<std::string> {
            if (words.size() != 1 || words[0].empty()) return "shot takes one file name";
            std::string error;
            if (!writeScreenshot(platform, words[0], error)) return error;
            platform.console().line("Screenshot " + words[0]);
            return std::nullopt;
        });
}

}  // namespace plat::sdl
