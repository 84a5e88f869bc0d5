// Builds the asset index of a resource directory with the desktop's own readers: every
// picture's size as the display reads it and every sound's duration as the sound service
// measures it, so that the browser build lays out and times exactly as the desktop does.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/AssetIndex.hpp"

namespace plat::web {

// Pictures are *.png and *.jpg files, sounds *.mp3, *.wav and *.ogg, anywhere below `dir`;
// a file that cannot be read is left out and named in `skipped` (one per line). The line
// skips are those of the app's system fonts (plain and bold) and of the Chinese font.
AssetIndex buildAssetIndex(const std::filesystem::path& dir, std::string& skipped);

// The size at which a font's line skip is measured for the index, pixels.
constexpr double kLineSkipProbeSize = 1024.0;

}  // namespace plat::web
