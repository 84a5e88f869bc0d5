/*
 * Builds pictures whose layout size is kept apart from the file drawn into it. Both create
 * functions ask ImageSizes for a file suited to a pixel scale, give up with nullptr if there is
 * none, and insert the finished image into the parent last.
 */
#include "platform/display/Image.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"

namespace plat {

Image::Image(std::string path, Size natural)
    : Image(path, natural, DrawnFile{path, natural, 1.0}) {}

Image::Image(std::string path, Size natural, DrawnFile drawn)
    : DisplayObject(DisplayKind::Image),
      path_(std::move(path)),
      natural_(natural),
      drawn_(std::move(drawn)) {
    setSize(natural.width, natural.height);
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, Group* parent) {
    auto drawn = platform.get<ImageSizes>().drawnFile(path, platform.device().contentScale);
    if (!drawn) return nullptr;
    // A drawn file of 200 x 100 pixels at density 2 is laid out as 100 x 50.
    Size natural{drawn->pixels.width / drawn->density, drawn->pixels.height / drawn->density};
    auto image = std::make_shared<Image>(path, natural, std::move(*drawn));
    if (parent) parent->insert(image);
    return image;
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, double width,
                                     double height, Group* parent) {
    auto& sizes = platform.get<ImageSizes>();
    auto plain = sizes.naturalSize(path);
    if (!plain || plain->width <= 0 || plain->height <= 0) return nullptr;
    // Made at a size, it is drawn at that size's pixels: the file is chosen for them.
    const double magnified = std::max(width / plain->width, height / plain->height);
    // The larger ratio decides: a 100 x 50 picture made at 300 x 100 is magnified by 3, so a
    // content scale of 2 asks for 6.
    auto drawn = sizes.drawnFile(path, platform.device().contentScale * magnified);
    if (!drawn) return nullptr;
    auto image = std::make_shared<Image>(path, *plain, std::move(*drawn));
    // Replaces the natural size set by the constructor; naturalSize() still answers the plain one.
    image->setSize(width, height);
    if (parent) parent->insert(image);
    return image;
}

}  // namespace plat
