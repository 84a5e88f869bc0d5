// Natural sizes of image files, read from their headers once per path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace plat {

class Platform;

struct Size {
    double width = 0.0, height = 0.0;
    bool operator==(const Size&) const = default;
};

// Natural sizes of image files, cached per path. A missing or unreadable file has none.
// Besides the app's names in the resource directory, full paths inside the document and
// temporary directories are accepted (images the app wrote there).
class ImageSizes {
  public:
    explicit ImageSizes(Platform& platform);
    std::optional<Size> naturalSize(const std::string& path);
    // Where the file of an app path lies on disk.
    std::filesystem::path resolve(const std::string& path) const;

  private:
    std::filesystem::path root_;
    // Images the app wrote itself (glow texts) are named in full, inside these directories.
    std::filesystem::path documentRoot_, temporaryRoot_;
    std::unordered_map<std::string, std::optional<Size>> cache_;
};

}  // namespace plat
