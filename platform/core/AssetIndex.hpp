// What the web build knows of its resources without holding them: each picture's pixel size
// and each sound's duration, by the app's name ("Images/Common/home.png", "Sounds/beat.mp3"),
// and the line skip of the desktop's fonts, so that texts in the browser take as many pixels
// a line as on the desktop.
// The site's build writes it (from the desktop's own readers, so both agree) as index.json in
// the resource directory; the browser then loads pictures and sounds only when they are used.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct AssetIndex {
    static constexpr const char* kFileName = "index.json";

    struct PixelSize {
        int width = 0, height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    std::map<std::string, PixelSize> images;
    std::map<std::string, double> sounds;  // ms, one pass
    // The desktop's line skips of each font family the app sets texts in ("DejaVu Sans",
    // "DejaVu Sans:bold", "WenQuanYi Micro Hei"): at every size up to kLineSkipSizes pixels
    // in eighths of a pixel (the steps both builds round sizes to), and beyond that per pixel.
    static constexpr int kSizeSteps = 8;       // steps per pixel
    static constexpr int kLineSkipSizes = 64;  // pixels
    struct LineSkips {
        double perPixel = 0.0;
        std::vector<int> bySize;  // [i]: at (i + 1) / kSizeSteps pixels
        bool operator==(const LineSkips&) const = default;
    };
    std::map<std::string, LineSkips> lineSkips;
    // The desktop's line skip of a family at a size in pixels; nothing for an unknown family.
    std::optional<double> lineSkip(const std::string& family, double size) const;

    bool operator==(const AssetIndex&) const = default;

    std::string toJson() const;
    // Nothing for a missing file or one that is not an index.
    static std::optional<AssetIndex> fromJson(const std::string& text);
    static std::optional<AssetIndex> read(const std::filesystem::path& file);

    // The browser build's resource directory in its file system, and its index, read once
    // (empty when it is missing).
    static constexpr const char* kWebResourceDir = "/assets";
    static const AssetIndex& shipped();
    // The app's name of a file below the web resource directory ("" for any other file).
    static std::string nameOf(const std::filesystem::path& file);
};

}  // namespace plat
