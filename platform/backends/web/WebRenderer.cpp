#include "platform/backends/web/WebRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/backends/web/WebAlerts.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/Overlays.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

namespace plat::web {

namespace {

constexpr std::uint64_t kSweepPeriod = 120;  // frames between looks for unused pictures
constexpr std::uint64_t kKeepUnused = 600;   // frames a picture is kept after its last use
// A suffix on a text's font file that asks for bold; drawText cuts it off before naming the family
// to the host.
constexpr const char* kBoldMark = ":bold";

// Premultiplied float pixels as straight-alpha bytes.
std::vector<unsigned char> straightBytes(const Raster& raster) {
    // Both sides are widened before multiplying, so the product is not computed in int. Four bytes
    // a pixel, row after row.
    std::vector<unsigned char> out(static_cast<std::size_t>(raster.width()) *
                                   static_cast<std::size_t>(raster.height()) * 4);
    std::size_t k = 0;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            const float* p = raster.pixel(x, y);
            float a = std::clamp(p[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c) {
                // Dividing by alpha undoes the premultiplication: 0.25 at alpha 0.5 is a straight
                // 0.5, stored as 128. A fully transparent pixel has no colour to recover and
                // becomes black rather than dividing by zero.
                float s = a > 0 ? std::clamp(p[c] / a, 0.0f, 1.0f) : 0.0f;
                out[k++] = static_cast<unsigned char>(std::lround(s * 255.0f));
            }
            out[k++] = static_cast<unsigned char>(std::lround(a * 255.0f));
        }
    }
    return out;
}

}  // namespace

Renderer::Renderer(Platform& platform) : platform_(platform) {}

// The host holds its images by id until told to let go, so each cached id is released here. Text
// offsets own nothing on the page.
Renderer::~Renderer() {
    for (auto& [path, picture] : pictures_)
        host::releaseImage(picture.id);
    for (auto& [object, pixels] : snapshots_)
        host::releaseImage(pixels.id);
}

// Returns the host id once the picture can be drawn and 0 before that, so no real id may be 0. The
// first request for a path starts the load; later ones find the entry and do not start another.
int Renderer::image(const std::string& path) {
    auto it = pictures_.find(path);
    if (it == pictures_.end()) {
        Picture picture;
        picture.id = nextId_++;
        it = pictures_.emplace(path, picture).first;
        // Noted before the host is asked, so the report of the outcome, which carries only the id,
        // can be traced back to the path.
        loading_[picture.id] = path;
        if (!path.empty() && path.front() == '/') {
            // A picture the app wrote itself: its bytes from the file system.
            auto bytes = Files::readWhole(path);
            if (bytes) {
                host::loadImageBytes(picture.id, *bytes, "image/png");
            } else {
                it->second.failed = true;
            }
        } else {
            host::loadImage(picture.id, "assets/" + host::encodePath(path));
        }
    }
    it->second.lastDrawn = frame_;
    return it->second.ready ? it->second.id : 0;
}

void Renderer::imageLoaded(int id, bool ok) {
    auto it = loading_.find(id);
    if (it == loading_.end()) return;
    auto picture = pictures_.find(it->second);
    if (picture != pictures_.end()) {
        picture->second.ready = ok;
        picture->second.failed = !ok;
        arrived_ = arrived_ || ok;
    }
    loading_.erase(it);
}

Renderer::LineOffsets& Renderer::layOut(const Text& text, const Rect& box) {
    const TextOptions& o = text.options();
    const auto& lines = text.lines();
    LineOffsets& kept = lineOffsets_[&text];
    kept.lastDrawn = frame_;
    if (kept.text != text.text() || kept.fontSize != text.fontSize() || kept.width != box.width() ||
        kept.align != static_cast<int>(o.align) || kept.offsets.size() != lines.size()) {
        const std::string& file = text.fontFile();
        std::string_view mark(kBoldMark);
        bool bold = file.size() > mark.size() &&
                    file.compare(file.size() - mark.size(), mark.size(), mark) == 0;
        std::string family(file.data(), bold ? file.size() - mark.size() : file.size());
        kept.text = text.text();
        kept.fontSize = text.fontSize();
        kept.width = box.width();
        kept.align = static_cast<int>(o.align);
        kept.offsets.assign(lines.size(), 0.0);
        kept.left = 0.0;
        kept.right = box.width();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            // Every line is measured, left-aligned ones too: how far a line reaches past its
            // box tells which pixels a change of the text touches.
            double width = host::measureText(lines[i], family, bold, text.fontSize());
            double offset = o.align == TextAlign::Center  ? (box.width() - width) / 2.0
                            : o.align == TextAlign::Right ? box.width() - width
                                                          : 0.0;
            kept.offsets[i] = offset;
            kept.left = std::min(kept.left, offset);
            kept.right = std::max(kept.right, offset + width);
        }
    }
    return kept;
}

