// Images at a requested width or height with their aspect ratio kept.
//
// Both loaders take an ImageLoad: an optional parent group, the path, the directory it lies in
// (the app's resources unless named) and the given side, which defaults to the content width
// (loadImageWithWidth) or height (loadImageWithHeight). The image is measured once at its
// natural size (content units); a file that cannot be loaded yields nothing. The image is
// centred on its position, at (0, 0) of its parent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/App.hpp"
#include "platform/core/Files.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace cpr {

// The smallest side of anything a finger taps, in content units: 44 CSS pixels on a phone 375
// pixels high (the content area is 400 units high on every screen).
constexpr double TOUCH_TARGET_MIN = 47;

using ImagePtr = std::shared_ptr<plat::Image>;

struct ImageLoad {
    plat::Group* parent = nullptr;  // none: the image has no parent
    std::string path;               // relative to baseDir
    plat::Directory baseDir = plat::Directory::Resource;
    std::optional<double> side{};  // the given width or height, in content units
};

class DisplayUtility {
  public:
    static constexpr const char* kModuleName = "Utility/DisplayUtility";
    explicit DisplayUtility(App& app);

    ImagePtr loadImageWithWidth(const ImageLoad& load);
    ImagePtr loadImageWithHeight(const ImageLoad& load);

  private:
    enum class Side { Width, Height };
    ImagePtr load(const ImageLoad& load, Side side);

    plat::Platform& platform_;
};

}  // namespace cpr
