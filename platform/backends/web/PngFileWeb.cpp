// PNG files in the browser: the page's canvas encodes them (HOST.md, "encodePng").
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/media/PngFile.hpp"

namespace plat::web {

namespace {

// The encoded bytes in memory of ours (freed by the caller), their count in *length.
// clang-format off
EM_JS(char*, hostEncodePng, (const unsigned char* rgba, int width, int height, int* length), {
    const text = atob(cprHost.encodePng(rgba, width, height));
    const out = _malloc(Math.max(1, text.length));
    for (let i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i);
    HEAP32[length >> 2] = text.length;
    return out;
});
// clang-format on

FileResult writeWithCanvas(const std::filesystem::path& path,
                           const std::vector<unsigned char>& rgba, int width, int height) {
    int length = 0;
    char* png = hostEncodePng(rgba.data(), width, height, &length);
    std::string bytes(png, static_cast<std::size_t>(length));
    std::free(png);
    if (bytes.empty()) return {false, "cannot write " + path.string()};
    return Files::writeAtomically(path, bytes);
}

class CanvasPng : public PngDriver {
  public:
    FileResult write(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
                     int width, int height) override {
        return writeWithCanvas(path, rgba, width, height);
    }
};

}  // namespace

PngDriver& png() {
    static CanvasPng canvasPng;
    return canvasPng;
}

}  // namespace plat::web