Rect Renderer::ownBox(const DrawCommand& c) {
    const Rect& box = c.rect;
    if (c.op == DrawOp::Snapshot) {
        // Its pixels start at the box's corner and round up to whole pixels.
        const auto& snapshot = static_cast<const Snapshot&>(*c.object);
        double pixel = 1.0 / std::max(snapshot.pixelsPerUnit(), 1e-9);
        return {box.xMin, box.yMin, box.xMax + pixel, box.yMax + pixel};
    }
    const auto& text = static_cast<const Text&>(*c.object);
    if (!text.hasFont() || text.text().empty()) return {};
    const LineOffsets& kept = layOut(text, box);
    // Glyphs reach past their advances and line boxes (accents, descenders, a fallback font's
    // taller faces): half an em all round holds them.
    double pad = 0.5 * std::max(text.options().fontSize, text.fontSize());
    double bottom =
        std::max(box.yMax, box.yMin + text.lineHeight() * static_cast<double>(text.lines().size()));
    return {box.xMin + kept.left - pad, box.yMin - pad, box.xMin + kept.right + pad, bottom + pad};
}

void Renderer::keep(const DrawCommand& c) {
    if (c.op == DrawOp::Image || c.op == DrawOp::ImagePart) {
        image(*c.path);
    } else if (c.op == DrawOp::Snapshot) {
        auto it = snapshots_.find(c.object);
        if (it != snapshots_.end()) it->second.lastDrawn = frame_;
    }
}

void Renderer::drawText(const DrawCommand& c) {
    const auto& text = static_cast<const Text&>(*c.object);
    if (!text.hasFont() || text.text().empty()) return;
    const std::string& file = text.fontFile();
    std::string_view mark(kBoldMark);
    bool bold = file.size() > mark.size() &&
                file.compare(file.size() - mark.size(), mark.size(), mark) == 0;
    std::string_view family(file.data(), bold ? file.size() - mark.size() : file.size());
    const Rect& box = c.rect;
    const auto& lines = text.lines();
    const LineOffsets& kept = layOut(text, box);
    Color fill = text.fillColor();
    Color colour(fill.r * text.tint.r, fill.g * text.tint.g, fill.b * text.tint.b,
                 static_cast<float>(fill.a * text.tint.a * c.alpha));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // At the size the layout chose: a text shrunk to fit its box is drawn shrunk.
        host::fillText(
            lines[i], family, bold, text.fontSize(),
            {box.xMin + kept.offsets[i], box.yMin + text.lineHeight() * static_cast<double>(i)},
            colour);
    }
}

void Renderer::drawSnapshot(const DrawCommand& c) {
    // A snapshot renders its pixels lazily on first use; drawing is that use.
    auto& snapshot = const_cast<Snapshot&>(static_cast<const Snapshot&>(*c.object));
    auto& kept = snapshots_[c.object];
    if (!snapshot.isRendered() || kept.id == 0) {
        const Raster& raster = snapshot.pixels();
        if (kept.id == 0) kept.id = nextId_++;
        host::imageFromPixels(kept.id, straightBytes(raster), raster.width(), raster.height());
    }
    kept.lastDrawn = frame_;
    const Raster& raster = snapshot.pixels();
    const Rect& box = c.rect;
    double unit = snapshot.pixelsPerUnit();
    host::drawImage(
        kept.id, {0, 0, double(raster.width()), double(raster.height())},
        {box.xMin, box.yMin, box.xMin + raster.width() / unit, box.yMin + raster.height() / unit},
        c.color);
}

void Renderer::drawPicture(const DrawCommand& c) {
    int id = image(*c.path);
    if (id == 0) return;
    host::setTransform(c.transform);
    host::setAlpha(c.color.a);
    host::drawImage(id, c.source, c.rect, c.color);
}

// Each command sets the canvas's transform; shapes and texts carry their opacity in their
// colour, pictures take it as the canvas's.
// A part of a frame drawn again is drawn with the commands that reach it, and no others.
class Renderer::Canvas final : public DrawTarget {
  public:
    Canvas(Renderer& renderer, const Rect* part) : r_(renderer), part_(part) {}

