/*
 * Turns a frame index into a source rectangle in the file that is drawn. The grid is counted once,
 * at construction, in the app file's pixels; frameRect alone multiplies by the density, so an
 * index names the same frame whichever file ImageSizes picked.
 */
#include "platform/display/ImageSheet.hpp"

#include "platform/core/Platform.hpp"

namespace plat {

ImageSheet::ImageSheet(std::string path, Size sheetSize, SheetOptions options)
    : ImageSheet(path, sheetSize, options, DrawnFile{path, sheetSize, 1.0}) {}

ImageSheet::ImageSheet(std::string path, Size sheetSize, SheetOptions options, DrawnFile drawn)
    : path_(std::move(path)), size_(sheetSize), options_(options), drawn_(std::move(drawn)) {
    if (options_.frameWidth <= 0 || options_.frameHeight <= 0) return;
    // The cast drops a partial frame at the edge: a width of 100 with frames of 30 gives 3
    // columns. At least 1 keeps frameRect from dividing by zero.
    columns_ = std::max(1, static_cast<int>(size_.width / options_.frameWidth));
    int rows = std::max(1, static_cast<int>(size_.height / options_.frameHeight));
    numFrames_ = options_.numFrames > 0 ? options_.numFrames : columns_ * rows;
}

std::shared_ptr<ImageSheet> ImageSheet::create(Platform& platform, const std::string& path,
                                               SheetOptions options) {
    if (options.frameWidth <= 0 || options.frameHeight <= 0) return nullptr;
    auto drawn = platform.get<ImageSizes>().drawnFile(path, platform.device().contentScale);
    if (!drawn) return nullptr;
    Size natural{drawn->pixels.width / drawn->density, drawn->pixels.height / drawn->density};
    return std::make_shared<ImageSheet>(path, natural, options, std::move(*drawn));
}

Rect ImageSheet::frameRect(int index) const {
    // An index out of range takes the nearest frame. With 4 columns, 32x32 frames and density 2,
    // index 5 starts at (64, 64).
    index = std::clamp(index, 0, std::max(0, numFrames_ - 1));
    const double d = drawn_.density;
    double left = (index % columns_) * options_.frameWidth * d;
    double top = (index / columns_) * options_.frameHeight * d;
    return {left, top, left + options_.frameWidth * d, top + options_.frameHeight * d};
}

}  // namespace plat
