// Writing RGBA pixels (straight alpha, 8 bits a channel, row by row) as a PNG file, with the
// system's encoder (PngDriver: libpng on the desktop, the browser's canvas in the web build).
// A failed write leaves no file.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/core/Files.hpp"

namespace plat {

class PngDriver {
  public:
    static constexpr const char* kDriverName = "PngDriver";
    virtual ~PngDriver() = default;
    virtual FileResult write(const std::filesystem::path& path,
                             const std::vector<unsigned char>& rgba, int width, int height) = 0;
};

FileResult writePngFile(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
                        int width, int height);

}  // namespace plat