  private:
    bool skip(const DrawCommand& c) {
        if (!part_) return false;
        const auto& commands = r_.list_.commands();
        auto i = static_cast<std::size_t>(&c - commands.data());
        if (overlaps(*part_, r_.extents_.extents()[i].box)) return false;
        r_.keep(c);
        return true;
    }
    static void shape(const DrawCommand& c) {
        host::setTransform(c.transform);
        host::setAlpha(1.0);
    }
    static void picture(const DrawCommand& c) {
        host::setTransform(c.transform);
        host::setAlpha(c.color.a);
    }
    void pushClip(const DrawCommand& c) override {
        host::save();
        shape(c);
        host::clipRect(c.rect);
    }
    void popClip() override { host::restore(); }
    void fillRect(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::fillRect(c.rect, c.color);
    }
    void strokeRect(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::strokeRect(c.rect, c.width, c.color);
    }
    // The page clamps corners to half the shorter side.
    void fillRoundedRect(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::fillRoundRect(c.rect, c.radius, c.color);
    }
    void strokeRoundedRect(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::strokeRoundRect(c.rect, c.radius, c.width, c.color);
    }
    void fillCircle(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::fillCircle(c.centre, c.radius, c.color);
    }
    void strokeCircle(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        host::strokeCircle(c.centre, c.radius, c.width, c.color);
    }
    void polyline(const DrawCommand& c, std::span<const Point> points) override {
        if (skip(c)) return;
        shape(c);
        r_.path_.assign(points.begin(), points.end());
        host::polyline(r_.path_, c.width, c.color);
    }
    void image(const DrawCommand& c) override {
        if (!skip(c)) r_.drawPicture(c);
    }
    void imagePart(const DrawCommand& c) override {
        if (!skip(c)) r_.drawPicture(c);
    }
    void text(const DrawCommand& c) override {
        if (skip(c)) return;
        shape(c);
        r_.drawText(c);
    }
    void snapshot(const DrawCommand& c) override {
        if (skip(c)) return;
        picture(c);
        r_.drawSnapshot(c);
    }

    Renderer& r_;
    const Rect* part_;
};

bool Renderer::drawChanged(const Viewport& viewport, bool redraw) {
    Affine content = viewport.transform();
    // The page's canvas keeps what it shows: nothing is left out of the list, and what did
    // not change is not drawn again.
    // Built beside the last frame's list and compared with it; the two swap their storage.
    builder_.beginFrame(next_, platform_, viewport, nullptr);
    addBusyIndicator(next_, platform_, content);
    addAlertCard(next_, platform_.get<AlertCards>(), platform_, content);
    DrawListBuilder::endFrame(next_);
    bool moved = viewport.scale != drawn_.scale || viewport.x != drawn_.x || viewport.y != drawn_.y;
    bool whole = redraw || arrived_ || frame_ == 0 || moved;
    if (!whole && next_ == list_) return false;
    const ContentArea& area = platform_.content();
    Rect canvas{0, 0, std::ceil(2 * viewport.x + area.width * viewport.scale),
                std::ceil(2 * viewport.y + area.height * viewport.scale)};
    bool exact =
        nextExtents_.measure(next_, canvas, [this](const DrawCommand& c) { return ownBox(c); });
    damage_.clear();
    bool partial = !whole && exact && extents_.exact();
    if (partial) addDamage(list_, extents_, next_, nextExtents_, damage_);
    // Past most of the canvas, clipping saves nothing.
    constexpr double kWholeShare = 0.6;
    if (damage_.area() > kWholeShare * canvas.width() * canvas.height()) partial = false;
    if (!partial) damage_.clear();
    arrived_ = false;
    drawn_ = viewport;
    std::swap(list_, next_);
    extents_.swap(nextExtents_);
    // What changed lies off the canvas or draws nothing.
    if (partial && damage_.empty()) return false;
    host::beginFrame(partial);
    if (partial) {
        // One part at a time, each clipped to its rectangle: a clip of one whole-pixel
        // rectangle costs the browser nothing, one of several is a mask on every command.
        for (const Rect& part : damage_.rects()) {
            host::beginPart(part);
            Canvas target(*this, &part);
            list_.drawOn(target);
            host::endPart();
        }
    } else {
        Canvas target(*this, nullptr);
        list_.drawOn(target);
    }
    host::endFrame();
    ++frame_;
    if (frame_ % kSweepPeriod == 0) dropStale();
    return true;
}

// Releases what has gone undrawn for long; an object drawn again later simply uploads or loads
// anew. Snapshot and text entries are keyed by address, and the objects may be gone by now, so the
// keys must not be dereferenced.
void Renderer::dropStale() {
    // With a sweep every 120 frames and a limit of more than 600, an entry goes between 601 and
    // 720 frames after its last use.
    auto stale = [this](std::uint64_t lastDrawn) { return frame_ - lastDrawn > kKeepUnused; };
    for (auto it = snapshots_.begin(); it != snapshots_.end();) {
        if (stale(it->second.lastDrawn)) {
            host::releaseImage(it->second.id);
            it = snapshots_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(lineOffsets_, [&](const auto& entry) { return stale(entry.second.lastDrawn); });
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        // A picture still being loaded is kept whatever its age, so that the host's report finds
        // its entry and the id is not released in the middle of the load.
        bool loading = loading_.count(it->second.id) != 0;
        if (!loading && stale(it->second.lastDrawn)) {
            host::releaseImage(it->second.id);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace plat::web
