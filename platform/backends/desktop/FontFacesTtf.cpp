// Fonts on the desktop: files found through fontconfig, set with SDL2_ttf (no window needed).
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/media/FontFaces.hpp"

namespace plat::desktop {

namespace {

constexpr const char* kChineseFamily = "WenQuanYi Micro Hei";
// Faces are opened at a multiple of the size and a matching DPI, so that fractional content
// sizes keep 1/8 unit of precision (ptsize × dpi / 72 = pixels).
constexpr int kSizeSteps = 8;
// 9 DPI, so one point is 1/8 pixel: size 16.5 opens as 132 points, and 132 * 9 / 72 = 16.5.
// kSizeSteps has to divide 72 evenly for this to hold.
constexpr unsigned kStepDpi = 72 / kSizeSteps;

bool isFontFile(const std::string& family) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        // The name must be longer than the suffix, so a bare ".ttf" counts as a family name. Case
        // matters, hence the upper-case entries.
        return family.size() > s.size() &&
               family.compare(family.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".ttf") || ends(".ttc") || ends(".otf") || ends(".TTF") || ends(".OTF");
}

// Copying a face copies only the pointer; the Engine that stores it closes the font.
struct TtfFace : FontFaces::Face {
    TTF_Font* font = nullptr;
};

// The cast is unchecked: `face` must be non-null and come from TtfFaces::face().
TTF_Font* fontOf(FontFaces::Face* face) {
    return static_cast<TtfFace*>(face)->font;
}

// Holds SDL2_ttf initialised while any face is open.
struct Engine {
    explicit Engine(std::filesystem::path dir) : resourceDir(std::move(dir)) {
        // If this fails, face() returns null for every request, while file look-ups still work.
        ttfReady = TTF_Init() == 0;
    }
    // A copy would close the same fonts and configuration a second time.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        // Fonts must be closed before TTF_Quit. Null entries are files that could not be opened.
        for (auto& [key, face] : faces) {
            if (face.font) TTF_CloseFont(face.font);
        }
        if (ttfReady) TTF_Quit();
        if (fontconfig) FcConfigDestroy(fontconfig);
    }
    std::string match(const std::string& pattern);

    std::filesystem::path resourceDir;
    bool ttfReady = false;
    // Our own configuration, loaded at the first look-up and released with the faces.
    FcConfig* fontconfig = nullptr;
    // Files by family and boldness. An empty path is stored too, so a failed look-up is not
    // repeated.
    std::map<std::pair<std::string, bool>, std::string> files;
    std::string chineseFile;
    // Tells "not looked up yet" from "looked up and not found", as both leave chineseFile empty.
    bool chineseLooked = false;
    // Faces by file and size in eighths. Callers hold pointers into this map, which stay valid
    // because std::map does not move its entries on insertion.
    std::map<std::pair<std::string, int>, TtfFace> faces;
};

class TtfFaces : public FontFaces {
  public:
    explicit TtfFaces(std::filesystem::path resourceDir) : engine_(std::move(resourceDir)) {}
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

// Returns the file of the font nearest to a fontconfig pattern such as "Sans:bold", or an empty
// string on failure. The result may be another family when the wanted one is not installed.
std::string Engine::match(const std::string& pattern) {
    std::string file;
    if (!fontconfig) fontconfig = FcInitLoadConfigAndFonts();
    if (!fontconfig) return file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return file;
    // FcFontMatch expects both substitutions to have been applied: the configuration's rules
    // first, then defaults for whatever is still unset.
    FcConfigSubstitute(fontconfig, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(fontconfig, pat, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
            // The path belongs to `found`, so it is copied before that pattern is destroyed.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return file;
}

const std::string& TtfFaces::fileFor(const Font& font) {
    auto key = std::make_pair(font.family, font.bold);
    auto it = engine_.files.find(key);
    if (it != engine_.files.end()) return it->second;
    std::string file;
    // A family that names a font file is sought in the resource folder first, where boldness plays
    // no part. If it is not there, the name goes to fontconfig like any other.
    if (isFontFile(font.family)) {
        std::error_code ec;
        auto path = engine_.resourceDir / font.family;
        if (std::filesystem::is_regular_file(path, ec)) file = path.string();
    }
    if (file.empty()) file = engine_.match(font.family + (font.bold ? ":bold" : ""));
    return engine_.files.emplace(key, file).first->second;
}

const std::string& TtfFaces::chineseFile() {
    if (!engine_.chineseLooked) {
        engine_.chineseFile = engine_.match(kChineseFamily);
        engine_.chineseLooked = true;
    }
    return engine_.chineseFile;
}

FontFaces::Face* TtfFaces::face(const std::string& file, double pixelSize) {
    if (!engine_.ttfReady || file.empty()) return nullptr;
    // Rounded to the nearest eighth, so 16.5 and 16.52 share the face of 132 steps. The minimum of
    // 1 keeps tiny sizes from asking for size 0.
    int steps = std::max(1, static_cast<int>(std::lround(pixelSize * kSizeSteps)));
    auto key = std::make_pair(file, steps);
    auto it = engine_.faces.find(key);
    if (it == engine_.faces.end()) {
        TtfFace opened;
        opened.font = TTF_OpenFontDPI(file.c_str(), steps, kStepDpi, kStepDpi);
        // A failed open is stored as well, so the same file and size are not tried on every call.
        it = engine_.faces.emplace(key, opened).first;
    }
    return it->second.font ? &it->second : nullptr;
}

double TtfFaces::advance(Face* face, const std::string& text) {
    if (!face || text.empty()) return 0.0;
    int w = 0, h = 0;
    // SDL2_ttf measures in whole pixels of the opened size; an error counts as zero width.
    if (TTF_SizeUTF8(fontOf(face), text.c_str(), &w, &h) != 0) return 0.0;
    return static_cast<double>(w);
}

double TtfFaces::lineSkip(Face* face) {
    return face ? static_cast<double>(TTF_FontLineSkip(fontOf(face))) : 0.0;
}

bool TtfFaces::provides(Face* face, char32_t codePoint) {
    return face && TTF_GlyphIsProvided32(fontOf(face), static_cast<Uint32>(codePoint));
}

bool TtfFaces::render(Face* face, const std::string& text, GlyphCoverage& out) {
    if (!face || text.empty()) return false;
    // White glyphs: the surface's alpha is the coverage.
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(fontOf(face), text.c_str(), {255, 255, 255, 255});
    if (!glyphs) return false;
    // RGBA32 fixes the byte order in memory, so alpha is the fourth byte of a pixel on any
    // machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyphs);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.alpha.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
    const auto* bytes = static_cast<const unsigned char*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        const unsigned char* row = bytes + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            // The output is packed without row padding, unlike the surface. At width 10, pixel (3,
            // 2) goes to index 23 and is read from byte 15 of its row.
            out.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) +
                      static_cast<std::size_t>(x)] = row[x * 4 + 3];
        }
    }
    SDL_FreeSurface(rgba);
    return true;
}

// Each open() makes a separate engine with its own caches. SDL2_ttf counts its initialisations, so
// one engine's TTF_Quit leaves the others working.
class TtfFonts : public FontDriver {
  public:
    std::unique_ptr<FontFaces> open(const std::filesystem::path& resourceDir) override {
        return std::make_unique<TtfFaces>(resourceDir);
    }
};

}  // namespace

FontDriver& fonts() {
    static TtfFonts ttf;
    return ttf;
}

}  // namespace plat::desktop
