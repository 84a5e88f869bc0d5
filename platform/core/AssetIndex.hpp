// What the web build knows of its resources without holding them: each picture's pixel size
// and each sound's duration, by the app's name ("Images/Common/home.png", "Sounds/beat.mp3").
// The site's build writes it (from the desktop's own readers, so both agree) as index.json in
// the resource directory; the browser then loads pictures and sounds only when they are used.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace plat {

struct AssetIndex {
    static constexpr const char* kFileName = "index.json";

    struct PixelSize {
        int width = 0, height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    std::map<std::string, PixelSize> images;
    std::map<std::string, double> sounds;  // ms, one pass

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
