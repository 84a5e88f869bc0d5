// Fonts in the browser: the page's fonts measure and draw (HOST.md, "Texts"). As on the
// desktop, a text holding Chinese characters is set wholly in the Chinese family (its digits
// and Latin letters too), so that it measures and breaks as the desktop's does; the app's
// Latin family is taken to lack every character from the CJK blocks on. The page's font
// stack of each family ends in fonts that have every other glyph.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/core/AssetIndex.hpp"
#include "platform/media/FontFaces.hpp"
#include "platform/media/Utf8.hpp"

namespace plat::web {

namespace {

// Sizes are kept to 1/8 pixel, as the desktop's faces are.
constexpr int kSizeSteps = 8;
constexpr const char* kChineseFamily = "WenQuanYi Micro Hei";
constexpr char32_t kFirstCjk = 0x2E80;
constexpr const char* kBoldMark = ":bold";

// clang-format off
EM_JS(double, hostMeasureText, (const char* text, const char* family, int bold, double size), {
    return cprHost.measureText(UTF8ToString(text), UTF8ToString(family), !!bold, size);
});
EM_JS(double, hostLineHeight, (const char* family, int bold, double size), {
    return cprHost.fontMetrics(UTF8ToString(family), !!bold, size)[2];
});
EM_JS(void, hostRasterText, (const char* text, const char* family, int bold, double size,
                             unsigned char* buffer, int width, int height), {
    cprHost.rasterText(UTF8ToString(text), UTF8ToString(family), !!bold, size, buffer, width,
                       height);
});
// clang-format on

struct PageFace : FontFaces::Face {
    std::string family;
    bool bold = false;
    double size = 0.0;  // pixels
    double lineSkip = 0.0;
    // Each character's advance, whole pixels as the desktop's hinted faces have them.
    std::unordered_map<char32_t, double> advances;
};

PageFace* pageFace(FontFaces::Face* face) {
    return static_cast<PageFace*>(face);
}

struct Engine {
    std::map<std::pair<std::string, bool>, std::string> files;
    std::string chineseFile = kChineseFamily;
    std::map<std::pair<std::string, int>, PageFace> faces;
};

class PageFaces : public FontFaces {
  public:
    const std::string& fileFor(const Font& font) override;
    const std::string& chineseFile() override;
    Face* face(const std::string& file, double pixelSize) override;
    double advance(Face* face, const std::string& text) override;
    double lineSkip(Face* face) override;
    bool provides(Face* face, char32_t codePoint) override;
    bool render(Face* face, const std::string& text, GlyphCoverage& out) override;

  private:
    Engine engine_;
};

const std::string& PageFaces::fileFor(const Font& font) {
    auto key = std::make_pair(font.family, font.bold);
    auto it = engine_.files.find(key);
    if (it != engine_.files.end()) return it->second;
    return engine_.files.emplace(key, font.family + (font.bold ? kBoldMark : "")).first->second;
}

const std::string& PageFaces::chineseFile() {
    return engine_.chineseFile;
}

FontFaces::Face* PageFaces::face(const std::string& file, double pixelSize) {
    if (file.empty()) return nullptr;
    int steps = std::max(1, static_cast<int>(std::lround(pixelSize * kSizeSteps)));
    auto key = std::make_pair(file, steps);
    auto it = engine_.faces.find(key);
    if (it == engine_.faces.end()) {
        PageFace face;
        std::string mark(kBoldMark);
        face.bold = file.size() > mark.size() &&
                    file.compare(file.size() - mark.size(), mark.size(), mark) == 0;
        face.family = face.bold ? file.substr(0, file.size() - mark.size()) : file;
        face.size = static_cast<double>(steps) / kSizeSteps;
        // The desktop's line skip where the site's build measured it, so that a text takes as
        // many pixels a line as on the desktop.
        std::optional<double> desktop = AssetIndex::shipped().lineSkip(file, face.size);
        face.lineSkip =
            desktop ? *desktop : hostLineHeight(face.family.c_str(), face.bold ? 1 : 0, face.size);
        it = engine_.faces.emplace(key, std::move(face)).first;
    }
    return &it->second;
}

// A line's width as the desktop measures it: the sum of its characters' advances, each
// rounded to a whole pixel (the desktop's faces are hinted), measured once per character.
double PageFaces::advance(Face* base, const std::string& text) {
    PageFace* face = pageFace(base);
    if (!face || text.empty()) return 0.0;
    double width = 0.0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t cp = nextCodePoint(text, i);
        auto it = face->advances.find(cp);
        if (it == face->advances.end()) {
            std::string one = text.substr(start, i - start);
            double measured =
                hostMeasureText(one.c_str(), face->family.c_str(), face->bold ? 1 : 0, face->size);
            it = face->advances.emplace(cp, std::round(measured)).first;
        }
        width += it->second;
    }
    return width;
}

double PageFaces::lineSkip(Face* base) {
    PageFace* face = pageFace(base);
    return face ? face->lineSkip : 0.0;
}

bool PageFaces::provides(Face* base, char32_t codePoint) {
    PageFace* face = pageFace(base);
    return face && (codePoint < kFirstCjk || face->family == kChineseFamily);
}

bool PageFaces::render(Face* base, const std::string& text, GlyphCoverage& out) {
    PageFace* face = pageFace(base);
    if (!face || text.empty()) return false;
    out.width = static_cast<int>(std::ceil(advance(face, text)));
    out.height = static_cast<int>(std::ceil(face->lineSkip));
    if (out.width <= 0 || out.height <= 0) return false;
    out.alpha.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    hostRasterText(text.c_str(), face->family.c_str(), face->bold ? 1 : 0, face->size,
                   out.alpha.data(), out.width, out.height);
    return true;
}

class PageFonts : public FontDriver {
  public:
    std::unique_ptr<FontFaces> open(const std::filesystem::path&) override {
        return std::make_unique<PageFaces>();
    }
};

}  // namespace

FontDriver& fonts() {
    static PageFonts pageFonts;
    return pageFonts;
}

}  // namespace plat::web
