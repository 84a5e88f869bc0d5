/*
 * Draws the display tree onto the page's canvas, one drawFrame per frame. Starting from the stage
 * with the viewport's transform, drawTree multiplies each object's transform and alpha into its
 * parent's, and drawObject issues the host calls for its kind, going back to drawTree for
 * children. Pictures load asynchronously: image() starts a load, imageLoaded() records how it
 * ended, and until it is ready the object is skipped. Pictures, snapshot pixels and text offsets
 * are cached, stamped with the frame that last used them and swept by dropStale. Pictures and
 * snapshots draw their host ids from one counter, so the ids never collide.
 */
#include "platform/backends/web/WebRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/backends/web/WebAlerts.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/Circle.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/Line.hpp"
#include "platform/display/Rectangle.hpp"
#include "platform/display/RoundedRectangle.hpp"
#include "platform/display/ScrollView.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/media/Text.hpp"

namespace plat::web {

namespace {

constexpr std::uint64_t kSweepPeriod = 120;  // frames between looks for unused pictures
constexpr std::uint64_t kKeepUnused = 600;   // frames a picture is kept after its last use
const Color kScrollBar{0.0f, 0.0f, 0.0f, 0.45f};
constexpr double kScrollBarRadius = 2.0;  // content units

// The busy indicator: a ring of dots, the brightest going round once a second.
constexpr int kBusyDots = 12;
// The dots' centres lie on this circle. The dark panel reaches twice as far, 36 units each way,
// which leaves 15 units beyond the dots' outer edge at 21.
constexpr double kBusyRadius = 18.0;
constexpr double kBusyDotRadius = 3.0;
constexpr double kBusyPeriod = 1000.0;  // ms a turn

// A suffix on a text's font file that asks for bold; drawText cuts it off before naming the family
// to the host.
constexpr const char* kBoldMark = ":bold";

// Folds the tint and the tree's alpha into the colour itself: a fill alpha of 0.8 with tint alpha
// 0.5 and tree alpha 0.5 comes out as 0.2. The canvas alpha must therefore be 1 when such a colour
// is drawn, or the fading would count twice.
Color shaded(Color c, const DisplayObject& o, double alpha) {
    return {c.r * o.tint.r, c.g * o.tint.g, c.b * o.tint.b,
            static_cast<float>(c.a * o.tint.a * alpha)};
}

// Draws in the shape's own coordinates and leaves placing to the transform. The fill goes first so
// that the outline lies on top of it.
void drawShape(const Shape& shape, const Affine& m, double alpha) {
    Rect box = shape.localBounds();
    Color fill = shaded(shape.fillColor, shape, alpha);
    Color stroke = shaded(shape.strokeColor, shape, alpha);
    bool stroked = shape.strokeWidth > 0;
    host::setTransform(m);
    switch (shape.kind()) {
        case DisplayKind::Rect:
            if (shape.hasFill) host::fillRect(box, fill);
            if (stroked) host::strokeRect(box, shape.strokeWidth, stroke);
            break;
        case DisplayKind::RoundedRect: {
            double radius = static_cast<const RoundedRectangle&>(shape).cornerRadius;
            // Corners cannot take more than half the shorter side: a 100 by 40 box with radius 30
            // is drawn with 20. A negative radius becomes 0.
            radius = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
            if (shape.hasFill) host::fillRoundRect(box, radius, fill);
            if (stroked) host::strokeRoundRect(box, radius, shape.strokeWidth, stroke);
            break;
        }
        case DisplayKind::Circle: {
            Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
            double radius = static_cast<const Circle&>(shape).radius();
            if (shape.hasFill) host::fillCircle(centre, radius, fill);
            if (stroked) host::strokeCircle(centre, radius, shape.strokeWidth, stroke);
            break;
        }
        case DisplayKind::Line:
            host::polyline(static_cast<const Line&>(shape).points(), shape.strokeWidth, stroke);
            break;
        default:
            break;
    }
}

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

// Keeps no state of its own: the position of the bright dot follows from the platform's clock
// alone, so a skipped frame does not slow the turn.
void drawBusyIndicator(Platform& platform, const Affine& content) {
    const BusyIndicator* busy = platform.find<BusyIndicator>();
    if (!busy || !busy->showing()) return;
    const ContentArea& area = platform.content();
    Point centre{area.width / 2, area.height / 2};
    // The objects drawn before leave their own transform and alpha on the canvas, so both are set
    // afresh.
    host::setTransform(content);
    host::setAlpha(1.0);
    host::fillRoundRect({centre.x - 2 * kBusyRadius, centre.y - 2 * kBusyRadius,
                         centre.x + 2 * kBusyRadius, centre.y + 2 * kBusyRadius},
                        8.0, Color(0, 0, 0, 0.6f));
    // The remainder keeps turn below 1 and lead within 0 to 11. At 2250 ms turn is 0.25 and lead
    // is 3, the dot at three o'clock.
    double turn = std::fmod(platform.now(), kBusyPeriod) / kBusyPeriod;
    int lead = static_cast<int>(turn * kBusyDots);
    for (int i = 0; i < kBusyDots; ++i) {
        // The quarter turn taken off puts dot 0 at the top; as y grows downwards, higher numbers
        // go round clockwise.
        double angle = 2 * std::numbers::pi * i / kBusyDots - std::numbers::pi / 2;
        // Counts how many dots back from the lead this one is; adding kBusyDots first keeps the
        // remainder from going negative. With lead 3, dot 3 gets opacity 1, dot 2 about 0.94, and
        // dot 4, eleven behind, about 0.31.
        int behind = (lead - i + kBusyDots) % kBusyDots;
        float shade = 1.0f - static_cast<float>(behind) / kBusyDots;
        host::fillCircle(
            {centre.x + kBusyRadius * std::cos(angle), centre.y + kBusyRadius * std::sin(angle)},
            kBusyDotRadius, Color(1, 1, 1, 0.25f + 0.75f * shade));
    }
}

}  // namespace

// Takes the smaller of the two scales so the whole content fits, and splits the spare pixels
// evenly. Content of 600 by 400 on 1280 by 720 gives min(2.13, 1.8) = 1.8, x = 100 and y = 0. A
// side below 1 counts as 1 in the division, so empty content cannot divide by zero.
Viewport Viewport::fit(const ContentArea& content, double pixelWidth, double pixelHeight) {
    Viewport v;
    double sx = pixelWidth / std::max(content.width, 1.0);
    double sy = pixelHeight / std::max(content.height, 1.0);
    v.scale = std::min(sx, sy);
    v.x = (pixelWidth - content.width * v.scale) / 2.0;
    v.y = (pixelHeight - content.height * v.scale) / 2.0;
    return v;
}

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

// Settles a load by id. An id that is not being waited for, such as one reported a second time, is
// ignored.
void Renderer::imageLoaded(int id, bool ok) {
    auto it = loading_.find(id);
    if (it == loading_.end()) return;
    auto picture = pictures_.find(it->second);
    if (picture != pictures_.end()) {
        picture->second.ready = ok;
        picture->second.failed = !ok;
    }
    loading_.erase(it);
}

void Renderer::drawFrame(const Viewport& viewport) {
    Affine content = viewport.transform();
    const ContentArea& area = platform_.content();
    host::beginFrame();
    host::save();
    host::setTransform(content);
    // Set in content units under the content transform, this keeps objects that reach past the
    // content area out of the margins. The restore below lifts it again.
    host::clipRect({0, 0, area.width, area.height});
    // Later drawing covers earlier, so the order matters: the stage, then the busy indicator, then
    // the alert cards above everything.
    drawTree(platform_.stage(), content, 1.0);
    drawBusyIndicator(platform_, content);
    platform_.get<AlertCards>().draw(*this, content);
    host::restore();
    host::endFrame();
    // Counted after drawing, so whatever this frame used is just one frame old when the sweep
    // looks at it.
    ++frame_;
    if (frame_ % kSweepPeriod == 0) dropStale();
}

// Measuring a line is a call to the page, so the horizontal offsets are kept per Text and measured
// again only when one of the values compared below has changed.
void Renderer::drawText(const Text& text, const Affine& m, double alpha) {
    if (!text.hasFont() || text.text().empty()) return;
    const TextOptions& o = text.options();
    const std::string& file = text.fontFile();
    std::string_view mark(kBoldMark);
    // "Serif:bold" gives family "Serif" in bold. The strict comparison leaves a name that is
    // nothing but the mark as it is, so the family never ends up empty through the cut.
    bool bold = file.size() > mark.size() &&
                file.compare(file.size() - mark.size(), mark.size(), mark) == 0;
    std::string_view family(file.data(), bold ? file.size() - mark.size() : file.size());
    Rect box = text.localBounds();
    const auto& lines = text.lines();
    LineOffsets& kept = lineOffsets_[&text];
    kept.lastDrawn = frame_;
    if (kept.text != text.text() || kept.fontSize != o.fontSize || kept.width != box.width() ||
        kept.align != static_cast<int>(o.align) || kept.offsets.size() != lines.size()) {
        kept.text = text.text();
        kept.fontSize = o.fontSize;
        kept.width = box.width();
        kept.align = static_cast<int>(o.align);
        kept.offsets.assign(lines.size(), 0.0);
        // Left-aligned text fails the condition at once and keeps its zero offsets without any
        // measuring.
        for (std::size_t i = 0; o.align != TextAlign::Left && i < lines.size(); ++i) {
            double width = host::measureText(lines[i], std::string(family), bold, o.fontSize);
            // In a box 200 wide, a line of 140 starts at 30 when centred and at 60 when
            // right-aligned. A line wider than the box gets a negative offset and sticks out on
            // the left.
            kept.offsets[i] =
                o.align == TextAlign::Center ? (box.width() - width) / 2.0 : box.width() - width;
        }
    }
    Color fill = text.fillColor();
    Color colour(fill.r * text.tint.r, fill.g * text.tint.g, fill.b * text.tint.b,
                 static_cast<float>(fill.a * text.tint.a * alpha));
    host::setTransform(m);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but still takes its height, because the position below comes
        // from the line's index.
        if (lines[i].empty()) continue;
        host::fillText(
            lines[i], family, bold, o.fontSize,
            {box.xMin + kept.offsets[i], box.yMin + text.lineHeight() * static_cast<double>(i)},
            colour);
    }
}

