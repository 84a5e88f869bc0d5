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

}  // namespace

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
    const Rect& box = c.rect;
    if (software_ && m.axisAligned() && m.a > 0 && m.d > 0) {
        // Whole pixels, and a copy of the picture at exactly that size.
        Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
        double x0 = std::round(p0.x), y0 = std::round(p0.y);
        int w = static_cast<int>(std::round(p1.x) - x0),
            h = static_cast<int>(std::round(p1.y) - y0);
        SDL_Texture* sized = imageAtSize(*c.object, *c.path, w, h);
        drawTexture(Affine::translation(x0, y0), {0, 0, double(w), double(h)}, sized, nullptr,
                    c.color);
        return;
    }
    drawTexture(m, box, imageTexture(*c.path), nullptr, c.color);
}

void Renderer::drawImagePart(const DrawCommand& c) {
    const Affine& m = c.transform;
    const Rect& frame = c.source;
    const Rect& box = c.rect;
    if (software_ && m.axisAligned() && m.a > 0 && m.d > 0 && frame.width() > 0 &&
        frame.height() > 0) {
        // The whole sheet resampled once to the size its frames are shown at, so that every
        // frame is a plain copy of a part of it.
        Point p0 = m.apply({box.xMin, box.yMin}), p1 = m.apply({box.xMax, box.yMax});
        double x0 = std::round(p0.x), y0 = std::round(p0.y);
        int w = static_cast<int>(std::round(p1.x) - x0),
            h = static_cast<int>(std::round(p1.y) - y0);
        double sx = w / frame.width(), sy = h / frame.height();
        SDL_Texture* sized =
            imageAtSize(*c.object, *c.path, static_cast<int>(std::lround(c.sheetWidth * sx)),
                        static_cast<int>(std::lround(c.sheetHeight * sy)));
        SDL_Rect part{static_cast<int>(std::lround(frame.xMin * sx)),
                      static_cast<int>(std::lround(frame.yMin * sy)), w, h};
        drawTexture(Affine::translation(x0, y0), {0, 0, double(w), double(h)}, sized, &part,
                    c.color);
        return;
    }
    SDL_Texture* texture = imageTexture(*c.path);
    SDL_Rect source{static_cast<int>(std::lround(frame.xMin)),
                    static_cast<int>(std::lround(frame.yMin)),
                    static_cast<int>(std::lround(frame.width())),
                    static_cast<int>(std::lround(frame.height()))};
    drawTexture(m, box, texture, &source, c.color);
}

void Renderer::drawCommand(const DrawList& list, const DrawCommand& c) {
    const Affine& m = c.transform;
    switch (c.op) {
        case DrawOp::PushClip:
            pushClip(m, c.rect);
            break;
        case DrawOp::PopClip:
            popClip();
            break;
        case DrawOp::FillRect:
            fillRect(m, c.rect, c.color);
            break;
        case DrawOp::StrokeRect:
            strokeRoundedRect(m, c.rect, 0.0, c.width, c.color);
            break;
        case DrawOp::FillRoundedRect:
            fillRoundedRect(m, c.rect, c.radius, c.color);
            break;
        case DrawOp::StrokeRoundedRect:
            strokeRoundedRect(m, c.rect, c.radius, c.width, c.color);
            break;
        case DrawOp::FillCircle:
            fillCircle(m, c.centre, c.radius, c.color);
            break;
        case DrawOp::StrokeCircle:
            strokeCircle(m, c.centre, c.radius, c.width, c.color);
            break;
        case DrawOp::Polyline:
            strokePolyline(m, {list.points(c), c.count}, c.width, c.color, c.closed);
            break;
        case DrawOp::Image:
            drawImage(c);
            break;
        case DrawOp::ImagePart:
            drawImagePart(c);
            break;
        case DrawOp::Text:
            drawText(c);
            break;
        case DrawOp::Snapshot:
            drawSnapshot(c);
            break;
    }
}

}  // namespace plat::sdl
