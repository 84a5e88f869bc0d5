// Natural sizes of image files, read from their headers once per path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {

class Platform;

struct Size {
    double width = 0.0, height = 0.0;
    bool operator==(const Size&) const = default;
};

// The file a picture is drawn from: the app's file itself, or one made at `density` times its
// pixels on each axis.
struct DrawnFile {
    std::string path;
    Size pixels;
    double density = 1.0;
    bool operator==(const DrawnFile&) const = default;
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

    // A picture may lie beside its file at more pixels a unit ("Images/a@2x.png" holds twice
    // the pixels on each axis; also at 1.5, 3 and 4); the layout keeps the plain file's size,
    // and the screen draws from the least dense file that shows it within kMostUpscale of its
    // pixels at its natural size on a screen of `pixelsPerUnit` device pixels a content unit,
    // or from the densest there is. Every backend draws by this one rule. A denser file counts
    // only when its size is the plain one's times its density (rounded half up), so a stale one
    // is never drawn squeezed. Nothing for a missing file.
    static constexpr double kMostUpscale = 1.2;
    static constexpr double kDensities[] = {1.5, 2, 3, 4};
    std::optional<DrawnFile> drawnFile(const std::string& path, double pixelsPerUnit);
    // "Images/a.png" at density 2: "Images/a@2x.png" ("" for a name without an extension).
    static std::string denserName(const std::string& path, double density);

  private:
    std::filesystem::path root_;
    // Images the app wrote itself (glow texts) are named in full, inside these directories.
    std::filesystem::path documentRoot_, temporaryRoot_;
    std::unordered_map<std::string, std::optional<Size>> cache_;
    // Per app path: its file and the denser files that fit it, least dense first.
    std::unordered_map<std::string, std::vector<DrawnFile>> drawn_;
};

}  // namespace plat
