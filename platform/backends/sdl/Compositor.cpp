/*
 * Converts a picture once into premultiplied pixels and runs, then lays it over a target as often
 * as needed by skipping, copying or blending each run. premultiply() builds the row index that
 * compositeOver() walks, so pixels, runs and rowRuns must stay in step. Both use the same
 * fixed-point scaling, in which 256 stands for one.
 */
#include "platform/backends/sdl/Compositor.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::sdl {

namespace {

constexpr Uint32 kRedBlue = 0x00ff00ffu;
constexpr Uint32 kAlphaGreen = 0xff00ff00u;

// All four channels times f/256, f from 0 to 256.
inline Uint32 scaled(Uint32 p, Uint32 f) {
    // Red and blue lie 16 bits apart, and 255 x 256 still fits in 16 bits, so neither product
    // spills into the other.
    Uint32 rb = ((p & kRedBlue) * f >> 8) & kRedBlue;
    // Shifted down before the multiply, so the high byte of each product lands where alpha and
    // green belong.
    Uint32 ag = (((p >> 8) & kRedBlue) * f) & kAlphaGreen;
    return rb | ag;
}

// Exact at both ends without a branch (so that the loops vectorise): an opaque source leaves
// nothing of the destination (255 x 1/256 rounds down to 0), a transparent one all of it.
inline Uint32 over(Uint32 src, Uint32 dst) {
    // The plain addition cannot carry between channels as long as no source colour exceeds its
    // alpha: over white, alpha 128 gives 128 + (255 x 128 / 256 = 127) = 255.
    return src + scaled(dst, 256 - (src >> 24));
}

PixelRun::Kind kindOf(Uint32 alpha) {
    return alpha == 0 ? PixelRun::Clear : alpha == 255 ? PixelRun::Solid : PixelRun::Blend;
}

void blendRun(Uint32* to, const Uint32* from, int n, Uint32 f) {
    if (f >= 256) {
        for (int i = 0; i < n; ++i)
            to[i] = over(from[i], to[i]);
    } else {
        for (int i = 0; i < n; ++i)
            to[i] = over(scaled(from[i], f), to[i]);
    }
}

}  // namespace

PremultipliedPixels premultiply(SDL_Surface* surface) {
    PremultipliedPixels out;
    // A null surface leaves the result empty too, which compositeOver() takes as nothing to draw.
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return out;
    out.width = surface->w;
    out.height = surface->h;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    out.rowRuns.reserve(static_cast<std::size_t>(out.height) + 1);
    SDL_LockSurface(surface);
    for (int y = 0; y < out.height; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface->pitch);
        Uint32* to = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
        // Noted before the row adds its runs; a clear row still gets one run.
        out.rowRuns.push_back(static_cast<Uint32>(out.runs.size()));
        for (int x = 0; x < out.width; ++x) {
            // With alpha 128 the factor is 129, and a red of 200 becomes 200 x 129 / 256 = 100.
            // The scaling hits the alpha byte as well, so that byte is masked off and the original
            // put back.
            Uint32 p = row[x], a = p >> 24;
            // Rounded a/255 as (a + a/128)/256, so 255 keeps the colour exactly.
            to[x] = (a << 24) | (scaled(p, a + (a >> 7)) & 0x00ffffffu);
            PixelRun::Kind kind = kindOf(a);
            // A run never crosses into the next row; the test of x also keeps back() off an empty
            // list.
            if (x > 0 && out.runs.back().kind == kind) {
                ++out.runs.back().length;
            } else {
                out.runs.push_back({kind, x, 1});
            }
        }
    }
    // One entry past the last row, so that rowRuns[y + 1] exists for it.
    out.rowRuns.push_back(static_cast<Uint32>(out.runs.size()));
    SDL_UnlockSurface(surface);
    return out;
}

void compositeOver(SDL_Surface* target, const SDL_Rect& clip, int x, int y,
                   const PremultipliedPixels& source, const SDL_Rect& part, int alpha) {
    if (alpha <= 0 || source.pixels.empty()) return;
    SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect area;
    if (!SDL_IntersectRect(&bounds, &clip, &area)) return;
    SDL_Rect dst{x, y, part.w, part.h};
    SDL_Rect visible;
    if (!SDL_IntersectRect(&area, &dst, &visible)) return;
    // What clipping cuts off at the left or top is skipped in the source too: 10 hidden columns
    // move sx by 10.
    int sx = part.x + (visible.x - x), sy = part.y + (visible.y - y);
    if (sx < 0 || sy < 0) return;
    // A part that reaches past the picture (rounding of a resampled sheet) is cut at its edge.
    visible.w = std::min(visible.w, source.width - sx);
    visible.h = std::min(visible.h, source.height - sy);
    if (visible.w <= 0 || visible.h <= 0) return;
    // Maps 0..255 to 0..256: 127 stays 127, 128 becomes 129 and 255 becomes 256, which selects the
    // plain copy below.
    Uint32 f = static_cast<Uint32>(alpha + (alpha >> 7));
    int end = sx + visible.w;
    SDL_LockSurface(target);
    for (int row = 0; row < visible.h; ++row) {
        int srcRow = sy + row;
        const Uint32* from =
            source.pixels.data() + static_cast<std::ptrdiff_t>(srcRow) * source.width;
        // Moved back by sx, so that one source column number indexes both rows.
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                             static_cast<std::ptrdiff_t>(visible.y + row) *
                                                 target->pitch) +
                   (visible.x - sx);
        for (Uint32 r = source.rowRuns[srcRow]; r < source.rowRuns[srcRow + 1]; ++r) {
            const PixelRun& run = source.runs[r];
            // The run cut to the visible columns; one wholly outside them gives a >= b.
            int a = std::max(run.x, sx), b = std::min(run.x + run.length, end);
            if (a >= b || run.kind == PixelRun::Clear) continue;
            if (run.kind == PixelRun::Solid && f >= 256) {
                std::memcpy(to + a, from + a, static_cast<std::size_t>(b - a) * sizeof(Uint32));
            } else {
                blendRun(to + a, from + a, b - a, f);
            }
        }
    }
    SDL_UnlockSurface(target);
}

}  // namespace plat::sdl
