/*
 * Hands the pixels to the installed PngDriver and returns its result unchanged.
 */
#include "platform/media/PngFile.hpp"

#include "platform/core/Drivers.hpp"

namespace plat {

FileResult writePngFile(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
                        int width, int height) {
    return driver<PngDriver>().write(path, rgba, width, height);
}

}  // namespace plat
