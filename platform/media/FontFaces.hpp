// The opened font faces of one platform, shared by its texts so that a text outliving the
// font library still measures and draws.
//
// This is where texts meet a font engine, the system's (FontDriver): the desktop and headless
// backends find fonts through fontconfig and set them with SDL2_ttf; the browser measures and
// draws with its own fonts. Text layout itself (line breaking, alignment) is the same
// everywhere and lives in Text.cpp.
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
    // A face of one font file at one size; owned by FontFaces, each engine's own kind.
    struct Face {};

    virtual ~FontFaces() = default;

    // The file of a font: a file in the resource directory, or the engine's match for the
    // family and weight. Empty when none is found.
    virtual const std::string& fileFor(const Font& font) = 0;
    virtual const std::string& chineseFile() = 0;
    // The face of a file at a size in pixels; nullptr when the file cannot be opened.
    virtual Face* face(const std::string& file, double pixelSize) = 0;

    // Advance width of one line in pixels; 0 when it cannot be measured.
    virtual double advance(Face* face, const std::string& text) = 0;
    // Distance between the tops of two lines, pixels.
    virtual double lineSkip(Face* face) = 0;
    // Whether the face has a glyph for the character.
    virtual bool provides(Face* face, char32_t codePoint) = 0;
    // The line rendered; false when nothing could be rendered.
    virtual bool render(Face* face, const std::string& text, GlyphCoverage& out) = 0;
};

// Where fonts come from: opens the faces of one platform, whose fonts may lie in its
// resource directory.
class FontDriver {
  public:
    static constexpr const char* kDriverName = "FontDriver";
    virtual ~FontDriver() = default;
    virtual std::unique_ptr<FontFaces> open(const std::filesystem::path& resourceDir) = 0;
};

std::unique_ptr<FontFaces> openFontFaces(const std::filesystem::path& resourceDir);

}  // namespace plat
