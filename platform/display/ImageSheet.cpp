/*
 * Fixes the grid of a picture sheet at construction and turns a frame index into a source
 * rectangle.
 */
#include "platform/display/ImageSheet.hpp"

#include "platform/core/Platform.hpp"

namespace plat {

ImageSheet::ImageSheet(std::string path, Size sheetSize, SheetOptions options)
    : path_(std::move(path)), size_(sheetSize), options_(options) {
    // Avoids a division by zero below; such a sheet keeps one column and no frames.
    if (options_.frameWidth <= 0 || options_.frameHeight <= 0) return;
    columns_ = std::max(1, static_cast<int>(size_.width / options_.frameWidth));
    int rows = std::max(1, static_cast<int>(size_.height / options_.frameHeight));
    numFrames_ = options_.numFrames > 0 ? options_.numFrames : columns_ * rows;
}

std::shared_ptr<ImageSheet> ImageSheet::create(Platform& platform, const std::string& path,
                                               SheetOptions options) {
    if (options.frameWidth <= 0 || options.frameHeight <= 0) return nullptr;
    auto natural = platform.get<ImageSizes>().naturalSize(path);
    if (!natural) return nullptr;
    return std::make_shared<ImageSheet>(path, *natural, options);
}

Rect ImageSheet::frameRect(int index) const {
    // Indices out of range give the first or last frame; the inner max keeps the upper bound at 0
    // without frames.
    index = std::clamp(index, 0, std::max(0, numFrames_ - 1));
    // With 4 columns of 32 x 32 frames, index 6 is column 2, row 1: left 64, top 32.
    double left = (index % columns_) * options_.frameWidth;
    double top = (index / columns_) * options_.frameHeight;
    return {left, top, left + options_.frameWidth, top + options_.frameHeight};
}

}  // namespace plat
