// The opened font faces of one platform, shared by its texts so that a text outliving the
// font library still measures and draws.
//
// This is where texts meet a font engine: the desktop and headless builds find fonts through
// fontconfig and set them with SDL2_ttf (FontFacesTtf.cpp); the browser build measures and
// draws with the browser's own fonts (FontFacesWeb.cpp). Text layout itself (line breaking,
// alignment) is the same everywhere and lives in Text.cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/Text.hpp"

namespace plat {

// One line set in white: coverage (0..255) per pixel, row by row from the top.
struct GlyphCoverage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> alpha;
};

class FontFaces {
  public:
    // A face of one font file at one size; owned by FontFaces.
    struct Face;

    explicit FontFaces(std::filesystem::path resourceDir);
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // The file of a font: a file in the resource directory, or the engine's match for the
    // family and weight. Empty when none is found.
    const std::string& fileFor(const Font& font);
    const std::string& chineseFile();
    // The face of a file at a size in pixels; nullptr when the file cannot be opened.
    Face* face(const std::string& file, double pixelSize);

    // Advance width of one line in pixels; 0 when it cannot be measured.
    double advance(Face* face, const std::string& text);
    // Distance between the tops of two lines, pixels.
    double lineSkip(Face* face);
    // Whether the face has a glyph for the character.
    bool provides(Face* face, char32_t codePoint);
    // The line rendered; false when nothing could be rendered.
    bool render(Face* face, const std::string& text, GlyphCoverage& out);

    struct Engine;

  private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace plat
