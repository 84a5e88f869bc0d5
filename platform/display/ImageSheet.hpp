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

// Frames are named in the pixels of the app's file; a sheet drawn from a denser file
// (ImageSizes::drawnFile) cuts the same frames from it at its density.
class ImageSheet {
  public:
    ImageSheet(std::string path, Size sheetSize, SheetOptions options);
    ImageSheet(std::string path, Size sheetSize, SheetOptions options, DrawnFile drawn);
    // nullptr when the file is missing or a frame size is not above 0.
    static std::shared_ptr<ImageSheet> create(Platform& platform, const std::string& path,
                                              SheetOptions options);
    const std::string& path() const { return path_; }
    // The app file's size, in its pixels.
    Size naturalSize() const { return size_; }
    double frameWidth() const { return options_.frameWidth; }
    double frameHeight() const { return options_.frameHeight; }
    int numFrames() const { return numFrames_; }
    int columns() const { return columns_; }
    // The file drawn, its size and the source rectangle of frame `index` (0-based) in its pixels.
    const std::string& drawnPath() const { return drawn_.path; }
    Size sheetSize() const { return drawn_.pixels; }
    double density() const { return drawn_.density; }
    Rect frameRect(int index) const;

  private:
    std::string path_;
    Size size_;
    SheetOptions options_;
    DrawnFile drawn_;
    int columns_ = 1;
    int numFrames_ = 0;
};

}  // namespace plat
