// PNG files on the desktop, through libpng.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/media/PngFile.hpp"

namespace plat::desktop {

namespace fs = std::filesystem;

namespace {

// Glow images are written while a screen is built: the fastest compression keeps that short,
// and the files are small and short-lived anyway.
constexpr int kPngCompressionLevel = 1;

FileResult writeWithLibpng(const fs::path& path, const std::vector<unsigned char>& rgba, int width,
                           int height) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return {false, std::strerror(errno)};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng reports failures by longjmp; nothing with a destructor lives in this frame.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, kPngCompressionLevel);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png,
                          &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4]);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        std::error_code ignored;
        fs::remove(path, ignored);
        return {false, "cannot write " + path.string()};
    }
    return {true, {}};
}

class LibPng : public PngDriver {
  public:
    FileResult write(const fs::path& path, const std::vector<unsigned char>& rgba, int width,
                     int height) override {
        return writeWithLibpng(path, rgba, width, height);
    }
};

}  // namespace

PngDriver& png() {
    static LibPng libpng;
    return libpng;
}

}  // namespace plat::desktop
