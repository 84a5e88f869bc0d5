// In the browser the sounds stay on the server until they are played: their durations come
// from the asset index that the site's build measured with the desktop's decoders.
#include "platform/core/AssetIndex.hpp"
#include "platform/media/Audio.hpp"

namespace plat {

std::optional<double> soundFileDuration(const std::filesystem::path& path) {
    const AssetIndex& index = AssetIndex::shipped();
    auto it = index.sounds.find(AssetIndex::nameOf(path));
    if (it == index.sounds.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat
