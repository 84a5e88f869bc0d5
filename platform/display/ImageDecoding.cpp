/*
 * Passes the query to the platform's ImageDecodingDriver and returns its answer unchanged.
 */
#include "platform/display/ImageDecoding.hpp"

#include "platform/core/Drivers.hpp"

namespace plat {

std::optional<Size> decodedImageSize(const std::filesystem::path& file) {
    return driver<ImageDecodingDriver>().size(file);
}

}  // namespace plat
