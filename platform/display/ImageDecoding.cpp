// Image sizes on the desktop, through SDL2_image (no window needed).
#include "platform/display/ImageDecoding.hpp"

#include <SDL.h>
#include <SDL_image.h>

namespace plat {

std::optional<Size> decodedImageSize(const std::filesystem::path& file) {
    SDL_Surface* surface = IMG_Load(file.c_str());
    if (!surface) return std::nullopt;
    Size size{static_cast<double>(surface->w), static_cast<double>(surface->h)};
    SDL_FreeSurface(surface);
    return size;
}

}  // namespace plat
