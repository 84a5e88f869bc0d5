// The pixel size of an image file whose header the display does not read itself (formats
// other than PNG and JPEG), from the system (ImageDecodingDriver): decoded by SDL2_image on the
// desktop; in the browser, from the asset index made when the site was built.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/display/ImageSizes.hpp"

namespace plat {

class ImageDecodingDriver {
  public:
    static constexpr const char* kDriverName = "ImageDecodingDriver";
    virtual ~ImageDecodingDriver() = default;
    virtual std::optional<Size> size(const std::filesystem::path& file) = 0;
};

std::optional<Size> decodedImageSize(const std::filesystem::path& file);

}  // namespace plat
