// Image sizes on the desktop, through SDL2_image (no window needed).
#include <SDL.h>
#include <SDL_image.h>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/display/ImageDecoding.hpp"

namespace plat::desktop {

namespace {

class SdlImage : public ImageDecodingDriver {
  public:
    std::optional<Size> size(const std::filesystem::path& file) override {
        // Decodes the whole picture just to learn its width and height in pixels.
        SDL_Surface* surface = IMG_Load(file.c_str());
        // A file that is missing or cannot be decoded gives no size.
        if (!surface) return std::nullopt;
        Size size{static_cast<double>(surface->w), static_cast<double>(surface->h)};
        // The surface is ours to free, and its dimensions have been copied by now.
        SDL_FreeSurface(surface);
        return size;
    }
};

}  // namespace

ImageDecodingDriver& imageDecoding() {
    static SdlImage sdlImage;
    return sdlImage;
}

}  // namespace plat::desktop
