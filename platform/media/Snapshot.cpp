/*
 * Draws a tree of display objects into a float raster on the CPU, blurs it and saves it as PNG.
 * Raster keeps its colours premultiplied by alpha, which blending and blurring rely on; savePng
 * divides the alpha out again. Snapshot owns a group and renders it through renderSoftware when
 * pixels() is asked for, then keeps the result until setBlur or setSize marks it stale.
 */
#include "platform/media/Snapshot.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "platform/core/Platform.hpp"
#include "platform/media/PngFile.hpp"
#include "platform/media/Text.hpp"

namespace plat {

namespace fs = std::filesystem;

// --- Raster ---

Raster::Raster(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      data_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0.0f) {}

// Source-over blending with premultiplied colour. Red at opacity 0.5 and coverage 0.5 on an empty
// pixel stores red 0.25 and alpha 0.25. Points outside the raster are ignored, so callers need not
// clip.
void Raster::blend(int x, int y, Color color, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float a = color.a * coverage;
    float* p = pixel(x, y);
    float keep = 1.0f - a;
    p[0] = color.r * a + p[0] * keep;
    p[1] = color.g * a + p[1] * keep;
    p[2] = color.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

namespace {

// Gives 2 * (size / 2) + 1 weights, so sizes 4 and 5 both give five. They are scaled to add up to
// 1, which keeps the brightness: size 3 with sigma 1 gives about 0.274, 0.452, 0.274. A sigma of 0
// or less puts all the weight on the centre and changes nothing.
std::vector<float> gaussianKernel(int size, double sigma) {
    int radius = size / 2;
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        double w = sigma > 0.0 ? std::exp(-(i * i) / (2.0 * sigma * sigma)) : (i == 0 ? 1.0 : 0.0);
        kernel[static_cast<std::size_t>(i + radius)] = static_cast<float>(w);
        sum += w;
    }
    for (float& w : kernel)
        w = static_cast<float>(w / sum);
    return kernel;
}

// One pass along rows (step 4 floats) or columns (step one row), from `in` into `out`.
void blurPass(const std::vector<float>& in, std::vector<float>& out, int length, int lines,
              std::size_t along, std::size_t across, const std::vector<float>& kernel) {
    int radius = static_cast<int>(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        std::size_t base = static_cast<std::size_t>(line) * across;
        for (int i = 0; i < length; ++i) {
            float acc[4] = {0, 0, 0, 0};
            // Pixels beyond the ends count as transparent: the window is clipped but its weights
            // are not scaled up, so the image fades towards its borders. boxPass treats its ends
            // the same way.
            int from = std::max(0, i - radius), to = std::min(length - 1, i + radius);
            for (int k = from; k <= to; ++k) {
                float w = kernel[static_cast<std::size_t>(k - i + radius)];
                const float* src = &in[base + static_cast<std::size_t>(k) * along];
                for (int c = 0; c < 4; ++c)
                    acc[c] += w * src[c];
            }
            float* dst = &out[base + static_cast<std::size_t>(i) * along];
            for (int c = 0; c < 4; ++c)
                dst[c] = acc[c];
        }
    }
}

// A kernel whose edge weight is this close to its centre weight is blurred as a box: a
// running sum per line instead of a sum per pixel, and no visible difference.
constexpr float kFlatKernel = 0.999f;

void boxPass(const std::vector<float>& in, std::vector<float>& out, int length, int lines,
             std::size_t along, std::size_t across, const std::vector<float>& kernel) {
    int radius = static_cast<int>(kernel.size() / 2);
    float weight = 1.0f / static_cast<float>(kernel.size());
    for (int line = 0; line < lines; ++line) {
        std::size_t base = static_cast<std::size_t>(line) * across;
        auto at = [&](int i) { return &in[base + static_cast<std::size_t>(i) * along]; };
        float acc[4] = {0, 0, 0, 0};
        // Starts with the window of pixel 0, which is pixels 0 to radius. With radius 2 that is
        // 0..2; the step from pixel 2 to pixel 3 adds pixel 5 and drops pixel 0.
        for (int k = 0; k <= std::min(radius, length - 1); ++k) {
            for (int c = 0; c < 4; ++c)
                acc[c] += at(k)[c];
        }
        for (int i = 0; i < length; ++i) {
            float* dst = &out[base + static_cast<std::size_t>(i) * along];
            // Adding and subtracting floats can leave the sum slightly below zero where the image
            // is empty.
            for (int c = 0; c < 4; ++c)
                dst[c] = std::max(0.0f, acc[c] * weight);
            int enter = i + radius + 1, leave = i - radius;
            if (enter < length) {
                for (int c = 0; c < 4; ++c)
                    acc[c] += at(enter)[c];
            }
            if (leave >= 0) {
                for (int c = 0; c < 4; ++c)
                    acc[c] -= at(leave)[c];
            }
        }
    }
}

}  // namespace

void Raster::blurGaussian(int size, double sigma) {
    if (size <= 1 || width_ == 0 || height_ == 0) return;
    std::vector<float> kernel = gaussianKernel(size, sigma);
    std::vector<float> scratch(data_.size());
    std::size_t row = static_cast<std::size_t>(width_) * 4;
    // The last weight is the edge, the middle one the centre. For size 5, sigma 100 gives a ratio
    // of about 0.9998 and the box; sigma 10 gives about 0.98 and the full kernel.
    bool flat = kernel.back() >= kernel[kernel.size() / 2] * kFlatKernel;
    auto pass = flat ? boxPass : blurPass;
    // A Gaussian separates into a pass along the rows and one along the columns. The second swaps
    // length with lines and the two strides, and brings the result back into data_. Each pass
    // needs separate buffers, since it still reads pixels around those it has written.
    pass(data_, scratch, width_, height_, 4, row, kernel);
    pass(scratch, data_, height_, width_, row, 4, kernel);
}

FileResult Raster::savePng(const fs::path& path) const {
    if (width_ == 0 || height_ == 0) return {false, "empty image"};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width_) *
                                     static_cast<std::size_t>(height_) * 4);
    auto toByte = [](float v) {
        // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128, not 127.
        return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float* p = pixel(x, y);
            unsigned char* out = &bytes[index(x, y)];
            float a = p[3];
            for (int c = 0; c < 3; ++c)
                out[c] = toByte(a > 0.0f ? p[c] / a : 0.0f);
            out[3] = toByte(a);
        }
    }
    // The image is written beside its target and renamed once complete, so a failed write leaves a
    // file already at path as it was.
    fs::path partial = path;
    partial += ".partial";
    FileResult written = writePngFile(partial, bytes, width_, height_);
    if (!written.ok) return written;
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) return {false, ec.message()};
    return {true, {}};
}

