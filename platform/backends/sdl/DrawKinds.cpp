// How each draw command is drawn.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

namespace plat::sdl {

namespace {

constexpr int kTextPadding = 1;  // pixels around a text's raster for glyph overhang

// Where a box drawn through an upright transform lands, on whole pixels.
struct PixelBox {
    double x = 0, y = 0;
    int width = 0, height = 0;
};

PixelBox onWholePixels(const Affine& m, const Rect& box) {
    Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
    PixelBox out{std::round(p0.x), std::round(p0.y), 0, 0};
    out.width = static_cast<int>(std::round(p1.x) - out.x);
    out.height = static_cast<int>(std::round(p1.y) - out.y);
    return out;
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

// A text is set at the size it is shown at, so its glyphs are never resampled.
void Renderer::drawText(const DrawCommand& c) {
    const auto& text = static_cast<const Text&>(*c.object);
    if (!text.hasFont() || text.text().empty()) return;
    const Affine& m = c.transform;
    double scale = std::max(m.scaleX(), m.scaleY());
    if (scale <= 0) return;
    const TextOptions& o = text.options();
    double made = scale;
    SDL_Texture* texture = cachedTexture(text, c.version, scale, &made);
    // A line that runs past the box at this size grows the raster on the side(s) its
    // alignment pushes it to, instead of being cut off.
    auto spill = [&text, &o](double at) {
        double over = text.overrun(at);
        return o.align == TextAlign::Center ? over / 2.0 : o.align == TextAlign::Right ? over : 0.0;
    };
    if (!texture) {
        made = scale;
        double over = text.overrun(scale);
        int w = static_cast<int>(std::ceil(text.width() * scale + over)) + 2 * kTextPadding;
        int h = static_cast<int>(std::ceil(text.height() * scale)) + 2 * kTextPadding;
        Raster raster(w, h);
        text.drawInto(raster, kTextPadding + spill(scale), kTextPadding, scale, 1.0);
        SDL_Surface* surface = surfaceFromRaster(raster);
        texture = storeTexture(text, c.version, surface, scale);
        if (surface) SDL_FreeSurface(surface);
    }
    const Rect& box = c.rect;
    double pad = kTextPadding / made;
    double left = spill(made) / made;
    // The text texture carries fill and tint already; only the opacity is left to apply.
    drawTextureAt(m, {box.xMin - pad - left, box.yMin - pad}, made, texture,
                  Color(1, 1, 1, static_cast<float>(c.alpha)));
}

void Renderer::drawSnapshot(const DrawCommand& c) {
    // A snapshot renders its pixels lazily on first use; drawing is that use.
    auto& snapshot = const_cast<Snapshot&>(static_cast<const Snapshot&>(*c.object));
    SDL_Texture* texture = snapshot.isRendered() ? cachedTexture(snapshot, 0) : nullptr;
    if (!texture) {
        SDL_Surface* surface = surfaceFromRaster(snapshot.pixels());
        texture = storeTexture(snapshot, 0, surface);
        if (surface) SDL_FreeSurface(surface);
    }
    drawTextureAt(c.transform, {c.rect.xMin, c.rect.yMin}, snapshot.pixelsPerUnit(), texture,
                  c.color);
}

void Renderer::drawImage(const DrawCommand& c) {
    const Affine& m = c.transform;
    if (software_ && m.axisAligned() && m.a > 0 && m.d > 0) {
        // Whole pixels, and a copy of the picture at exactly that size.
        PixelBox to = onWholePixels(m, c.rect);
        SDL_Texture* sized = imageAtSize(*c.object, *c.path, to.width, to.height);
        drawTexture(Affine::translation(to.x, to.y), {0, 0, double(to.width), double(to.height)},
                    sized, nullptr, c.color);
        return;
    }
    drawTexture(m, c.rect, imageTexture(*c.path), nullptr, c.color);
}

void Renderer::drawImagePart(const DrawCommand& c) {
    const Affine& m = c.transform;
    const Rect& frame = c.source;
    if (software_ && m.axisAligned() && m.a > 0 && m.d > 0 && frame.width() > 0 &&
        frame.height() > 0) {
        // The whole sheet resampled once to the size its frames are shown at, so that every
        // frame is a plain copy of a part of it.
        PixelBox to = onWholePixels(m, c.rect);
        double sx = to.width / frame.width(), sy = to.height / frame.height();
        SDL_Texture* sized =
            imageAtSize(*c.object, *c.path, static_cast<int>(std::lround(c.sheetWidth * sx)),
                        static_cast<int>(std::lround(c.sheetHeight * sy)));
        SDL_Rect part{static_cast<int>(std::lround(frame.xMin * sx)),
                      static_cast<int>(std::lround(frame.yMin * sy)), to.width, to.height};
        drawTexture(Affine::translation(to.x, to.y), {0, 0, double(to.width), double(to.height)},
                    sized, &part, c.color);
        return;
    }
    SDL_Texture* texture = imageTexture(*c.path);
    SDL_Rect source{static_cast<int>(std::lround(frame.xMin)),
                    static_cast<int>(std::lround(frame.yMin)),
                    static_cast<int>(std::lround(frame.width())),
                    static_cast<int>(std::lround(frame.height()))};
    drawTexture(m, c.rect, texture, &source, c.color);
}

class Renderer::Commands final : public DrawTarget {
  public:
    explicit Commands(Renderer& renderer) : r_(renderer) {}

  private:
    void pushClip(const DrawCommand& c) override { r_.pushClip(c.transform, c.rect); }
    void popClip() override { r_.popClip(); }
    void fillRect(const DrawCommand& c) override { r_.fillRect(c.transform, c.rect, c.color); }
    // An upright rectangle's outline is the ring of a rounded one without corners.
    void strokeRect(const DrawCommand& c) override {
        r_.strokeRoundedRect(c.transform, c.rect, 0.0, c.width, c.color);
    }
    void fillRoundedRect(const DrawCommand& c) override {
        r_.fillRoundedRect(c.transform, c.rect, c.radius, c.color);
    }
    void strokeRoundedRect(const DrawCommand& c) override {
        r_.strokeRoundedRect(c.transform, c.rect, c.radius, c.width, c.color);
    }
    void fillCircle(const DrawCommand& c) override {
        r_.fillCircle(c.transform, c.centre, c.radius, c.color);
    }
    void strokeCircle(const DrawCommand& c) override {
        r_.strokeCircle(c.transform, c.centre, c.radius, c.width, c.color);
    }
    void polyline(const DrawCommand& c, std::span<const Point> points) override {
        r_.strokePolyline(c.transform, points, c.width, c.color, c.closed);
    }
    void image(const DrawCommand& c) override { r_.drawImage(c); }
    void imagePart(const DrawCommand& c) override { r_.drawImagePart(c); }
    void text(const DrawCommand& c) override { r_.drawText(c); }
    void snapshot(const DrawCommand& c) override { r_.drawSnapshot(c); }

    Renderer& r_;
};

void Renderer::draw(const DrawList& list) {
    Commands commands(*this);
    list.drawOn(commands);
}

}  // namespace plat::sdl
