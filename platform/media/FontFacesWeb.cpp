// Fonts in the browser: the page's fonts measure and draw (HOST.md, "Texts"). As on the
// desktop, a text holding Chinese characters is set wholly in the Chinese family (its digits
// and Latin letters too), so that it measures and breaks as the desktop's does; the app's
// Latin family is taken to lack every character from the CJK blocks on. The page's font
// stack of each family ends in fonts that have every other glyph.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/media/FontFaces.hpp"

namespace plat {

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

}  // namespace

struct FontFaces::Face {
    std::string family;
    bool bold = false;
    double size = 0.0;  // pixels
    double lineSkip = 0.0;
};

struct FontFaces::Engine {
    std::map<std::pair<std::string, bool>, std::string> files;
    std::string chineseFile = kChineseFamily;
    std::map<std::pair<std::string, int>, Face> faces;
};

FontFaces::FontFaces(std::filesystem::path) : engine_(std::make_unique<Engine>()) {}

FontFaces::~FontFaces() = default;

const std::string& FontFaces::fileFor(const Font& font) {
    auto key = std::make_pair(font.family, font.bold);
    auto it = engine_->files.find(key);
    if (it != engine_->files.end()) return it->second;
    return engine_->files.emplace(key, font.family + (font.bold ? kBoldMark : "")).first->second;
}

const std::string& FontFaces::chineseFile() {
    return engine_->chineseFile;
}

FontFaces::Face* FontFaces::face(const std::string& file, double pixelSize) {
    if (file.empty()) return nullptr;
    int steps = std::max(1, static_cast<int>(std::lround(pixelSize * kSizeSteps)));
    auto key = std::make_pair(file, steps);
    auto it = engine_->faces.find(key);
    if (it == engine_->faces.end()) {
        Face face;
        std::string mark(kBoldMark);
        face.bold = file.size() > mark.size() &&
                    file.compare(file.size() - mark.size(), mark.size(), mark) == 0;
        face.family = face.bold ? file.substr(0, file.size() - mark.size()) : file;
        face.size = static_cast<double>(steps) / kSizeSteps;
        face.lineSkip = hostLineHeight(face.family.c_str(), face.bold ? 1 : 0, face.size);
        it = engine_->faces.emplace(key, std::move(face)).first;
    }
    return &it->second;
}

double FontFaces::advance(Face* face, const std::string& text) {
    if (!face || text.empty()) return 0.0;
    return hostMeasureText(text.c_str(), face->family.c_str(), face->bold ? 1 : 0, face->size);
}

double FontFaces::lineSkip(Face* face) {
    return face ? face->lineSkip : 0.0;
}

bool FontFaces::provides(Face* face, char32_t codePoint) {
    return face && (codePoint < kFirstCjk || face->family == kChineseFamily);
}

bool FontFaces::render(Face* face, const std::string& text, GlyphCoverage& out) {
    if (!face || text.empty()) return false;
    out.width = static_cast<int>(std::ceil(advance(face, text)));
    out.height = static_cast<int>(std::ceil(face->lineSkip));
    if (out.width <= 0 || out.height <= 0) return false;
    out.alpha.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    hostRasterText(text.c_str(), face->family.c_str(), face->bold ? 1 : 0, face->size,
                   out.alpha.data(), out.width, out.height);
    return true;
}

}  // namespace plat
