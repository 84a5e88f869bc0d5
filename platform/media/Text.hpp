// Text objects: a string laid out in a real font, as one line or wrapped to a width.
//
// Fonts are found through fontconfig: the system font is DejaVu Sans (its bold form DejaVu
// Sans Bold); a text that holds characters the Latin font lacks (Chinese) is set in WenQuanYi
// Micro Hei instead. Metrics come from the font itself (SDL2_ttf, which needs no window), in
// content units: a text's width is its wrap width when it has one, else its widest line; its
// height is the box height when one above 0 is given, else its lines times the line height.
// Lines break at "\n" and where LineBreaks.hpp allows: after spaces, and between Chinese words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Display.hpp"

namespace plat {

class Platform;
class FontFaces;
class Raster;

// A font as the app names it: a family (or a font file in the resource directory) and weight.
struct Font {
    std::string family = "DejaVu Sans";
    bool bold = false;
    static Font system() { return {}; }
    static Font systemBold() { return {"DejaVu Sans", true}; }
    bool operator==(const Font&) const = default;
};

enum class TextAlign { Left, Center, Right };

struct TextOptions {
    std::string text;
    Font font;
    double fontSize = 14.0;  // content units
    double width = 0.0;      // wrap width; 0: one line per paragraph, as wide as it runs
    double height = 0.0;     // box height; 0: grows with the lines
    TextAlign align = TextAlign::Left;
    // A text with a wrap width shrinks when it does not fit its box (more lines than the box
    // height holds, or a word wider than the width), in steps of half a unit, down to this
    // size: 0 means the legible floor, kLegibleSize (or fontSize when that is smaller).
    double minFontSize = 0.0;
};

// The smallest size a text shrinks to by itself: still legible on a phone held at arm's
// length (about 18 pixels on a 720-pixel-high screen).
inline constexpr double kLegibleSize = 10.0;

// The fonts of one platform: resolves families to files and keeps the opened faces.
class FontLibrary {
  public:
    explicit FontLibrary(Platform& platform);
    ~FontLibrary();
    const std::shared_ptr<FontFaces>& faces() const { return faces_; }

  private:
    std::shared_ptr<FontFaces> faces_;
};

class Text : public DisplayObject {
  public:
    Text(std::shared_ptr<FontFaces> faces, TextOptions options);
    static std::shared_ptr<Text> create(Platform& platform, TextOptions options,
                                        Group* parent = nullptr);

    const std::string& text() const { return options_.text; }
    void setText(std::string text);
    const TextOptions& options() const { return options_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // The size the text is set in: options().fontSize, or smaller when it shrank to fit.
    double fontSize() const { return size_; }
    // Where each line that holds anything is drawn, in local coordinates (those of
    // localBounds()): its measured width placed by the alignment, one line height a line from
    // the top of the box.
    std::vector<Rect> lineBounds() const;
    double lineHeight() const { return lineHeight_; }
    // The font file the text is set in (the Chinese font when the Latin one lacks a glyph).
    const std::string& fontFile() const { return fontFile_; }
    // False when no font could be opened: the text then measures 0 by 0 and draws nothing.
    bool hasFont() const { return !fontFile_.empty(); }

    Color fillColor() const { return fill_; }
    void setFillColor(Color color) { fill_ = color; }

    // What the object shows, for scripted taps and checks.
    std::string shows() const override { return options_.text; }
    // The words, the box, the size, the alignment, the fill and the tint.
    std::uint64_t drawVersion() const override;

    // Draws the text with its fill, tint and `opacity` into `target`, its top-left corner at
    // pixel (left, top), `scale` pixels per content unit.
    void drawInto(Raster& target, double left, double top, double scale, double opacity) const;

    // Pixels by which the widest line, set at `scale` pixels per unit, runs past the box width:
    // hinting makes glyphs at a larger size a little wider than the layout measured. 0 when
    // every line fits. Remembers the last scale asked for.
    double overrun(double scale) const;
    // Where each line's glyphs leave ink when drawn at `scale` pixels per unit, in local
    // coordinates: what the eye sees, which hinting, overhanging glyphs and a box narrower than
    // the words can put past lineBounds(). Lines without ink are left out. Remembers the last
    // scale asked for.
    const std::vector<Rect>& inkBounds(double scale) const;

  private:
    void layOut();

    std::shared_ptr<FontFaces> faces_;
    TextOptions options_;
    std::vector<std::string> lines_;
    std::vector<double> lineWidths_;
    std::string fontFile_;
    double lineHeight_ = 0.0;
    double size_ = 0.0;
    Color fill_;
    mutable double overrunScale_ = -1.0;
    mutable double overrun_ = 0.0;
    mutable double inkScale_ = -1.0;
    mutable std::vector<Rect> ink_;
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace plat
