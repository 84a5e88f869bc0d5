/*
 * Finds picture sizes from file headers and picks which density of a picture to draw. naturalSize
 * answers from cache_, or else checks the path and tries PNG, JPEG and the decoder in turn;
 * drawnFile builds its list of candidates through naturalSize and keeps it in drawn_. Both maps
 * remember failures too and nothing here clears them, so a file written after its first query
 * keeps the first answer.
 */
#include "platform/display/ImageSizes.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/core/Platform.hpp"
#include "platform/display/ImageDecoding.hpp"

namespace plat {

namespace {

// Most significant byte first: 0x01 0x02 gives 258. Four bytes are the most that fit.
std::uint32_t bigEndian(const unsigned char* b, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[i];
    return v;
}

// The size a PNG states in its IHDR chunk.
std::optional<Size> pngSize(std::FILE* f) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Covers the 8-byte signature, the chunk's length and type (at 12), then width (at 16) and
    // height (at 20).
    unsigned char b[24];
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return std::nullopt;
    if (std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    return Size{double(bigEndian(b + 16, 4)), double(bigEndian(b + 20, 4))};
}

// The size a JPEG states in its start-of-frame segment.
std::optional<Size> jpegSize(std::FILE* f) {
    unsigned char b[8];
    if (std::fread(b, 1, 2, f) != 2 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    while (std::fread(b, 1, 4, f) == 4) {
        if (b[0] != 0xFF) return std::nullopt;
        unsigned marker = b[1];
        std::uint32_t length = bigEndian(b + 2, 2);
        // C4, C8 and CC lie inside the range but do not start a frame, so their segments are
        // skipped like others.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (std::fread(b, 1, 5, f) != 5) return std::nullopt;
            // After one byte of sample precision the height comes before the width.
            return Size{double(bigEndian(b + 3, 2)), double(bigEndian(b + 1, 2))};
        }
        // The length counts its own two bytes, already read: 16 means 14 more to skip. Below 2 the
        // seek would not move forward.
        if (length < 2 || std::fseek(f, long(length) - 2, SEEK_CUR) != 0) return std::nullopt;
    }
    return std::nullopt;
}

// Reads only the header for PNG and JPEG, so that a screen of pictures builds without
// decoding them; other formats go through the image decoder.
std::optional<Size> readNaturalSize(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    // The decoder is asked even when the file cannot be opened, as its driver may know the size by
    // other means.
    if (!f) return decodedImageSize(file);
    std::optional<Size> size = pngSize(f);
    if (!size) {
        // pngSize has moved the read position, and the JPEG marker is expected at byte 0.
        std::rewind(f);
        size = jpegSize(f);
    }
    std::fclose(f);
    if (size && size->width > 0 && size->height > 0) return size;
    return decodedImageSize(file);
}

}  // namespace

ImageSizes::ImageSizes(Platform& platform)
    : root_(platform.files().root(Directory::Resource)),
      documentRoot_(platform.files().root(Directory::Document)),
      temporaryRoot_(platform.files().root(Directory::Temporary)) {}

std::filesystem::path ImageSizes::resolve(const std::string& path) const {
    // Joining with an absolute path yields that path alone, so full document and temporary paths
    // pass through unchanged.
    return root_ / path;
}

std::optional<Size> ImageSizes::naturalSize(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    std::optional<Size> size;
    // Only the app's own names: no way out of the resource directory.
    auto under = [&](const std::filesystem::path& dir) {
        // The closing slash keeps a sibling such as "/docs2/a.png" from matching "/docs".
        std::string prefix = dir.string() + "/";
        return !dir.empty() && path.compare(0, prefix.size(), prefix) == 0;
    };
    bool inside = path.find("..") == std::string::npos && !path.empty() &&
                  (path.front() != '/' || under(documentRoot_) || under(temporaryRoot_));
    if (inside) size = readNaturalSize(resolve(path));
    cache_.emplace(path, size);
    return size;
}

std::string ImageSizes::denserName(const std::string& path, double density) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    char number[16];
    // "%g" drops trailing zeros, giving "2" and "1.5".
    std::snprintf(number, sizeof number, "%g", density);
    return path.substr(0, dot) + "@" + number + "x" + path.substr(dot);
}

std::optional<DrawnFile> ImageSizes::drawnFile(const std::string& path, double pixelsPerUnit) {
    auto it = drawn_.find(path);
    if (it == drawn_.end()) {
        std::vector<DrawnFile> files;
        if (std::optional<Size> plain = naturalSize(path)) {
            files.push_back({path, *plain, 1.0});
            // Only the app's own pictures come denser; images it wrote itself are named in full.
            for (double density : path.front() == '/' ? std::span<const double>{}
                                                      : std::span<const double>{kDensities}) {
                std::string name = denserName(path, density);
                if (name.empty()) break;
                std::optional<Size> size = naturalSize(name);
                // A plain width of 33 at density 1.5 gives 49.5, so the denser file must be 50
                // wide.
                if (!size || size->width != std::floor(plain->width * density + 0.5) ||
                    size->height != std::floor(plain->height * density + 0.5))
                    continue;
                files.push_back({std::move(name), *size, density});
            }
        }
        it = drawn_.emplace(path, std::move(files)).first;
    }
    const std::vector<DrawnFile>& files = it->second;
    if (files.empty()) return std::nullopt;
    // Relies on the list running from least to most dense. For 2.2 pixels a unit, 1 and 1.5 reach
    // only 1.2 and 1.8, while 2 reaches 2.4 and is taken.
    for (const DrawnFile& f : files) {
        if (f.density * kMostUpscale >= pixelsPerUnit) return f;
    }
    return files.back();
}

}  // namespace plat
