#include "sdl/Renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/Platform.hpp"
#include "sdl/PlatformViews.hpp"

namespace plat::sdl {

namespace {

constexpr int kCacheSweepPeriod = 60;   // frames between sweeps of the texture cache
constexpr int kStaleAfterFrames = 120;  // an object texture not drawn for this long is dropped
constexpr int kMinCurveSegments = 12;
constexpr int kMaxCurveSegments = 96;
constexpr double kSegmentsPerSqrtPixel = 6.0;  // curve detail grows with the root of its size

SDL_Color toSdl(Color c, double alpha) {
    auto byte = [](double v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

int segmentsFor(double radiusPixels) {
    int n = static_cast<int>(std::sqrt(std::max(radiusPixels, 0.0)) * kSegmentsPerSqrtPixel);
    return std::clamp(n, kMinCurveSegments, kMaxCurveSegments);
}

SDL_FPoint toF(Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

}  // namespace

struct Renderer::Caches {
    struct Image {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    struct Owned {
        std::weak_ptr<const DisplayObject> owner;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<std::string, Image> images;
    std::unordered_map<const DisplayObject*, Owned> owned;

    ~Caches() {
        for (auto& [path, image] : images) {
            if (image.texture) SDL_DestroyTexture(image.texture);
        }
        for (auto& [key, entry] : owned) {
            if (entry.texture) SDL_DestroyTexture(entry.texture);
        }
    }
};

Viewport Viewport::fit(const ContentArea& content, int pixelWidth, int pixelHeight) {
    Viewport v;
    double sx = pixelWidth / std::max(content.width, 1.0);
    double sy = pixelHeight / std::max(content.height, 1.0);
    v.scale = std::min(sx, sy);
    v.x = (pixelWidth - content.width * v.scale) / 2.0;
    v.y = (pixelHeight - content.height * v.scale) / 2.0;
    return v;
}

Renderer::Renderer(SDL_Renderer* target, Platform& platform)
    : target_(target), platform_(platform), caches_(std::make_unique<Caches>()) {
    vertices_.reserve(1024);
    indices_.reserve(3072);
    path_.reserve(512);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() = default;

void Renderer::drawFrame(const Viewport& viewport) {
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_RenderClear(target_);
    Affine content = viewport.transform();
    const ContentArea& area = platform_.content();
    pushClip(content, {0, 0, area.width, area.height});
    drawTree(platform_.stage(), content, 1.0);
    drawWebPanels(*this, content);
    drawBusyIndicator(*this, content);
    platform_.get<AlertCards>().draw(*this, content);
    popClip();
    ++frame_;
    if (frame_ % kCacheSweepPeriod == 0) dropStale();
}

void Renderer::drawTree(const DisplayObject& o, const Affine& parent, double parentAlpha) {
    if (!o.isVisible) return;
    double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0.0) return;
    drawObject(o, parent * Affine::local(o), alpha);
}

void Renderer::drawChildren(const Group& g, const Affine& m, double alpha) {
    for (const DisplayPtr& child : g.children())
        drawTree(*child, m, alpha);
}

// ---- primitives -------------------------------------------------------------------------

void Renderer::submit(SDL_Texture* texture) {
    if (!vertices_.empty() && !indices_.empty()) {
        SDL_RenderGeometry(target_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    }
    vertices_.clear();
    indices_.clear();
}

void Renderer::fillRect(const Affine& m, const Rect& r, Color color) {
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    if (m.axisAligned()) {
        Point p0 = m.apply({r.xMin, r.yMin}), p1 = m.apply({r.xMax, r.yMax});
        SDL_FRect f{
            static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
            static_cast<float>(std::abs(p1.x - p0.x)), static_cast<float>(std::abs(p1.y - p0.y))};
        SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(target_, &f);
        return;
    }
    Point corners[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
    for (Point p : corners)
        vertices_.push_back({toF(m.apply(p)), c, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(i);
    submit(nullptr);
}

void Renderer::fillRoundedRect(const Affine& m, const Rect& r, double radius, Color color) {
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
    if (radius <= 0.0) {
        fillRect(m, r, color);
        return;
    }
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    int perCorner = std::max(3, segmentsFor(radius * std::max(m.scaleX(), m.scaleY())) / 4);
    path_.clear();
    const Point centres[4] = {{r.xMax - radius, r.yMin + radius},
                              {r.xMax - radius, r.yMax - radius},
                              {r.xMin + radius, r.yMax - radius},
                              {r.xMin + radius, r.yMin + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        for (int i = 0; i <= perCorner; ++i) {
            double t = start + (std::numbers::pi / 2) * i / perCorner;
            path_.push_back({centres[corner].x + radius * std::cos(t),
                             centres[corner].y + radius * std::sin(t)});
        }
    }
    Point mid{(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
    vertices_.push_back({toF(m.apply(mid)), c, {0, 0}});
    for (Point p : path_)
        vertices_.push_back({toF(m.apply(p)), c, {0, 0}});
    int n = static_cast<int>(path_.size());
    for (int i = 0; i < n; ++i) {
        indices_.push_back(0);
        indices_.push_back(1 + i);
        indices_.push_back(1 + (i + 1) % n);
    }
    submit(nullptr);
}

void Renderer::strokeRoundedRect(const Affine& m, const Rect& r, double radius, double width,
                                 Color color) {
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
    std::vector<Point>& ring = path_;
    ring.clear();
    if (radius <= 0.0) {
        ring.assign({{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}});
    } else {
        int perCorner = std::max(3, segmentsFor(radius * std::max(m.scaleX(), m.scaleY())) / 4);
        const Point centres[4] = {{r.xMax - radius, r.yMin + radius},
                                  {r.xMax - radius, r.yMax - radius},
                                  {r.xMin + radius, r.yMax - radius},
                                  {r.xMin + radius, r.yMin + radius}};
        for (int corner = 0; corner < 4; ++corner) {
            double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
            for (int i = 0; i <= perCorner; ++i) {
                double t = start + (std::numbers::pi / 2) * i / perCorner;
                ring.push_back({centres[corner].x + radius * std::cos(t),
                                centres[corner].y + radius * std::sin(t)});
            }
        }
    }
    strokePolyline(m, ring, width, color, true);
}

void Renderer::fillCircle(const Affine& m, Point centre, double radius, Color color) {
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0 || radius <= 0) return;
    int n = segmentsFor(radius * std::max(m.scaleX(), m.scaleY()));
    vertices_.push_back({toF(m.apply(centre)), c, {0, 0}});
    for (int i = 0; i < n; ++i) {
        double t = 2 * std::numbers::pi * i / n;
        Point p{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
        vertices_.push_back({toF(m.apply(p)), c, {0, 0}});
        indices_.push_back(0);
        indices_.push_back(1 + i);
        indices_.push_back(1 + (i + 1) % n);
    }
    submit(nullptr);
}

void Renderer::strokeCircle(const Affine& m, Point centre, double radius, double width,
                            Color color) {
    if (radius <= 0 || width <= 0) return;
    int n = segmentsFor(radius * std::max(m.scaleX(), m.scaleY()));
    path_.clear();
    for (int i = 0; i < n; ++i) {
        double t = 2 * std::numbers::pi * i / n;
        path_.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
    strokePolyline(m, path_, width, color, true);
}

// Strokes are built in pixels, so a line keeps its width however the tree scales it.
void Renderer::strokePolyline(const Affine& m, const std::vector<Point>& points, double width,
                              Color color, bool closed) {
    SDL_Color c = toSdl(color, 1.0);
    std::size_t n = points.size();
    if (c.a == 0 || width <= 0 || n < 2) return;
    double half = std::max(0.5, width * (m.scaleX() + m.scaleY()) / 4.0);
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        Point a = m.apply(points[i]), b = m.apply(points[(i + 1) % n]);
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len <= 0) continue;
        // Extending each segment by half the width closes the gaps at the joints.
        double ux = dx / len * half, uy = dy / len * half;
        double nx = -uy, ny = ux;
        double ex = closed || i > 0 ? ux : 0, ey = closed || i > 0 ? uy : 0;
        double fx = closed || i + 1 < segments ? ux : 0, fy = closed || i + 1 < segments ? uy : 0;
        int base = static_cast<int>(vertices_.size());
        vertices_.push_back({toF({a.x - ex + nx, a.y - ey + ny}), c, {0, 0}});
        vertices_.push_back({toF({b.x + fx + nx, b.y + fy + ny}), c, {0, 0}});
        vertices_.push_back({toF({b.x + fx - nx, b.y + fy - ny}), c, {0, 0}});
        vertices_.push_back({toF({a.x - ex - nx, a.y - ey - ny}), c, {0, 0}});
        for (int k : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + k);
    }
    submit(nullptr);
}

void Renderer::strokeLine(const Affine& m, Point a, Point b, double width, Color color) {
    path_.clear();
    path_.push_back(a);
    path_.push_back(b);
    strokePolyline(m, path_, width, color, false);
}

void Renderer::drawTexture(const Affine& m, const Rect& r, SDL_Texture* texture,
                           const SDL_Rect* source, Color color) {
    if (!texture) return;
    SDL_Color c = toSdl(color, 1.0);
    if (c.a == 0) return;
    if (m.axisAligned()) {
        Point p0 = m.apply({r.xMin, r.yMin}), p1 = m.apply({r.xMax, r.yMax});
        int flip = SDL_FLIP_NONE;
        if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
        if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
        SDL_FRect dst{
            static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
            static_cast<float>(std::abs(p1.x - p0.x)), static_cast<float>(std::abs(p1.y - p0.y))};
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        if (flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(target_, texture, source, &dst);
        } else {
            SDL_RenderCopyExF(target_, texture, source, &dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        }
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (source) {
        u0 = static_cast<float>(source->x) / tw;
        v0 = static_cast<float>(source->y) / th;
        u1 = static_cast<float>(source->x + source->w) / tw;
        v1 = static_cast<float>(source->y + source->h) / th;
    }
    vertices_.push_back({toF(m.apply({r.xMin, r.yMin})), c, {u0, v0}});
    vertices_.push_back({toF(m.apply({r.xMax, r.yMin})), c, {u1, v0}});
    vertices_.push_back({toF(m.apply({r.xMax, r.yMax})), c, {u1, v1}});
    vertices_.push_back({toF(m.apply({r.xMin, r.yMax})), c, {u0, v1}});
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(i);
    submit(texture);
}

SDL_Texture* Renderer::imageTexture(const std::string& path, int* width, int* height) {
    auto it = caches_->images.find(path);
    if (it == caches_->images.end()) {
        Caches::Image image;
        std::filesystem::path file = platform_.files().pathFor(path, Directory::Resource);
        if (SDL_Surface* surface = IMG_Load(file.string().c_str())) {
            image.width = surface->w;
            image.height = surface->h;
            image.texture = SDL_CreateTextureFromSurface(target_, surface);
            if (image.texture) SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(surface);
        }
        it = caches_->images.emplace(path, image).first;
    }
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return it->second.texture;
}

SDL_Texture* Renderer::cachedTexture(const DisplayObject& owner, std::uint64_t version) {
    auto it = caches_->owned.find(&owner);
    if (it == caches_->owned.end()) return nullptr;
    Caches::Owned& entry = it->second;
    // The address may have been reused by a newer object since the entry was made.
    if (entry.version != version || entry.owner.lock().get() != &owner) return nullptr;
    entry.lastFrame = frame_;
    return entry.texture;
}

SDL_Texture* Renderer::storeTexture(const DisplayObject& owner, std::uint64_t version,
                                    SDL_Surface* surface) {
    Caches::Owned& entry = caches_->owned[&owner];
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = surface ? SDL_CreateTextureFromSurface(target_, surface) : nullptr;
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    entry.owner = owner.weak_from_this();
    entry.version = version;
    entry.lastFrame = frame_;
    return entry.texture;
}

void Renderer::dropStale() {
    for (auto it = caches_->owned.begin(); it != caches_->owned.end();) {
        bool stale =
            it->second.owner.expired() || frame_ - it->second.lastFrame > kStaleAfterFrames;
        if (stale) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = caches_->owned.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::pushClip(const Affine& m, const Rect& r) {
    Point corners[4] = {m.apply({r.xMin, r.yMin}), m.apply({r.xMax, r.yMin}),
                        m.apply({r.xMax, r.yMax}), m.apply({r.xMin, r.yMax})};
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (Point p : corners) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    SDL_Rect clip{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
    clip.w = std::max(0, static_cast<int>(std::lround(x1)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::lround(y1)) - clip.y);
    if (!clips_.empty()) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&clips_.back(), &clip, &both)) both = {clip.x, clip.y, 0, 0};
        clip = both;
    }
    clips_.push_back(clip);
    SDL_RenderSetClipRect(target_, &clips_.back());
}

void Renderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    SDL_RenderSetClipRect(target_, clips_.empty() ? nullptr : &clips_.back());
}

// ---- off screen -------------------------------------------------------------------------

SDL_Surface* renderOffscreen(Platform& platform, int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        pixelWidth = platform.device().screenWidth;
        pixelHeight = platform.device().screenHeight;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    if (!software) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    {
        Renderer renderer(software, platform);
        renderer.drawFrame(Viewport::fit(platform.content(), pixelWidth, pixelHeight));
        SDL_RenderFlush(software);
    }
    SDL_DestroyRenderer(software);
    return surface;
}

bool writeScreenshot(Platform& platform, const std::filesystem::path& file, std::string& error,
                     int pixelWidth, int pixelHeight) {
    SDL_Surface* surface = renderOffscreen(platform, pixelWidth, pixelHeight);
    if (!surface) {
        error = std::string("cannot render off screen: ") + SDL_GetError();
        return false;
    }
    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) error = "cannot write " + file.string() + ": " + SDL_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace plat::sdl
