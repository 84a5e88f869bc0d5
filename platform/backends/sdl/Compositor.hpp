// Source-over compositing of premultiplied ARGB pixels straight onto an ARGB8888 surface.
//
// The software renderer of SDL blends a picture with its own alpha and a global opacity in
// plain C, several nanoseconds a pixel; full-screen backgrounds with soft edges made a frame
// cost several milliseconds. Here each row is cut once into runs: transparent runs are skipped,
// opaque ones copied, and the rest blended two channels at a time in one integer multiply, in
// loops the compiler vectorises.
#pragma once

#include <SDL.h>

#include <vector>

namespace plat::sdl {

// A stretch of one row whose pixels are all transparent, all opaque, or neither.
struct PixelRun {
    enum Kind : int { Clear, Solid, Blend };
    Kind kind = Clear;
    int x = 0, length = 0;
};

struct PremultipliedPixels {
    int width = 0, height = 0;
    std::vector<Uint32> pixels;   // ARGB, colour already multiplied by alpha
    std::vector<PixelRun> runs;   // row by row, left to right
    std::vector<Uint32> rowRuns;  // row y's runs are runs[rowRuns[y]] up to runs[rowRuns[y + 1]]
};

// From an ARGB8888 surface with straight alpha; empty for other formats.
PremultipliedPixels premultiply(SDL_Surface* surface);

// Draws `source` (its part `part`) with its top-left corner at (x, y) of `target`, an
// ARGB8888 surface, at opacity `alpha` (0..255), inside `clip`.
void compositeOver(SDL_Surface* target, const SDL_Rect& clip, int x, int y,
                   const PremultipliedPixels& source, const SDL_Rect& part, int alpha);

}  // namespace plat::sdl