// An invisible or fully transparent object ends the walk here, with its whole subtree. Alpha
// multiplies downwards, 0.5 within 0.5 giving 0.25, and applies to each object separately:
// overlapping children of a half-faded group show through one another.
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

// The clip is given in the group's own coordinates, so its transform must be set first. Children
// set their own transforms while the clip stays, until the restore.
void Renderer::drawClipped(const Group& g, const Affine& m, double alpha) {
    host::save();
    host::setTransform(m);
    host::clipRect(g.localBounds());
    drawChildren(g, m, alpha);
    host::restore();
}

void Renderer::drawScrollView(const ScrollView& view, const Affine& m, double alpha) {
    Rect box = view.viewport();
    if (!view.options().hideBackground) {
        host::setTransform(m);
        host::setAlpha(1.0);
        host::fillRect(box, shaded(view.options().backgroundColor, view, alpha));
    }
    // Background before and bars after: both lie outside the save and restore, so the bars cover
    // the children and are not cut by their clip.
    drawClipped(view, m, alpha);
    if (view.options().hideScrollBar) return;
    Color bar = kScrollBar;
    bar.a = static_cast<float>(bar.a * alpha);
    host::setTransform(m);
    for (Rect r : {view.verticalBar(), view.horizontalBar()}) {
        if (r.width() > 0 && r.height() > 0) host::fillRoundRect(r, kScrollBarRadius, bar);
    }
}

