// Equal frames cut from one picture file: the frames of sprites.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Display.hpp"
#include "platform/display/ImageSizes.hpp"

namespace plat {

class Platform;

// Frames of equal size cut from one image, left to right, then top to bottom.
struct SheetOptions {
    double frameWidth = 0.0;  // pixels of the sheet
    double frameHeight = 0.0;
    int numFrames = 0;  // 0: as many as fit
};

class ImageSheet {
  public:
    ImageSheet(std::string path, Size sheetSize, SheetOptions options);
    // nullptr when the file is missing or a frame size is not above 0.
    static std::shared_ptr<ImageSheet> create(Platform& platform, const std::string& path,
                                              SheetOptions options);
    const std::string& path() const { return path_; }
    Size sheetSize() const { return size_; }
    double frameWidth() const { return options_.frameWidth; }
    double frameHeight() const { return options_.frameHeight; }
    int numFrames() const { return numFrames_; }
    int columns() const { return columns_; }
    // Source rectangle of frame `index` (0-based) in sheet pixels.
    Rect frameRect(int index) const;

  private:
    std::string path_;
    Size size_;
    SheetOptions options_;
    int columns_ = 1;
    int numFrames_ = 0;
};

}  // namespace plat
