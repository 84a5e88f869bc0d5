#include "platform/media/Text.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Platform.hpp"
#include "platform/media/FontFaces.hpp"
#include "platform/media/LineBreaks.hpp"
#include "platform/media/Snapshot.hpp"

namespace plat {

namespace {

constexpr const char* kChineseFamily = "WenQuanYi Micro Hei";
// Faces are opened at a multiple of the size and a matching DPI, so that fractional content
// sizes keep 1/8 unit of precision (ptsize × dpi / 72 = pixels).
constexpr int kSizeSteps = 8;
constexpr unsigned kStepDpi = 72 / kSizeSteps;

// Decodes one UTF-8 character at `i`, advancing it; malformed bytes count as themselves.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= s.size() + (extra ? 0 : 1)) extra = 0;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool isFontFile(const std::string& family) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        return family.size() > s.size() &&
               family.compare(family.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".ttf") || ends(".ttc") || ends(".otf") || ends(".TTF") || ends(".OTF");
}

double measure(TTF_Font* face, const std::string& text) {
    if (!face || text.empty()) return 0.0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0.0;
    return static_cast<double>(w);
}

// Greedy wrapping at the places where lines may break (LineBreaks.hpp).
std::vector<std::string> wrap(TTF_Font* face, const std::string& paragraph, double width,
                              bool& cut) {
    return wrapParagraph(
        paragraph, width, [face](const std::string& s) { return measure(face, s); }, &cut);
}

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

bool lacksGlyph(TTF_Font* face, const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        if (cp < 0x80 || cp == U'\n') continue;
        if (!TTF_GlyphIsProvided32(face, static_cast<Uint32>(cp))) return true;
    }
    return false;
}

}  // namespace

// --- FontFaces ---

FontFaces::FontFaces(std::filesystem::path resourceDir) : resourceDir_(std::move(resourceDir)) {
    ttfReady_ = TTF_Init() == 0;
}

FontFaces::~FontFaces() {
    for (auto& [key, face] : faces_) {
        if (face) TTF_CloseFont(face);
    }
    if (ttfReady_) TTF_Quit();
    if (fontconfig_) FcConfigDestroy(fontconfig_);
}

