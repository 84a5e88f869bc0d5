// The pixel size of an image file whose header the display does not read itself (formats
// other than PNG and JPEG): decoded by SDL2_image on the desktop; in the browser build, from
// the asset index made when the site was built.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/display/ImageSizes.hpp"

namespace plat {

std::optional<Size> decodedImageSize(const std::filesystem::path& file);

}  // namespace plat
