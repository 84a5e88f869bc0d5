/*
 * Breaks a string into lines for a font, shrinks it where it must fit a box, and draws it or
 * measures where it falls. Construction and setText() both run layOut(), which fills the lines,
 * their widths, the font file and the size that the other methods read. The scale-dependent
 * methods open that font again at size times scale but keep the line breaks, so a text breaks
 * alike at each resolution. overrun() and inkBounds() remember their last answer until the scale
 * changes or layOut() runs again.
 */
#include "platform/media/Text.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Drivers.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/FontFaces.hpp"
#include "platform/media/LineBreaks.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Utf8.hpp"

namespace plat {

namespace {

using Face = FontFaces::Face;

// Wrapping at the places where lines may break, balanced where filling leaves a lone word
// (LineBreaks.hpp).
std::vector<std::string> wrap(FontFaces& faces, Face* face, const std::string& paragraph,
                              double width, bool& cut) {
    // The measuring callback uses the given face, so the breaks hold for that font and size only.
    // `cut` goes back to layOut(), which takes it as a reason to shrink.
    return wrapParagraph(
        paragraph, width, [&](const std::string& s) { return faces.advance(face, s); }, &cut);
}

// Splits at each newline and keeps empty pieces: "a\n\nb" gives "a", "" and "b", and an empty text
// gives one empty string. The result therefore has at least one entry.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Authored line breaks group a Latin text's phrases for a box that holds them. Where one of a
// block's lines does not fit the box, its breaks give way and the block wraps as one
// paragraph: kept, they would strand the wrapped line's last word between it and the next
// authored line ("Shout for help and / call / the emergency"). An empty line between blocks
// (a paragraph break) stays, and so do the breaks of a block whose lines all fit.
std::vector<std::string> reflowed(FontFaces& faces, Face* face,
                                  const std::vector<std::string>& texts, double width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < texts.size()) {
        std::size_t end = start;
        // A block is the run of non-empty lines from `start` up to the next empty one. It is empty
        // itself when two empty lines follow each other.
        while (end < texts.size() && !texts[end].empty())
            ++end;
        bool overflows = false;
        std::string joined;
        for (std::size_t k = start; k < end; ++k) {
            // Once one line is too wide the rest are no longer measured, but they are still
            // joined.
            overflows = overflows || faces.advance(face, texts[k]) > width;
            if (!joined.empty()) joined += ' ';
            joined += texts[k];
        }
        // A block of one line has no break to give up and passes unchanged, since wrap() splits it
        // anyway.
        if (end - start > 1 && overflows && latinOnly(joined)) {
            out.push_back(std::move(joined));
        } else {
            out.insert(out.end(), texts.begin() + static_cast<std::ptrdiff_t>(start),
                       texts.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // With "a", "b", "", "c" the first block ends at 2, the empty line is copied and the next
        // block starts at 3. Empty lines are thus neither merged nor lost.
        if (end < texts.size()) out.push_back(texts[end]);  // the empty line
        start = end + 1;
    }
    return out;
}

// Tells whether the text needs another font. ASCII counts as present without asking the face; the
// first other character the face does not provide settles it.
bool lacksGlyph(FontFaces& faces, Face* face, const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        if (cp < 0x80 || cp == U'\n') continue;
        if (!faces.provides(face, cp)) return true;
    }
    return false;
}

}  // namespace

// --- FontLibrary ---

std::unique_ptr<FontFaces> openFontFaces(const std::filesystem::path& resourceDir) {
    return driver<FontDriver>().open(resourceDir);
}

FontLibrary::FontLibrary(Platform& platform)
    : faces_(openFontFaces(platform.files().root(Directory::Resource))) {}

FontLibrary::~FontLibrary() = default;

// --- Text ---

Text::Text(std::shared_ptr<FontFaces> faces, TextOptions options)
    : DisplayObject(DisplayKind::Text), faces_(std::move(faces)), options_(std::move(options)) {
    layOut();
}

// The text shares ownership of the faces, so they last as long as it does. Without a parent the
// returned pointer is the only owner.
std::shared_ptr<Text> Text::create(Platform& platform, TextOptions options, Group* parent) {
    auto text = std::make_shared<Text>(platform.get<FontLibrary>().faces(), std::move(options));
    if (parent) parent->insert(text);
    return text;
}

// Layout starts over from options_.fontSize, so a text that had shrunk grows back when its new
// words fit.
void Text::setText(std::string text) {
    options_.text = std::move(text);
    layOut();
}

void Text::layOut() {
    // Both remembered results depend on the lines and the size. Without this reset, asking again
    // at the same scale would return the measurements of the old text.
    inkScale_ = -1.0;
    overrunScale_ = -1.0;
    lines_.clear();
    lineWidths_.clear();
    size_ = options_.fontSize;
    fontFile_ = faces_->fileFor(options_.font);
    Face* face = faces_->face(fontFile_, size_);
    // One missing glyph moves the whole text to the Chinese font, so a text never mixes two fonts.
    // If no such font was found, the first face stays.
    if (face && lacksGlyph(*faces_, face, options_.text) && !faces_->chineseFile().empty()) {
        fontFile_ = faces_->chineseFile();
        face = faces_->face(fontFile_, size_);
    }
    if (!face) {
        fontFile_.clear();
        width_ = height_ = lineHeight_ = 0.0;
        return;
    }
    // The floor never exceeds the starting size. With fontSize 14 and no minimum it is 10; with
    // fontSize 8 it is 8, so that text does not shrink at all.
    const double floor = options_.minFontSize > 0.0 ? std::min(options_.minFontSize, size_)
                                                    : std::min(kLegibleSize, size_);
    const std::vector<std::string> texts = paragraphs(options_.text);
    // Each pass lays the text out afresh from the authored lines, because breaks that had to give
    // way at one size may fit at the next smaller one.
    while (true) {
        lines_.clear();
        lineHeight_ = faces_->lineSkip(face);
        bool cut = false;
        // A one-line text (the clock, set every frame) has no authored breaks to give way.
        std::vector<std::string> relaid;
        if (options_.width > 0.0 && texts.size() > 1) {
            relaid = reflowed(*faces_, face, texts, options_.width);
        }
        const std::vector<std::string>& laid = relaid.empty() ? texts : relaid;
        for (const std::string& paragraph : laid) {
            if (options_.width > 0.0) {
                for (std::string& line : wrap(*faces_, face, paragraph, options_.width, cut)) {
                    lines_.push_back(std::move(line));
                }
            } else {
                lines_.push_back(paragraph);
            }
        }
        // Half a unit of excess is tolerated: three lines of 16.1 make 48.3 and still pass in a
        // box 48 high.
        const bool overflows =
            options_.height > 0.0 &&
            lineHeight_ * static_cast<double>(lines_.size()) > options_.height + 0.5;
        // Only a text with a wrap width shrinks. The next step must not fall below the floor: from
        // 14 with a floor of 12.3 the last size is 12.5. The tiny margin keeps rounding from
        // ruling out a step that lands exactly on the floor.
        if (options_.width <= 0.0 || !(cut || overflows) || size_ - 0.5 < floor - 1e-9) break;
        // The smaller face is opened before anything changes, so if that fails, the size, the face
        // and the lines just laid out still belong together.
        Face* smaller = faces_->face(fontFile_, size_ - 0.5);
        if (!smaller) break;
        size_ -= 0.5;
        face = smaller;
    }
    // Widths are measured once the size is settled, one for each entry of lines_, which
    // lineBounds() relies on when it indexes both.
    double widest = 0.0;
    for (const std::string& line : lines_) {
        lineWidths_.push_back(faces_->advance(face, line));
        widest = std::max(widest, lineWidths_.back());
    }
    width_ = options_.width > 0.0 ? options_.width : widest;
    height_ =
        options_.height > 0.0 ? options_.height : lineHeight_ * static_cast<double>(lines_.size());
}

std::vector<Rect> Text::lineBounds() const {
    std::vector<Rect> out;
    const Rect box = localBounds();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Skipped lines still count in `i`, so the lines after a paragraph break keep their place.
        if (lines_[i].empty()) continue;
        const double w = lineWidths_[i];
        // In a box 100 wide a centred line of 60 starts 20 from the left. A line of 120 starts at
        // -10, outside the box, as nothing is clamped here.
        const double left = options_.align == TextAlign::Center  ? box.xMin + (width_ - w) / 2.0
                            : options_.align == TextAlign::Right ? box.xMax - w
                                                                 : box.xMin;
        const double top = box.yMin + lineHeight_ * static_cast<double>(i);
        out.push_back({left, top, left + w, top + lineHeight_});
    }
    return out;
}

