/*
 * Converts the asset index to and from JSON and answers lookups in it. read() hands a file's whole
 * text to fromJson(), which returns either a complete index or nothing, and shipped() keeps one
 * such result for the rest of the run. lineSkip() and nameOf() turn a font size and a file path
 * into what the index is keyed by.
 */
#include "platform/core/AssetIndex.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/Files.hpp"

namespace plat {

std::string AssetIndex::toJson() const {
    // The maps iterate sorted by name and ordered_json keeps insertion order, so equal indexes
    // always give the same text.
    nlohmann::ordered_json images_ = nlohmann::ordered_json::object();
    for (const auto& [name, size] : images)
        images_[name] = {size.width, size.height};
    nlohmann::ordered_json sounds_ = nlohmann::ordered_json::object();
    for (const auto& [name, ms] : sounds)
        sounds_[name] = ms;
    nlohmann::ordered_json fonts = nlohmann::ordered_json::object();
    for (const auto& [family, skips] : lineSkips)
        fonts[family] = {{"perPixel", skips.perPixel}, {"bySize", skips.bySize}};
    nlohmann::ordered_json all = {{"images", images_}, {"sounds", sounds_}, {"lineSkips", fonts}};
    return all.dump(1) + "\n";
}

std::optional<AssetIndex> AssetIndex::fromJson(const std::string& text) {
    // With exceptions switched off, malformed text comes back as a discarded value instead of a
    // throw.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    AssetIndex index;
    const auto images = json.find("images");
    const auto sounds = json.find("sounds");
    // Both sections must be present, though either may be an empty object.
    if (images == json.end() || !images->is_object() || sounds == json.end() ||
        !sounds->is_object()) {
        return std::nullopt;
    }
    for (const auto& [name, size] : images->items()) {
        if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
            !size[1].is_number_integer()) {
            return std::nullopt;
        }
        index.images[name] = {size[0].get<int>(), size[1].get<int>()};
    }
    for (const auto& [name, ms] : sounds->items()) {
        if (!ms.is_number()) return std::nullopt;
        index.sounds[name] = ms.get<double>();
    }
    // Optional: an index made before the fonts were measured has none.
    if (const auto fonts = json.find("lineSkips"); fonts != json.end()) {
        if (!fonts->is_object()) return std::nullopt;
        for (const auto& [family, entry] : fonts->items()) {
            // find() on a JSON value that is not an object returns end(), so these lookups can
            // come before the is_object() test.
            const auto perPixel = entry.find("perPixel");
            const auto bySize = entry.find("bySize");
            if (!entry.is_object() || perPixel == entry.end() || !perPixel->is_number() ||
                perPixel->get<double>() <= 0 || bySize == entry.end() || !bySize->is_array()) {
                return std::nullopt;
            }
            LineSkips& skips = index.lineSkips[family];
            skips.perPixel = perPixel->get<double>();
            for (const auto& skip : *bySize) {
                if (!skip.is_number_integer() || skip.get<int>() < 0) return std::nullopt;
                skips.bySize.push_back(skip.get<int>());
            }
        }
    }
    return index;
}

std::optional<AssetIndex> AssetIndex::read(const std::filesystem::path& file) {
    auto text = Files::readWhole(file);
    if (!text) return std::nullopt;
    return fromJson(*text);
}

std::optional<double> AssetIndex::lineSkip(const std::string& family, double size) const {
    auto it = lineSkips.find(family);
    if (it == lineSkips.end()) return std::nullopt;
    const LineSkips& skips = it->second;
    // Rounds to the nearest eighth of a pixel: size 12.3 gives 98.4, so step 98, which is entry 97
    // and stands for 12.25 pixels.
    long step = std::lround(size * kSizeSteps);
    if (step >= 1 && static_cast<std::size_t>(step) <= skips.bySize.size()) {
        return skips.bySize[static_cast<std::size_t>(step) - 1];
    }
    // Sizes that round to step 0 or lie beyond the table are scaled and rounded up to whole
    // pixels: 70 at 1.25 per pixel is 87.5, so 88.
    return std::ceil(size * skips.perPixel);
}

const AssetIndex& AssetIndex::shipped() {
    static const AssetIndex index = [] {
        // A malformed index counts as a missing one, and neither is tried again, since the static
        // is initialised only once.
        auto read = AssetIndex::read(std::filesystem::path(kWebResourceDir) / kFileName);
        return read ? *read : AssetIndex{};
    }();
    return index;
}

std::string AssetIndex::nameOf(const std::filesystem::path& file) {
    // Normalising resolves dots by text alone, so "/assets/Images/../Sounds/a.mp3" becomes
    // "Sounds/a.mp3". The slash at the end of the prefix keeps "/assets2/a.mp3" from matching.
    std::string path = file.lexically_normal().generic_string();
    std::string prefix = std::string(kWebResourceDir) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return "";
    return path.substr(prefix.size());
}

}  // namespace plat
