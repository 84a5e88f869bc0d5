/*
 * Makes pictures whose natural size comes from the shared ImageSizes service, so create() builds
 * and inserts nothing when that size is unknown. The form with a width and height goes through the
 * other one and then changes only the drawn size, never sourceSize().
 */
#include "platform/display/Image.hpp"

#include "platform/core/Platform.hpp"

namespace plat {

Image::Image(std::string path, Size natural)
    : DisplayObject(DisplayKind::Image), path_(std::move(path)), natural_(natural) {
    setSize(natural.width, natural.height);
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, Group* parent) {
    auto natural = platform.get<ImageSizes>().naturalSize(path);
    if (!natural) return nullptr;
    auto image = std::make_shared<Image>(path, *natural);
    if (parent) parent->insert(image);
    return image;
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, double width,
                                     double height, Group* parent) {
    auto image = create(platform, path, parent);
    if (image) image->setSize(width, height);
    return image;
}

}  // namespace plat
