// Off-screen rendering: a raster of premultiplied RGBA pixels, and the snapshot object that
// renders the objects of its own group into one, optionally blurred, to show or to save.
//
// A snapshot has a fixed size in content units; its group's origin is the snapshot's centre,
// and whatever lies outside the snapshot is cut off. Its pixels are rendered on first use and
// kept until invalidate(), so a blur costs once per snapshot, not once per frame. The software
// renderer draws texts, rectangles and groups of them: what glowing texts need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/Files.hpp"

namespace plat {

class Platform;

// Pixels as premultiplied red, green, blue, alpha fractions, row by row from the top.
class Raster {
  public:
    Raster() = default;
    Raster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const float* pixel(int x, int y) const { return &data_[index(x, y)]; }
    float* pixel(int x, int y) { return &data_[index(x, y)]; }

    // Source-over blend of a colour with coverage `coverage` (0..1) at (x, y); off-raster
    // pixels are ignored.
    void blend(int x, int y, Color color, float coverage);
    // Separable Gaussian blur over `size` pixels with deviation `sigma` (pixels), in both
    // directions; outside the raster counts as transparent.
    void blurGaussian(int size, double sigma);
    // PNG with alpha (straight, not premultiplied), written beside the target and renamed.
    FileResult savePng(const std::filesystem::path& path) const;

  private:
    std::size_t index(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               4;
    }
    int width_ = 0, height_ = 0;
    std::vector<float> data_;
};

struct GaussianBlur {
    int size = 0;        // kernel length, pixels; 0: no blur
    double sigma = 0.0;  // pixels
};

class Snapshot : public DisplayObject {
  public:
    // `pixelsPerUnit` sets the raster's resolution (the device's content scale).
    Snapshot(double width, double height, double pixelsPerUnit);
    static std::shared_ptr<Snapshot> create(Platform& platform, double width, double height,
                                            Group* parent = nullptr);

    // The objects the snapshot renders; not part of the display tree.
    Group& group() { return *group_; }
    const GroupPtr& groupPtr() const { return group_; }
    void setBlur(GaussianBlur blur);
    const GaussianBlur& blur() const { return blur_; }
    double pixelsPerUnit() const { return scale_; }

    // The rendered (and blurred) pixels; rendered at the first call after a change.
    const Raster& pixels();
    bool isRendered() const { return rendered_; }
    void invalidate() { rendered_ = false; }
    FileResult savePng(const std::filesystem::path& path) { return pixels().savePng(path); }

    void setSize(double w, double h) override;
    // The rendering it shows once drawn: the next one while it waits to be rendered.
    std::uint64_t drawVersion() const override { return rendered_ ? renders_ : renders_ + 1; }

  private:
    GroupPtr group_;
    GaussianBlur blur_;
    double scale_;
    Raster raster_;
    bool rendered_ = false;
    std::uint64_t renders_ = 0;
};

using SnapshotPtr = std::shared_ptr<Snapshot>;

// Renders `object` (and, for groups, its children) into `target`; `originX/Y` is the pixel
// where the parent's origin lies, `scale` pixels per content unit.
void renderSoftware(const DisplayObject& object, Raster& target, double originX, double originY,
                    double scale, double opacity);

}  // namespace plat