double Text::overrun(double scale) const {
    if (scale == overrunScale_) return overrun_;
    // Stored before the face is opened, so a failed opening is remembered as 0 and not tried again
    // for this scale.
    overrunScale_ = scale;
    overrun_ = 0.0;
    Face* face = faces_->face(fontFile_, size_ * scale);
    if (!face) return overrun_;
    for (const std::string& line : lines_) {
        if (line.empty()) continue;
        double w = faces_->advance(face, line);
        if (w <= 0.0) continue;
        overrun_ = std::max(overrun_, w - width_ * scale);
    }
    // Rounded up to whole pixels: a box of 100 units at scale 2 with a line of 201.3 pixels gives
    // 2.
    overrun_ = std::ceil(std::max(0.0, overrun_));
    return overrun_;
}

// Returns a reference to the remembered list, which a call with another scale or setText()
// overwrites. Copy it to keep it longer.
const std::vector<Rect>& Text::inkBounds(double scale) const {
    if (scale == inkScale_) return ink_;
    inkScale_ = scale;
    ink_.clear();
    Face* face = faces_->face(fontFile_, size_ * scale);
    if (!face || scale <= 0.0) return ink_;
    // As drawInto places the lines, so the rectangles are what it draws.
    const Rect box = localBounds();
    const double lineStep = faces_->lineSkip(face);
    const double boxWidth = width_ * scale;
    GlyphCoverage glyphs;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty() || !faces_->render(face, lines_[i], glyphs)) continue;
        const double lineWidth = static_cast<double>(glyphs.width);
        const double offset = options_.align == TextAlign::Center  ? (boxWidth - lineWidth) / 2.0
                              : options_.align == TextAlign::Right ? boxWidth - lineWidth
                                                                   : 0.0;
        const double x0 = static_cast<double>(std::lround(offset));
        const double y0 = std::round(lineStep * static_cast<double>(i));
        // The extremes start inverted, so the first inked pixel sets all four, and `right` still
        // at -1 means that none was found.
        int left = glyphs.width, right = -1, top = glyphs.height, bottom = -1;
        for (int y = 0; y < glyphs.height; ++y) {
            const unsigned char* row =
                &glyphs.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyphs.width)];
            for (int x = 0; x < glyphs.width; ++x) {
                // Faint antialiasing at a glyph's edge is not ink a reader sees.
                if (row[x] < 64) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0) continue;
        // The added 1 takes in the far edge of the last pixel. At scale 2 with x0 = 10, left = 2
        // and right = 5, the ink spans 6 to 8 units from the box's left edge.
        ink_.push_back({box.xMin + (x0 + left) / scale, box.yMin + (y0 + top) / scale,
                        box.xMin + (x0 + right + 1) / scale, box.yMin + (y0 + bottom + 1) / scale});
    }
    return ink_;
}

