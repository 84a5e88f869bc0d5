// A picture file at its natural size or at a given size.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Display.hpp"
#include "platform/display/ImageSizes.hpp"

namespace plat {

class Platform;

class Image : public DisplayObject {
  public:
    Image(std::string path, Size natural);
    // At natural size, or at the given size; nullptr when the file is missing or unreadable.
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path,
                                         Group* parent = nullptr);
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path, double width,
                                         double height, Group* parent = nullptr);
    const std::string& path() const { return path_; }
    // The file's pixel size (the source rectangle drawn into width() x height()).
    Size sourceSize() const { return natural_; }
    std::string shows() const override { return path_; }

  private:
    std::string path_;
    Size natural_;
};

}  // namespace plat
