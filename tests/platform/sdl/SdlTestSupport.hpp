// A headless platform whose resource directory is a fresh temporary folder, for drawing known
// trees off screen, and pixel reading on the result.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <string>

#include "TestPlatform.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Platform.hpp"

namespace sdl_test {

constexpr int kWidth = 1280, kHeight = 720;  // pixels; the content area is 711.1 x 400
constexpr double kScale = kHeight / 400.0;   // pixels per content unit

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline Rgba pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 value = 0;
    SDL_LockSurface(s);
    const auto* row =
        static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    std::memcpy(&value, row + x * s->format->BytesPerPixel, sizeof value);
    SDL_UnlockSurface(s);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

struct Frame {
    SDL_Surface* surface = nullptr;
    ~Frame() {
        if (surface) SDL_FreeSurface(surface);
    }
    // The pixel at a content point.
    Rgba at(double x, double y, double scale = kScale) const {
        return pixelAt(surface, static_cast<int>(x * scale), static_cast<int>(y * scale));
    }
};

class Fixture {
  public:
    Fixture() {
        auto options = plat::PlatformOptions::withDataDir(resources.path(), data.path());
        platform = std::make_unique<plat::Platform>(std::make_unique<plat::HeadlessBackend>(),
                                                    std::move(options));
        platform->console().setSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    plat::Platform& p() { return *platform; }

    // A solid PNG of w x h pixels below the resource directory.
    void writeImage(const std::string& name, int w, int h, SDL_Color colour) {
        writeSheet(name, w, h, {colour});
    }
    // Frames of w x h side by side, one colour each.
    void writeSheet(const std::string& name, int w, int h,
                    std::initializer_list<SDL_Color> frames) {
        int count = static_cast<int>(frames.size());
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, w * count, h, 32, SDL_PIXELFORMAT_RGBA32);
        int i = 0;
        for (SDL_Color c : frames) {
            SDL_Rect r{i++ * w, 0, w, h};
            SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        }
        auto path = resources.path() / name;
        std::filesystem::create_directories(path.parent_path());
        IMG_SavePNG(s, path.string().c_str());
        SDL_FreeSurface(s);
    }

    Frame render(int w = kWidth, int h = kHeight) {
        return Frame{plat::sdl::renderOffscreen(*platform, w, h)};
    }

    testing_support::TempDir resources, data;
    std::vector<std::string> lines;
    std::unique_ptr<plat::Platform> platform;
};

}  // namespace sdl_test