void Text::drawInto(Raster& target, double left, double top, double scale, double opacity) const {
    // Glyphs are rendered at their final pixel size instead of being stretched. The line step
    // comes from this face too, so it may differ slightly from lineHeight_ times scale.
    Face* face = faces_->face(fontFile_, size_ * scale);
    if (!face) return;
    Color color(fill_.r * tint.r, fill_.g * tint.g, fill_.b * tint.b,
                static_cast<float>(fill_.a * tint.a * opacity));
    double lineStep = faces_->lineSkip(face);
    double boxWidth = width_ * scale;
    GlyphCoverage glyphs;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty() || !faces_->render(face, lines_[i], glyphs)) continue;
        double lineWidth = static_cast<double>(glyphs.width);
        double offset = options_.align == TextAlign::Center  ? (boxWidth - lineWidth) / 2.0
                        : options_.align == TextAlign::Right ? boxWidth - lineWidth
                                                             : 0.0;
        int x0 = static_cast<int>(std::lround(left + offset));
        // Each line is rounded from the exact position, so errors do not add up: a step of 16.4
        // from 0 gives 0, 16, 33 and 49.
        int y0 = static_cast<int>(std::lround(top + lineStep * static_cast<double>(i)));
        for (int y = 0; y < glyphs.height; ++y) {
            const unsigned char* row =
                &glyphs.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyphs.width)];
            for (int x = 0; x < glyphs.width; ++x) {
                // Coverage runs from 0 to 255 and becomes a fraction. Glyphs may reach past the
                // raster, because blend() ignores pixels outside it.
                unsigned char coverage = row[x];
                if (coverage) target.blend(x0 + x, y0 + y, color, coverage / 255.0f);
            }
        }
    }
}

namespace {

// Folds a value into the seed so that order matters: swapping width and height normally gives a
// different version.
std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
std::uint64_t mixNumber(std::uint64_t seed, double value) {
    return mix(seed, static_cast<std::uint64_t>(std::hash<double>{}(value)));
}
std::uint64_t mixColour(std::uint64_t seed, Color c) {
    seed = mixNumber(seed, double{c.r});
    seed = mixNumber(seed, double{c.g});
    seed = mixNumber(seed, double{c.b});
    return mixNumber(seed, double{c.a});
}

}  // namespace

// Computed from the current state instead of counted, so setFillColor() need not report anything,
// and putting an old value back restores the old version. The font and the minimum size are left
// out, as no method changes them after construction; a version therefore compares states of one
// text, not two different texts.
std::uint64_t Text::drawVersion() const {
    std::uint64_t version = std::hash<std::string>{}(options_.text);
    version = mixNumber(version, width());
    version = mixNumber(version, height());
    version = mixNumber(version, options_.fontSize);
    version = mix(version, static_cast<std::uint64_t>(options_.align));
    version = mixColour(version, fill_);
    return mixColour(version, tint);
}

}  // namespace plat
