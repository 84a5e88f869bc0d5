// Images at a requested width or height with their aspect ratio kept.
//
// Both loaders read their arguments by type: an optional parent group, the path, then either
// the side (a number) or a base directory followed by an optional side. The given side
// defaults to the content width (loadImageWithWidth) or height (loadImageWithHeight). The image
// is measured once at its natural size (content units); a file that cannot be loaded yields
// nothing. The image is centred on its position, at (0, 0) of its parent.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Files.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace cpr {

using ImagePtr = std::shared_ptr<plat::Image>;

// One argument of the image loaders.
class ImageArg {
  public:
    enum class Kind { Absent, Parent, Text, Number, Directory };
    ImageArg() = default;
    ImageArg(std::nullptr_t) {}
    ImageArg(plat::Group* group) : kind_(group ? Kind::Parent : Kind::Absent), group_(group) {}
    ImageArg(const plat::GroupPtr& group) : ImageArg(group.get()) {}
    ImageArg(const char* text) : kind_(Kind::Text), text_(text) {}
    ImageArg(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    ImageArg(double n) : kind_(Kind::Number), number_(n) {}
    ImageArg(int n) : kind_(Kind::Number), number_(n) {}
    ImageArg(plat::Directory dir) : kind_(Kind::Directory), dir_(dir) {}

    Kind kind() const { return kind_; }
    plat::Group* group() const { return group_; }
    const std::string& text() const { return text_; }
    double number() const { return number_; }
    plat::Directory directory() const { return dir_; }

  private:
    Kind kind_ = Kind::Absent;
    plat::Group* group_ = nullptr;
    std::string text_;
    double number_ = 0.0;
    plat::Directory dir_ = plat::Directory::Resource;
};

class DisplayUtility {
  public:
    static constexpr const char* kModuleName = "Utility/DisplayUtility";
    explicit DisplayUtility(App& app);

    ImagePtr loadImageWithWidth(const std::vector<ImageArg>& args);
    ImagePtr loadImageWithHeight(const std::vector<ImageArg>& args);
    template <class... Args>
    requires(!std::is_same_v<std::remove_cvref_t<Args>, std::vector<ImageArg>> && ...) ImagePtr
        loadImageWithWidth(Args&&... args) {
        return loadImageWithWidth(std::vector<ImageArg>{ImageArg(std::forward<Args>(args))...});
    }
    template <class... Args>
    requires(!std::is_same_v<std::remove_cvref_t<Args>, std::vector<ImageArg>> && ...) ImagePtr
        loadImageWithHeight(Args&&... args) {
        return loadImageWithHeight(std::vector<ImageArg>{ImageArg(std::forward<Args>(args))...});
    }

  private:
    enum class Side { Width, Height };
    ImagePtr load(const std::vector<ImageArg>& args, Side side);

    plat::Platform& platform_;
};

}  // namespace cpr