// --- software rendering ---

void renderSoftware(const DisplayObject& object, Raster& target, double originX, double originY,
                    double scale, double opacity) {
    if (!object.isVisible || object.isRemoved()) return;
    // Opacities multiply down the tree, so a group at 0.5 holding a text at 0.5 draws it at 0.25,
    // and a group at 0 skips all its children.
    double alpha = opacity * object.alpha;
    if (alpha <= 0.0) return;
    if (object.kind() == DisplayKind::Group) {
        const auto& group = static_cast<const Group&>(object);
        for (const DisplayPtr& child : group.children()) {
            renderSoftware(*child, target, originX + object.x * scale, originY + object.y * scale,
                           scale, alpha);
        }
        return;
    }
    if (object.kind() == DisplayKind::Text) {
        // The box corner is relative to the text's own position. With origin 100, scale 2, x 5 and
        // xMin -3 the text is drawn from 100 + (5 - 3) * 2 = 104.
        Rect box = object.localBounds();
        static_cast<const Text&>(object).drawInto(target, originX + (object.x + box.xMin) * scale,
                                                  originY + (object.y + box.yMin) * scale, scale,
                                                  alpha);
    }
}

// --- Snapshot ---

Snapshot::Snapshot(double width, double height, double pixelsPerUnit)
    : DisplayObject(DisplayKind::Snapshot),
      group_(std::make_shared<Group>()),
      scale_(pixelsPerUnit > 0.0 ? pixelsPerUnit : 1.0) {
    width_ = width;
    height_ = height;
}

// The device's content scale makes the raster match the screen's pixels. Without a parent, the
// returned pointer is the snapshot's only owner.
std::shared_ptr<Snapshot> Snapshot::create(Platform& platform, double width, double height,
                                           Group* parent) {
    auto snapshot = std::make_shared<Snapshot>(width, height, platform.device().contentScale);
    if (parent) parent->insert(snapshot);
    return snapshot;
}

// Only marks the raster stale; the work waits for the next pixels(), so several changes in a row
// cost one render.
void Snapshot::setBlur(GaussianBlur blur) {
    blur_ = blur;
    rendered_ = false;
}

void Snapshot::setSize(double w, double h) {
    DisplayObject::setSize(w, h);
    rendered_ = false;
}

// The reference is to the snapshot's own raster, whose content is replaced by the next render
// after a change.
const Raster& Snapshot::pixels() {
    if (rendered_) return raster_;
    // Rounded up so that a fraction of a pixel at the edge is kept: 10.5 units at scale 1.5 make
    // 15.75, so 16 pixels.
    int w = static_cast<int>(std::ceil(width_ * scale_));
    int h = static_cast<int>(std::ceil(height_ * scale_));
    raster_ = Raster(w, h);
    // The group's origin lies at the centre of the raster, so children at negative coordinates
    // show in its left and upper half.
    renderSoftware(*group_, raster_, w / 2.0, h / 2.0, scale_, 1.0);
    // The blur runs on the scaled raster, so its size and sigma count raster pixels, not units.
    raster_.blurGaussian(blur_.size, blur_.sigma);
    rendered_ = true;
    ++renders_;
    return raster_;
}

}  // namespace plat
