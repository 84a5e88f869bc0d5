// In the browser the pictures stay on the server until they are drawn: their sizes come from
// the asset index that the site's build made with the desktop's readers.
#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/core/AssetIndex.hpp"
#include "platform/display/ImageDecoding.hpp"

namespace plat::web {

namespace {

class IndexedImages : public ImageDecodingDriver {
  public:
    std::optional<Size> size(const std::filesystem::path& file) override {
        const AssetIndex& index = AssetIndex::shipped();
        auto it = index.images.find(AssetIndex::nameOf(file));
        if (it == index.images.end()) return std::nullopt;
        return Size{static_cast<double>(it->second.width), static_cast<double>(it->second.height)};
    }
};

}  // namespace

ImageDecodingDriver& imageDecoding() {
    static IndexedImages indexed;
    return indexed;
}

}  // namespace plat::web
