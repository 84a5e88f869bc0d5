// In the browser the sounds stay on the server until they are played: their durations come
// from the asset index that the site's build measured with the desktop's decoders.
#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/core/AssetIndex.hpp"
#include "platform/media/Audio.hpp"

namespace plat::web {

namespace {

class IndexedSounds : public SoundFileDriver {
  public:
    std::optional<double> duration(const std::filesystem::path& path) override {
        const AssetIndex& index = AssetIndex::shipped();
        auto it = index.sounds.find(AssetIndex::nameOf(path));
        if (it == index.sounds.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace

SoundFileDriver& soundFiles() {
    static IndexedSounds indexed;
    return indexed;
}

}  // namespace plat::web
