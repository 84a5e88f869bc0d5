// Builds the asset index of a resource directory with the desktop's own readers: every
// picture's size as the display reads it and every sound's duration as the sound service
// measures it, so that the browser build lays out and times exactly as the desktop does.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/AssetIndex.hpp"

namespace plat::web {

// Pictures are *.png and *.jpg files, sounds *.mp3, *.wav and *.ogg, anywhere below `dir`;
// a file that cannot be read is left out and named in `skipped` (one per line).
AssetIndex buildAssetIndex(const std::filesystem::path& dir, std::string& skipped);

}  // namespace plat::web