void Renderer::drawObject(const DisplayObject& o, const Affine& m, double alpha) {
    // An image or snapshot drawn earlier leaves its alpha on the canvas; shapes and text carry
    // theirs in the colour and need 1 here.
    host::setAlpha(1.0);
    switch (o.kind()) {
        case DisplayKind::Group:
            drawChildren(static_cast<const Group&>(o), m, alpha);
            break;
        case DisplayKind::Text:
            if (auto* text = dynamic_cast<const Text*>(&o)) drawText(*text, m, alpha);
            break;
        case DisplayKind::Snapshot:
            if (auto* snap = dynamic_cast<const Snapshot*>(&o)) {
                // A snapshot renders its pixels lazily on first use; drawing is that use.
                auto& snapshot = const_cast<Snapshot&>(*snap);
                auto& kept = snapshots_[&o];
                // Uploads when the pixels have yet to be rendered, or when there is no host image:
                // at the first drawing, or after dropStale released the old one. Otherwise the
                // kept image is reused.
                if (!snapshot.isRendered() || kept.id == 0) {
                    const Raster& raster = snapshot.pixels();
                    if (kept.id == 0) kept.id = nextId_++;
                    host::imageFromPixels(kept.id, straightBytes(raster), raster.width(),
                                          raster.height());
                }
                kept.lastDrawn = frame_;
                const Raster& raster = snapshot.pixels();
                Rect box = snapshot.localBounds();
                // Turns raster pixels into content units: a raster 300 pixels wide at 2 pixels a
                // unit covers 150 units.
                double unit = snapshot.pixelsPerUnit();
                host::setTransform(m);
                host::setAlpha(alpha * snapshot.tint.a);
                host::drawImage(kept.id, {0, 0, double(raster.width()), double(raster.height())},
                                {box.xMin, box.yMin, box.xMin + raster.width() / unit,
                                 box.yMin + raster.height() / unit},
                                snapshot.tint);
            }
            break;
        case DisplayKind::Rect:
        case DisplayKind::RoundedRect:
        case DisplayKind::Circle:
        case DisplayKind::Line:
            if (auto* shape = dynamic_cast<const Shape*>(&o)) drawShape(*shape, m, alpha);
            break;
        case DisplayKind::Image:
            if (auto* picture = dynamic_cast<const Image*>(&o)) {
                int id = image(picture->path());
                // Still loading or failed: nothing is drawn this time, and the next frame asks
                // again.
                if (id == 0) break;
                Size size = picture->sourceSize();
                host::setTransform(m);
                host::setAlpha(alpha * o.tint.a);
                host::drawImage(id, {0, 0, size.width, size.height}, picture->localBounds(),
                                o.tint);
            }
            break;
        case DisplayKind::Sprite:
            if (auto* sprite = dynamic_cast<const Sprite*>(&o)) {
                const auto& sheet = sprite->sheet();
                if (!sheet) break;
                // Pictures are cached by path, so sprites sharing a sheet also share one host
                // image and differ only in the frame rectangle.
                int id = image(sheet->path());
                if (id == 0) break;
                host::setTransform(m);
                host::setAlpha(alpha * o.tint.a);
                host::drawImage(id, sheet->frameRect(sprite->sheetFrame()), sprite->localBounds(),
                                o.tint);
            }
            break;
        case DisplayKind::Container:
            if (auto* group = dynamic_cast<const Group*>(&o)) drawClipped(*group, m, alpha);
            break;
        case DisplayKind::ScrollView:
            if (auto* view = dynamic_cast<const ScrollView*>(&o)) drawScrollView(*view, m, alpha);
            break;
        case DisplayKind::Native:
            // Web views are the page's own overlay frames, above the canvas.
            break;
        // A kind not listed still shows its children if it is a group, without clipping.
        default:
            if (auto* group = dynamic_cast<const Group*>(&o)) drawChildren(*group, m, alpha);
            break;
    }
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
