// Draws a frame's draw list through an SDL_Renderer: the window's, or a software renderer on a
// surface for screenshots.
//
// The list (platform/display/DrawListBuilder.hpp) holds the stage and, above it, what the
// platform draws (web-view panels, the status bar, the busy indicator, the alert card).
// Images, sprite sheets, texts and glow images become textures once and are kept while they
// are drawn; an object's texture is dropped soon after the object is no longer drawn. A steady
// frame allocates nothing.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/DrawList.hpp"
#include "platform/display/DrawListBuilder.hpp"

namespace plat {
class Files;
class Platform;
class Raster;
class ScrollView;
struct ContentArea;
}  // namespace plat

namespace plat::sdl {

using plat::Viewport;

class Renderer {
  public:
    // `surface`: the surface a software renderer draws on, when known; pictures are then
    // composited onto it directly, which is several times faster than SDL's own blending.
    Renderer(SDL_Renderer* target, Platform& platform, SDL_Surface* surface = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* target() const { return target_; }
    Platform& platform() const { return platform_; }

    // One frame: its list built, then drawn (the screen cleared first unless an opaque picture
    // covers it).
    void drawFrame(const Viewport& viewport);
    // The same, but only when the frame's list differs from the last one drawn, or `redraw`
    // (the target lost what it showed); answers whether it drew.
    bool drawChanged(const Viewport& viewport, bool redraw);
    // The list of the last frame drawn.
    const DrawList& frameList() const { return list_; }
    // Every command of a list, in order, over what is on the target.
    void draw(const DrawList& list);

    // The primitives the commands are drawn with, in local units of the transform `m`.
    void fillRect(const Affine& m, const Rect& r, Color color);
    void fillRoundedRect(const Affine& m, const Rect& r, double radius, Color color);
    void strokeRoundedRect(const Affine& m, const Rect& r, double radius, double width, Color c);
    void fillCircle(const Affine& m, Point centre, double radius, Color color);
    void strokeCircle(const Affine& m, Point centre, double radius, double width, Color color);
    void strokePolyline(const Affine& m, std::span<const Point> points, double width, Color color,
                        bool closed = false);
    void drawTexture(const Affine& m, const Rect& r, SDL_Texture* texture, const SDL_Rect* source,
                     Color color);
    // The texture of an image file below the resource directory (nullptr when it will not load).
    SDL_Texture* imageTexture(const std::string& path, int* width = nullptr, int* height = nullptr);
    // A texture drawn one texel a pixel when `m` scales by `scale`, its top-left corner at a
    // local point; stretched otherwise.
    void drawTextureAt(const Affine& m, Point topLeft, double scale, SDL_Texture* texture,
                       Color color);
    // The image resampled to a size in pixels, kept for `owner` (the software renderer would
    // resample it on every frame otherwise, and without smoothing); the image itself elsewhere.
    SDL_Texture* imageAtSize(const DisplayObject& owner, const std::string& path, int width,
                             int height);
    // The texture kept for an object at `version` and `scale` (nullptr when there is none, or
    // it is of another version, or of another scale and old enough to be remade), and keeping
    // a new one made from a surface. Kept while the object is drawn.
    SDL_Texture* cachedTexture(const DisplayObject& owner, std::uint64_t version,
                               double scale = 0.0, double* keptScale = nullptr);
    SDL_Texture* storeTexture(const DisplayObject& owner, std::uint64_t version,
                              SDL_Surface* surface, double scale = 0.0);

    // Clipping in pixels; nested clips intersect.
    void pushClip(const Affine& m, const Rect& r);
    void popClip();

    // Frames drawn so far.
    std::uint64_t frameNumber() const { return frame_; }

    struct Caches;

  private:
    class Commands;  // the list's commands, drawn through the primitives
    void drawImage(const DrawCommand& c);
    void drawImagePart(const DrawCommand& c);
    void drawText(const DrawCommand& c);
    void drawSnapshot(const DrawCommand& c);
    bool opaqueImage(const std::string& path);
    void submit(SDL_Texture* texture);
    SDL_Texture* makeTexture(SDL_Surface* surface);
    void destroyTexture(SDL_Texture* texture);
    bool compositeDirectly(const Point& p0, const Point& p1, SDL_Texture* texture,
                           const SDL_Rect* source, SDL_Color c);
    bool software() const;

  public:
    bool isSoftware() const { return software_; }

  private:
    void fillSpans(SDL_Color c);
    void setDrawColour(SDL_Color c);
    void fillRoundedRows(const Rect& box, double rx, double ry, SDL_Color c);
    SDL_Rect visibleArea() const;
    void dropStale();

    SDL_Renderer* target_;
    Platform& platform_;
    std::unique_ptr<Caches> caches_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Point> path_;
    std::vector<SDL_FRect> spans_;
    std::vector<SDL_Rect> clips_;
    std::uint64_t frame_ = 0;
    bool software_ = false;
    SDL_Surface* direct_ = nullptr;
    DrawList list_;
    DrawList next_;  // the frame being built, until it is drawn
    DrawListBuilder builder_;
    OpaqueImage opaque_;
};

// Premultiplied float pixels as a new ARGB surface with straight alpha (the caller frees it).
SDL_Surface* surfaceFromRaster(const Raster& raster);

// Renders the current frame off screen with the software renderer, at the window's size in
// pixels (the device's screen size) unless given, and writes it as a PNG. Works without a
// display. False with a message when the file cannot be written.
bool writeScreenshot(Platform& platform, const std::filesystem::path& file, std::string& error,
                     int pixelWidth = 0, int pixelHeight = 0);
// Adds the script command "shot FILE.png", which writes the frame as writeScreenshot does.
void addShotCommand(Platform& platform);

// The same frame as a new RGBA surface (the caller frees it).
SDL_Surface* renderOffscreen(Platform& platform, int pixelWidth, int pixelHeight);

}  // namespace plat::sdl
