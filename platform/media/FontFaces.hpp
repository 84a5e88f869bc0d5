// The opened font faces of one platform, shared by its texts so that a text outliving the
// font library still measures and draws. Holds SDL2_ttf initialised while any face is open.
#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/media/Text.hpp"

namespace plat {

class FontFaces {
  public:
    explicit FontFaces(std::filesystem::path resourceDir);
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // The file of a font: a file in the resource directory, or fontconfig's match for the
    // family and weight. Empty when none is found.
    const std::string& fileFor(const Font& font);
    const std::string& chineseFile();
    // The face of a file at a size in pixels; nullptr when the file cannot be opened.
    TTF_Font* face(const std::string& file, double pixelSize);

  private:
    std::string match(const std::string& pattern);

    std::filesystem::path resourceDir_;
    bool ttfReady_ = false;
    // Our own configuration, loaded at the first look-up and released with the faces.
    FcConfig* fontconfig_ = nullptr;
    std::map<std::pair<std::string, bool>, std::string> files_;
    std::string chineseFile_;
    bool chineseLooked_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> faces_;
};

}  // namespace plat
