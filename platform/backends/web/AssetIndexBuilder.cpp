/*
 * Walks a resource directory and records, under each file's path relative to it, the pixel size of
 * a picture or the duration of a sound, then measures font line skips. A headless platform is
 * created over the directory because the picture sizes come from its ImageSizes service, while
 * sounds and fonts are read directly. Whatever cannot be read is appended to the caller's skipped
 * text and the build goes on.
 */
#include "platform/backends/web/AssetIndexBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/ImageSizes.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/FontFaces.hpp"

namespace plat::web {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path) {
    std::string e = path.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

}  // namespace

AssetIndex buildAssetIndex(const fs::path& dir, std::string& skipped) {
    AssetIndex index;
    // The process id keeps two builds running at once out of each other's scratch data.
    fs::path scratch =
        fs::temp_directory_path() / ("cpr-asset-index-" + std::to_string(::getpid()));
    Platform platform(std::make_unique<HeadlessBackend>(),
                      PlatformOptions::withDataDir(dir, scratch));
    auto& sizes = platform.get<ImageSizes>();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // Generic form gives forward slashes, so the keys are the same whichever system built the
        // index.
        std::string name = fs::relative(it->path(), dir).generic_string();
        std::string ext = lowerExtension(it->path());
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
            if (auto size = sizes.naturalSize(name)) {
                index.images[name] = {static_cast<int>(std::lround(size->width)),
                                      static_cast<int>(std::lround(size->height))};
            } else {
                skipped += name + "\n";
            }
        } else if (ext == ".mp3" || ext == ".wav" || ext == ".ogg") {
            if (auto ms = soundFileDuration(it->path())) {
                index.sounds[name] = *ms;
            } else {
                skipped += name + "\n";
            }
        }
    }
    std::unique_ptr<FontFaces> faces = openFontFaces(dir);
    auto measure = [&](const std::string& key, const std::string& file) {
        FontFaces::Face* probe = faces->face(file, kLineSkipProbeSize);
        if (!probe) {
            skipped += "font " + key + "\n";
            return;
        }
        // The entry is created only after the probe face opened, so an unreadable font leaves no
        // key behind.
        AssetIndex::LineSkips& skips = index.lineSkips[key];
        skips.perPixel = faces->lineSkip(probe) / kLineSkipProbeSize;
        constexpr int steps = AssetIndex::kLineSkipSizes * AssetIndex::kSizeSteps;
        for (int step = 1; step <= steps; ++step) {
            FontFaces::Face* face = faces->face(file, double(step) / AssetIndex::kSizeSteps);
            // Entry step - 1 holds the size step / kSizeSteps; a face that fails to open still
            // stores 0, so later sizes keep their place.
            skips.bySize.push_back(face ? static_cast<int>(faces->lineSkip(face)) : 0);
        }
    };
    for (const Font& font : {Font::system(), Font::systemBold()})
        measure(font.family + (font.bold ? ":bold" : ""), faces->fileFor(font));
    // The key equals the family name that the browser's font code looks up.
    measure("WenQuanYi Micro Hei", faces->chineseFile());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return index;
}

}  // namespace plat::web