std::string FontFaces::match(const std::string& pattern) {
    std::string file;
    if (!fontconfig_) fontconfig_ = FcInitLoadConfigAndFonts();
    if (!fontconfig_) return file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return file;
    FcConfigSubstitute(fontconfig_, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(fontconfig_, pat, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return file;
}

const std::string& FontFaces::fileFor(const Font& font) {
    auto key = std::make_pair(font.family, font.bold);
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    std::string file;
    if (isFontFile(font.family)) {
        std::error_code ec;
        auto path = resourceDir_ / font.family;
        if (std::filesystem::is_regular_file(path, ec)) file = path.string();
    }
    if (file.empty()) file = match(font.family + (font.bold ? ":bold" : ""));
    return files_.emplace(key, file).first->second;
}

const std::string& FontFaces::chineseFile() {
    if (!chineseLooked_) {
        chineseFile_ = match(kChineseFamily);
        chineseLooked_ = true;
    }
    return chineseFile_;
}

TTF_Font* FontFaces::face(const std::string& file, double pixelSize) {
    if (!ttfReady_ || file.empty()) return nullptr;
    int steps = std::max(1, static_cast<int>(std::lround(pixelSize * kSizeSteps)));
    auto key = std::make_pair(file, steps);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    TTF_Font* face = TTF_OpenFontDPI(file.c_str(), steps, kStepDpi, kStepDpi);
    faces_.emplace(key, face);
    return face;
}

// --- FontLibrary ---

FontLibrary::FontLibrary(Platform& platform)
    : faces_(std::make_shared<FontFaces>(platform.files().root(Directory::Resource))) {}

FontLibrary::~FontLibrary() = default;

// --- Text ---

Text::Text(std::shared_ptr<FontFaces> faces, TextOptions options)
    : DisplayObject(DisplayKind::Text), faces_(std::move(faces)), options_(std::move(options)) {
    layOut();
}

std::shared_ptr<Text> Text::create(Platform& platform, TextOptions options, Group* parent) {
    auto text = std::make_shared<Text>(platform.get<FontLibrary>().faces(), std::move(options));
    if (parent) parent->insert(text);
    return text;
}

void Text::setText(std::string text) {
    options_.text = std::move(text);
    layOut();
}

void Text::layOut() {
    lines_.clear();
    lineWidths_.clear();
    size_ = options_.fontSize;
    fontFile_ = faces_->fileFor(options_.font);
    TTF_Font* face = faces_->face(fontFile_, size_);
    if (face && lacksGlyph(face, options_.text) && !faces_->chineseFile().empty()) {
        fontFile_ = faces_->chineseFile();
        face = faces_->face(fontFile_, size_);
    }
    if (!face) {
        fontFile_.clear();
        width_ = height_ = lineHeight_ = 0.0;
        return;
    }
    const double floor = options_.minFontSize > 0.0 ? std::min(options_.minFontSize, size_)
                                                    : std::min(kLegibleSize, size_);
    const std::vector<std::string> texts = paragraphs(options_.text);
    while (true) {
        lines_.clear();
        lineHeight_ = static_cast<double>(TTF_FontLineSkip(face));
        bool cut = false;
        for (const std::string& paragraph : texts) {
            if (options_.width > 0.0) {
                for (std::string& line : wrap(face, paragraph, options_.width, cut)) {
                    lines_.push_back(std::move(line));
                }
            } else {
                lines_.push_back(paragraph);
            }
        }
        const bool overflows =
            options_.height > 0.0 &&
            lineHeight_ * static_cast<double>(lines_.size()) > options_.height + 0.5;
        if (options_.width <= 0.0 || !(cut || overflows) || size_ - 0.5 < floor - 1e-9) break;
        TTF_Font* smaller = faces_->face(fontFile_, size_ - 0.5);
        if (!smaller) break;
        size_ -= 0.5;
        face = smaller;
    }
    double widest = 0.0;
    for (const std::string& line : lines_) {
        lineWidths_.push_back(measure(face, line));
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
        if (lines_[i].empty()) continue;
        const double w = lineWidths_[i];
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
    overrunScale_ = scale;
    overrun_ = 0.0;
    TTF_Font* face = faces_->face(fontFile_, size_ * scale);
    if (!face) return overrun_;
    for (const std::string& line : lines_) {
        int w = 0, h = 0;
        if (line.empty() || TTF_SizeUTF8(face, line.c_str(), &w, &h) != 0) continue;
        overrun_ = std::max(overrun_, static_cast<double>(w) - width_ * scale);
    }
    overrun_ = std::ceil(std::max(0.0, overrun_));
    return overrun_;
}

void Text::drawInto(Raster& target, double left, double top, double scale, double opacity) const {
    TTF_Font* face = faces_->face(fontFile_, size_ * scale);
    if (!face) return;
    Color color(fill_.r * tint.r, fill_.g * tint.g, fill_.b * tint.b,
                static_cast<float>(fill_.a * tint.a * opacity));
    double lineStep = static_cast<double>(TTF_FontLineSkip(face));
    double boxWidth = width_ * scale;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        // White glyphs: the surface's alpha is the coverage.
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(face, lines_[i].c_str(), {255, 255, 255, 255});
        if (!glyphs) continue;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (!rgba) continue;
        double lineWidth = static_cast<double>(rgba->w);
        double offset = options_.align == TextAlign::Center  ? (boxWidth - lineWidth) / 2.0
                        : options_.align == TextAlign::Right ? boxWidth - lineWidth
                                                             : 0.0;
        int x0 = static_cast<int>(std::lround(left + offset));
        int y0 = static_cast<int>(std::lround(top + lineStep * static_cast<double>(i)));
        const auto* bytes = static_cast<const unsigned char*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y) {
            const unsigned char* row = bytes + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) {
                unsigned char coverage = row[x * 4 + 3];
                if (coverage) target.blend(x0 + x, y0 + y, color, coverage / 255.0f);
            }
        }
        SDL_FreeSurface(rgba);
    }
}

}  // namespace plat
