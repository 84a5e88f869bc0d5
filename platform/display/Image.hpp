// A picture file at its natural size or at a given size.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Display.hpp"
#include "platform/display/ImageSizes.hpp"

namespace plat {

class Platform;

// Laid out at the size of its file; drawn from the file that suits the screen's density
// (ImageSizes::drawnFile), chosen when it is created, for the size it is created at.
class Image : public DisplayObject {
  public:
    Image(std::string path, Size natural);
    Image(std::string path, Size natural, DrawnFile drawn);
    // At natural size, or at the given size; nullptr when the file is missing or unreadable.
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path,
                                         Group* parent = nullptr);
    static std::shared_ptr<Image> create(Platform& platform, const std::string& path, double width,
                                         double height, Group* parent = nullptr);
    const std::string& path() const { return path_; }
    // The app file's pixel size, which is the picture's natural size in content units.
    Size naturalSize() const { return natural_; }
    // The file drawn and its pixel size (the source rectangle drawn into width() x height()).
    const std::string& drawnPath() const { return drawn_.path; }
    Size sourceSize() const { return drawn_.pixels; }
    double density() const { return drawn_.density; }
    std::string shows() const override { return path_; }

  private:
    std::string path_;
    Size natural_;
    DrawnFile drawn_;
};

}  // namespace plat
