// Writing RGBA pixels (straight alpha, 8 bits a channel, row by row) as a PNG file: libpng on
// the desktop, the browser's own encoder in the web build. A failed write leaves no file.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/core/Files.hpp"

namespace plat {

FileResult writePngFile(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
                        int width, int height);

}  // namespace plat
