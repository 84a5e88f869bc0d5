#include "LayoutCheck.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Snapshot.hpp"

namespace layout_check {

namespace {

using plat::DisplayKind;
using plat::DisplayObject;
using plat::Rect;

constexpr double kTolerance = 1.0;  // content units an edge may be off (rounding, hinting)
constexpr double kSmallPhonePixelsPerUnit = 375.0 / 400.0;  // a 667 x 375 phone
constexpr double kTextFloorPixels = 11, kTouchFloorPixels = 44;
constexpr double kTextFloor = kTextFloorPixels / kSmallPhonePixelsPerUnit;    // content units
constexpr double kTouchFloor = kTouchFloorPixels / kSmallPhonePixelsPerUnit;  // content units
constexpr double kInkWidening = 0.03;   // of a text's box width, what hinting may add to a line
constexpr int kCoveredPixels = 4;       // opaque source pixels under a text line that count
constexpr int kCoveredButtonArea = 12;  // square content units of a button under a picture
constexpr double kButtonArea = 0.1;     // of the screen's: the most a button covers

// Rounds to whole units, so an edge at 100.6 reads as 101. The buffer size bounds the output: a
// huge value is cut short.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string span(const Rect& r) {
    return "(" + number(r.xMin) + ".." + number(r.xMax) + ", " + number(r.yMin) + ".." +
           number(r.yMax) + ")";
}

// All four corners are mapped because a turned object moves each of them differently. The result
// is the upright box around them: a 10 by 10 square turned by 45 degrees gives about 14 by 14. The
// box starts inside out, so the first corner sets every side.
Rect toContent(const DisplayObject& o, const Rect& local) {
    Rect out{1e300, 1e300, -1e300, -1e300};
    for (plat::Point corner :
         {plat::Point{local.xMin, local.yMin}, plat::Point{local.xMax, local.yMin},
          plat::Point{local.xMin, local.yMax}, plat::Point{local.xMax, local.yMax}}) {
        plat::Point c = o.localToContent(corner);
        out.xMin = std::min(out.xMin, c.x);
        out.yMin = std::min(out.yMin, c.y);
        out.xMax = std::max(out.xMax, c.x);
        out.yMax = std::max(out.yMax, c.y);
    }
    return out;
}

// Rectangles that do not meet give an inside-out result: 0..10 and 20..30 become 20..10. Callers
// must expect this and test the size before using it as an area.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax),
            std::min(a.yMax, b.yMax)};
}

// The shared part must exceed `by` in both axes, so boxes that only touch do not overlap even when
// `by` is 0.
bool overlaps(const Rect& a, const Rect& b, double by) {
    Rect i = intersect(a, b);
    return i.width() > by && i.height() > by;
}

// How far `inner` runs out of `outer`, the largest of the four sides.
double overrun(const Rect& inner, const Rect& outer) {
    // An inner span 5..110 in an outer one 0..100 gives 10. The closing 0.0 makes anything inside
    // give 0, and callers free an axis by setting its outer sides to plus and minus 1e300.
    return std::max({outer.xMin - inner.xMin, inner.xMax - outer.xMax, outer.yMin - inner.yMin,
                     inner.yMax - outer.yMax, 0.0});
}

// One viewport above an item. Along an axis that scrolls, content may run out of the box, since
// scrolling can bring it in; along the other axis that counts as being cut.
struct Clip {
    Rect box;
    bool scrollsX = false, scrollsY = false;
    std::string name;
};

struct Item {
    const DisplayObject* object = nullptr;
    int order = 0;
    std::vector<Rect> lines;  // texts: drawn lines in content units, clipped by scrolling views
    std::vector<Rect> ink;    // texts: where the lines' glyphs leave ink, clipped the same way
    Rect box;                 // texts: the text's box; pictures: the whole picture
    std::vector<Clip> clips;
};

bool tappable(const DisplayObject& o) {
    return static_cast<bool>(o.onTouch) || static_cast<bool>(o.onTap);
}

bool isShape(const DisplayObject& o) {
    return o.kind() == DisplayKind::Rect || o.kind() == DisplayKind::RoundedRect ||
           o.kind() == DisplayKind::Circle;
}

bool isPicture(const DisplayObject& o) {
    return o.kind() == DisplayKind::Image || o.kind() == DisplayKind::Sprite;
}

struct Walk {
    double w = 0, h = 0;
    double pixelsPerUnit = 1;
    int order = 0;
    std::vector<Item> texts, pictures, targets;

    void visit(const DisplayObject& o, std::vector<Clip> clips) {
        if (o.isRemoved()) return;
        const bool shown = o.isVisible && o.alpha > 0.0;
        if (!shown && !o.isHitTestable) return;
        ++order;
        // What takes touches without being a picture: a shape, drawn or not (a hit area around
        // a smaller picture). Pictures are measured as pictures.
        if (tappable(o) && isShape(o))
            targets.push_back({&o, order, {}, {}, o.contentBounds(), clips});
        if (!shown) return;
        const DisplayKind kind = o.kind();
        // A veil over the whole screen (a pop-up's or the viewer's backdrop) makes what lies
        // under it the background of what comes next.
        if (kind == DisplayKind::Rect || kind == DisplayKind::RoundedRect) {
            const auto& shape = static_cast<const plat::Shape&>(o);
            Rect b = o.contentBounds();
            if (shape.hasFill && shape.fillColor.a * o.effectiveAlpha() >= 0.3 &&
                b.xMin <= kTolerance && b.yMin <= kTolerance && b.xMax >= w - kTolerance &&
                b.yMax >= h - kTolerance) {
                texts.clear();
                pictures.clear();
                targets.clear();
            }
        }
        if (kind == DisplayKind::Text) {
            const auto& text = static_cast<const plat::Text&>(o);
            Item item{&o, order, {}, {}, o.contentBounds(), clips};
            // A line clipped by the scrolling views it lies in; false when they hide it.
            auto clip = [&clips](Rect& line) {
                for (const Clip& c : clips) {
                    if (c.scrollsX) {
                        if (line.xMax <= c.box.xMin || line.xMin >= c.box.xMax) return false;
                        line.xMin = std::max(line.xMin, c.box.xMin);
                        line.xMax = std::min(line.xMax, c.box.xMax);
                    }
                    if (c.scrollsY) {
                        if (line.yMax <= c.box.yMin || line.yMin >= c.box.yMax) return false;
                        line.yMin = std::max(line.yMin, c.box.yMin);
                        line.yMax = std::min(line.yMax, c.box.yMax);
                    }
                }
                return true;
            };
            for (const Rect& local : text.lineBounds()) {
                Rect line = toContent(o, local);
                if (clip(line)) item.lines.push_back(line);
            }
            for (const Rect& local : text.inkBounds(pixelsPerUnit)) {
                Rect ink = toContent(o, local);
                if (clip(ink)) item.ink.push_back(ink);
            }
            if (!item.lines.empty()) texts.push_back(std::move(item));
            return;
        }
        if (isPicture(o)) {
            pictures.push_back({&o, order, {}, {}, o.contentBounds(), clips});
            return;
        }
        if (kind == DisplayKind::Snapshot) return;  // a glow: drawn from a text that is checked
        if (kind == DisplayKind::Container || kind == DisplayKind::ScrollView) {
            Clip c{o.contentBounds(), false, false, describe(o)};
            if (kind == DisplayKind::ScrollView) {
                const auto& view = static_cast<const plat::ScrollView&>(o);
                c.scrollsX = !view.options().horizontalScrollDisabled;
                c.scrollsY = !view.options().verticalScrollDisabled;
            }
            clips.push_back(c);
        }
        if (const auto* group = dynamic_cast<const plat::Group*>(&o)) {
            for (const plat::DisplayPtr& child : group->children())
                visit(*child, clips);
        }
    }
};

// The opaque part of a picture in content units; empty when it has none or cannot be read.
struct Opaque {
    // Borrowed from the AlphaMasks cache. It can be set while `any` is false, namely when the
    // picture was read but has no opaque pixel.
    const AlphaMasks::Mask* mask = nullptr;
    Rect bounds;
    bool any = false;
};

Opaque opaquePart(const DisplayObject& o, AlphaMasks& masks) {
    Opaque out;
    out.mask = masks.forObject(o);
    if (!out.mask) return out;
    const AlphaMasks::Mask& m = *out.mask;
    // The scan over all pixels runs once per mask, and its result is stored in the mask itself.
    // Every object showing the same picture then reuses it.
    if (!m.measured) {
        m.measured = true;
        // The limits start inside out. If no opaque pixel is found, x1 stays -1, which is the test
        // for an empty picture below.
        m.x0 = m.width, m.y0 = m.height, m.x1 = -1, m.y1 = -1;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                if (!m.opaqueAt(x, y)) continue;
                m.x0 = std::min(m.x0, x);
                m.y0 = std::min(m.y0, y);
                m.x1 = std::max(m.x1, x);
                m.y1 = std::max(m.y1, y);
            }
        }
    }
    const int x0 = m.x0, y0 = m.y0, x1 = m.x1, y1 = m.y1;
    if (x1 < 0) return out;
    Rect lb = o.localBounds();
    // Scales mask pixels to the object's local size. The far limits are inclusive, hence the + 1:
    // a mask 100 pixels wide shown 50 units wide has a scale of 0.5, so opaque columns 10 to 89
    // cover 5 to 45.
    double sx = lb.width() / out.mask->width, sy = lb.height() / out.mask->height;
    out.bounds = toContent(o, {lb.xMin + x0 * sx, lb.yMin + y0 * sy, lb.xMin + (x1 + 1) * sx,
                               lb.yMin + (y1 + 1) * sy});
    out.any = true;
    return out;
}

// Opaque source pixels of the picture under a rectangle in content units.
int opaqueUnder(const DisplayObject& o, const AlphaMasks::Mask& mask, const Rect& content) {
    // A mirrored picture swaps the two corners in local units, which is why the limits below are
    // taken with min and max.
    plat::Point a = o.contentToLocal({content.xMin, content.yMin});
    plat::Point b = o.contentToLocal({content.xMax, content.yMax});
    Rect lb = o.localBounds();
    auto px = [&](double lx) { return (lx - lb.xMin) / lb.width() * mask.width; };
    auto py = [&](double ly) { return (ly - lb.yMin) / lb.height() * mask.height; };
    // Widens to whole pixels with an exclusive end: 10.2 to 12.5 becomes 10 to 13, so columns 10,
    // 11 and 12 are counted.
    int x0 = static_cast<int>(std::floor(std::min(px(a.x), px(b.x))));
    int x1 = static_cast<int>(std::ceil(std::max(px(a.x), px(b.x))));
    int y0 = static_cast<int>(std::floor(std::min(py(a.y), py(b.y))));
    int y1 = static_cast<int>(std::ceil(std::max(py(a.y), py(b.y))));
    // Keeps the loops inside the mask. A rectangle beside the picture leaves an empty range and
    // counts 0.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, mask.width), y1 = std::min(y1, mask.height);
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            count += mask.opaqueAt(x, y) ? 1 : 0;
    }
    return count;
}

// Panels drawn to stretch: plain translucent cards whose rounded corners bear it.
bool stretchable(const std::string& path) {
    // Paths are matched by their ending, so the folder in front does not matter unless the entry
    // names one, as "Cpr/bg.png" does. A match exempts a picture from the stretching check and
    // from the check against buttons.
    for (const char* panel :
         {"mainPageWindow.png", "windowBg.png", "mcWindow.png", "scenariosBg.png", "stepBg.png",
          "Cpr/bg.png", "result_grid_map_bg.png"}) {
        const std::string name(panel);
        // The length is compared first because the unsigned subtraction would wrap round for a
        // shorter path.
        if (path.size() >= name.size() &&
            path.compare(path.size() - name.size(), name.size(), name) == 0)
            return true;
    }
    return false;
}

// Whether the picture's opaque pixels cover a point given in content units.
bool opaqueAtPoint(const DisplayObject& o, const AlphaMasks::Mask& mask, plat::Point content) {
    plat::Point local = o.contentToLocal(content);
    Rect lb = o.localBounds();
    // A point just left of the picture must land in column -1. A plain cast would round towards
    // zero and give column 0.
    int x = static_cast<int>(std::floor((local.x - lb.xMin) / lb.width() * mask.width));
    int y = static_cast<int>(std::floor((local.y - lb.yMin) / lb.height() * mask.height));
    return mask.opaqueAt(x, y);
}

// Needs at least one rectangle, since the first one is the starting value.
Rect unite(const std::vector<Rect>& rects) {
    Rect out = rects.front();
    for (const Rect& r : rects) {
        out.xMin = std::min(out.xMin, r.xMin);
        out.yMin = std::min(out.yMin, r.yMin);
        out.xMax = std::max(out.xMax, r.xMax);
        out.yMax = std::max(out.yMax, r.yMax);
    }
    return out;
}

}  // namespace

// Names an object for the fault sentences and for the viewports kept as clips. Line breaks in a
// text are written out as \n so that each fault stays on one line.
std::string describe(const DisplayObject& o) {
    std::string shown = o.shows();
    if (o.kind() == DisplayKind::Text) {
        std::string flat;
        for (char c : shown)
            flat += c == '\n' ? std::string("\\n") : std::string(1, c);
        if (flat.size() > 48) {
            // Lengths are in bytes: 48 are shown whole, while 49 are cut to at most 45 plus the
            // dots. The loop steps back over UTF-8 continuation bytes, so the cut never falls
            // inside a character.
            std::size_t cut = 45;
            while (cut > 0 && (static_cast<unsigned char>(flat[cut]) & 0xC0) == 0x80)
                --cut;
            flat = flat.substr(0, cut) + "...";
        }
        return "text \"" + flat + "\"";
    }
    if (o.kind() == DisplayKind::Sprite) {
        shown = static_cast<const plat::Sprite&>(o).sheet()->path();
    }
    std::string kind = o.kind() == DisplayKind::Image        ? "picture "
                       : o.kind() == DisplayKind::Sprite     ? "animation "
                       : o.kind() == DisplayKind::ScrollView ? "scroll view "
                       : o.kind() == DisplayKind::Container  ? "viewport "
                                                             : "object ";
    return kind + (shown.empty() ? o.name : "\"" + shown + "\"");
}

AlphaMasks::AlphaMasks(plat::Platform& platform) : platform_(platform) {}

// Returns the alpha values of a whole image file, or null if it cannot be loaded or converted. The
// cache owns the mask, and callers only borrow the pointer.
const AlphaMasks::Mask* AlphaMasks::file(const std::string& path) {
    auto it = files_.find(path);
    if (it != files_.end()) return it->second.get();
    std::unique_ptr<Mask> mask;
    const std::string disk = platform_.get<plat::ImageSizes>().resolve(path).string();
    if (SDL_Surface* loaded = IMG_Load(disk.c_str())) {
        // This format puts the bytes in the order red, green, blue, alpha on every platform, so
        // the alpha of column 2 is byte 2 * 4 + 3 = 11 of its row. Rows are stepped by pitch
        // because they may be padded.
        if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0)) {
            mask = std::make_unique<Mask>();
            mask->width = rgba->w;
            mask->height = rgba->h;
            mask->alpha.resize(static_cast<std::size_t>(rgba->w) * rgba->h);
            const auto* bytes = static_cast<const unsigned char*>(rgba->pixels);
            for (int y = 0; y < rgba->h; ++y) {
                for (int x = 0; x < rgba->w; ++x)
                    mask->alpha[y * rgba->w + x] = bytes[y * rgba->pitch + x * 4 + 3];
            }
            SDL_FreeSurface(rgba);
        }
        SDL_FreeSurface(loaded);
    }
    // A failure is stored as null too, so a file that cannot be read is tried only once.
    return (files_[path] = std::move(mask)).get();
}

const AlphaMasks::Mask* AlphaMasks::forObject(const DisplayObject& picture) {
    if (picture.kind() == DisplayKind::Image) {
        return file(static_cast<const plat::Image&>(picture).path());
    }
    if (picture.kind() != DisplayKind::Sprite) return nullptr;
    const plat::ImageSheet& sheet = *static_cast<const plat::Sprite&>(picture).sheet();
    const std::string key = sheet.path() + "#" + number(sheet.frameWidth()) + "x" +
                            number(sheet.frameHeight()) + "x" + std::to_string(sheet.numFrames());
    auto it = frames_.find(key);
    if (it != frames_.end()) return it->second.get();
    std::unique_ptr<Mask> mask;
    if (const Mask* whole = file(sheet.path())) {
        mask = std::make_unique<Mask>();
        mask->width = static_cast<int>(sheet.frameWidth());
        mask->height = static_cast<int>(sheet.frameHeight());
        mask->alpha.assign(static_cast<std::size_t>(mask->width) * mask->height, 0);
        for (int f = 0; f < sheet.numFrames(); ++f) {
            // The frame in the plain file's pixels, whichever file the screen draws.
            const Rect dense = sheet.frameRect(f);
            const double d = sheet.density();
            const Rect r{dense.xMin / d, dense.yMin / d, dense.xMax / d, dense.yMax / d};
            for (int y = 0; y < mask->height; ++y) {
                for (int x = 0; x < mask->width; ++x) {
                    int sx = static_cast<int>(r.xMin) + x, sy = static_cast<int>(r.yMin) + y;
                    if (sx >= whole->width || sy >= whole->height) continue;
                    unsigned char& a = mask->alpha[y * mask->width + x];
                    a = std::max(a, whole->alpha[sy * whole->width + sx]);
                }
            }
        }
    }
    return (frames_[key] = std::move(mask)).get();
}

std::vector<std::string> check(plat::Platform& platform, AlphaMasks& masks,
                               const std::vector<plat::TextPtr>& extraTexts) {
    const double w = platform.content().width, h = platform.content().height;
    const Rect screen{0, 0, w, h};
    Walk walk;
    walk.w = w;
    walk.h = h;
    // The glyphs are measured as the screen draws them, at its pixel size.
    if (platform.device().screenHeight > 0) walk.pixelsPerUnit = platform.device().screenHeight / h;
    if (extraTexts.empty()) {
        walk.visit(platform.stage(), {});
    } else {
        // The alert card dims the whole screen: only its own texts are in front.
        for (const plat::TextPtr& t : extraTexts)
            walk.visit(*t, {});
    }
    std::vector<std::string> faults;

    for (const Item& t : walk.texts) {
        const std::string name = describe(*t.object);
        for (const Rect& line : t.lines) {
            if (overrun(line, screen) > kTolerance) {
                faults.push_back(name + " leaves the screen: a line at " + span(line));
                break;
            }
        }
        for (const Rect& line : t.lines) {
            if (overrun(line, t.box) > kTolerance) {
                faults.push_back(name + " leaves its box " + span(t.box) + ": a line at " +
                                 span(line));
                break;
            }
        }
        for (const Rect& ink : t.ink) {
            if (overrun(ink, screen) > kTolerance) {
                faults.push_back(name + " draws ink off the screen: glyphs at " + span(ink));
                break;
            }
        }
        // Hinting at the screen's size makes a line's glyphs and the lines' steps a few per cent
        // larger than the layout measured (a left-aligned line grows to the right only, the
        // lines of a box downward only); more than that is a text that does not fit its box
        // as drawn.
        Rect inkAllowed = t.box;
        inkAllowed.xMin -= kInkWidening * t.box.width();
        inkAllowed.xMax += kInkWidening * t.box.width();
        inkAllowed.yMin -= kInkWidening * t.box.height();
        inkAllowed.yMax += kInkWidening * t.box.height();
        for (const Rect& ink : t.ink) {
            if (overrun(ink, inkAllowed) > kTolerance) {
                faults.push_back(name + " draws ink outside its box " + span(t.box) +
                                 ": glyphs at " + span(ink));
                break;
            }
        }
        for (const Clip& c : t.clips) {
            Rect allowed = c.box;
            if (c.scrollsX) allowed.xMin = -1e300, allowed.xMax = 1e300;
            if (c.scrollsY) allowed.yMin = -1e300, allowed.yMax = 1e300;
            for (const Rect& line : t.lines) {
                if (overrun(line, allowed) > kTolerance) {
                    faults.push_back(name + " is cut by the " + c.name + " " + span(c.box) +
                                     ": a line at " + span(line));
                    break;
                }
            }
        }
    }

    for (std::size_t i = 0; i < walk.texts.size(); ++i) {
        for (std::size_t j = i + 1; j < walk.texts.size(); ++j) {
            const Item &a = walk.texts[i], &b = walk.texts[j];
            bool hit = false;
            for (const Rect& la : a.lines) {
                for (const Rect& lb : b.lines)
                    hit = hit || overlaps(la, lb, kTolerance);
            }
            if (hit) {
                faults.push_back(describe(*a.object) + " and " + describe(*b.object) +
                                 " overlap at " + span(intersect(unite(a.lines), unite(b.lines))));
            }
        }
    }

    for (Item& p : walk.pictures) {
        if (p.object->kind() == DisplayKind::Image) {
            const auto& image = static_cast<const plat::Image&>(*p.object);
            const plat::Size source = image.sourceSize();
            const double shown = p.box.width() / p.box.height();
            const double own = source.width / source.height;
            if (source.height > 0 && p.box.height() > 0 && std::abs(shown / own - 1.0) > 0.02 &&
                !stretchable(image.path())) {
                faults.push_back(describe(image) + " is stretched: shown " + number(p.box.width()) +
                                 " x " + number(p.box.height()) + ", drawn " +
                                 number(source.width) + " x " + number(source.height));
            }
        }
        Opaque part = opaquePart(*p.object, masks);
        if (!part.any) continue;
        const Rect o = part.bounds;
        // What a viewport cuts away is not drawn: only the rest can lie over a text.
        Rect drawn = o;
        for (const Clip& c : p.clips) {
            drawn = intersect(drawn, c.box);
            p.box = intersect(p.box, c.box);
        }
        if (o.xMax <= 0 || o.xMin >= w || o.yMax <= 0 || o.yMin >= h) continue;  // off screen
        // At least the screen's size in an axis: a background, bleeding on purpose.
        Rect allowed = screen;
        if (o.width() >= w - kTolerance) allowed.xMin = -1e300, allowed.xMax = 1e300;
        if (o.height() >= h - kTolerance) allowed.yMin = -1e300, allowed.yMax = 1e300;
        if (overrun(o, allowed) > kTolerance) {
            faults.push_back(describe(*p.object) + " is cut by the screen's edge: it shows at " +
                             span(o));
        }
        for (const Clip& c : p.clips) {
            Rect box = c.box;
            if (c.scrollsX) box.xMin = -1e300, box.xMax = 1e300;
            if (c.scrollsY) box.yMin = -1e300, box.yMax = 1e300;
            bool outside = o.xMax <= c.box.xMin || o.xMin >= c.box.xMax || o.yMax <= c.box.yMin ||
                           o.yMin >= c.box.yMax;
            if (!outside && overrun(o, box) > kTolerance) {
                faults.push_back(describe(*p.object) + " is cut by the " + c.name + " " +
                                 span(c.box) + ": it shows at " + span(o));
            }
        }
        for (const Item& t : walk.texts) {
            int under = 0;
            for (const Rect& line : t.lines) {
                if (p.box.width() > 0 && p.box.height() > 0 && overlaps(line, p.box, 0.0)) {
                    under += opaqueUnder(*p.object, *part.mask, intersect(line, p.box));
                }
            }
            if (under < kCoveredPixels) continue;
            const Rect textBounds = unite(t.lines);
            // A text on a picture that lies on this one (a title bar across a panel's edge).
            bool held = false;
            for (const Item& q : walk.pictures) {
                if (q.order <= p.order || q.order >= t.order) continue;
                Opaque holder = opaquePart(*q.object, masks);
                held = held || (holder.any && overrun(textBounds, holder.bounds) <= kTolerance);
            }
            if (p.order > t.order) {
                faults.push_back(describe(*t.object) + " is covered by " + describe(*p.object) +
                                 " at " + span(intersect(textBounds, drawn)));
            } else if (!held && overrun(textBounds, drawn) > kTolerance) {
                faults.push_back(describe(*t.object) + " runs over the edge of " +
                                 describe(*p.object) + " " + span(drawn) + ": the text at " +
                                 span(unite(t.lines)));
            }
        }
    }
    // A picture over or under a button that it is not part of: it hides where the button takes
    // touches, or is cut by it. Stacked looks of one button (the same box), buttons on buttons
    // and the panels that buttons stand on are left alone.
    // What a hand and an eye can use on the smallest phone, 667 x 375 CSS pixels: the content
    // area is 400 units high on every screen, so the floors hold in content units.
    for (const Item& t : walk.texts) {
        const double size = static_cast<const plat::Text&>(*t.object).fontSize();
        if (size < kTextFloor - 1e-9) {
            faults.push_back(describe(*t.object) + " is set at " + number(size) + " units, " +
                             number(size * kSmallPhonePixelsPerUnit) +
                             " px on a small phone: under the " + number(kTextFloorPixels) +
                             " px floor");
        }
    }
    // Everything a finger can hit: tappable pictures and hit areas, where they are shown. A
    // panel or veil that only keeps touches from what lies below is no target.
    std::vector<std::pair<const DisplayObject*, Rect>> targets;
    for (const Item& p : walk.pictures) {
        if (tappable(*p.object)) targets.emplace_back(p.object, p.box);
    }
    for (const Item& t : walk.targets) {
        Rect box = t.box;
        for (const Clip& c : t.clips)
            box = intersect(box, c.box);
        if (box.width() * box.height() > kButtonArea * w * h) continue;
        targets.emplace_back(t.object, box);
    }
    std::erase_if(targets, [&](const auto& target) {
        const Rect& b = target.second;
        return b.width() <= 0 || b.height() <= 0 || b.xMax <= 0 || b.xMin >= w || b.yMax <= 0 ||
               b.yMin >= h;
    });
    for (const auto& [object, hit] : targets) {
        if (std::min(hit.width(), hit.height()) < kTouchFloor - kTolerance) {
            faults.push_back(describe(*object) + " takes touches in " + number(hit.width()) +
                             " x " + number(hit.height()) + " units: under the " +
                             number(kTouchFloorPixels) + " px a fingertip needs on a small phone");
        }
    }
    // Two targets side by side whose areas run into each other: a finger meant for one may
    // land on the other. A target inside another (a button on a card that takes touches, the
    // stacked looks of one button) is left alone.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const Rect &a = targets[i].second, &b = targets[j].second;
            if (!overlaps(a, b, kTolerance) || overrun(a, b) <= kTolerance ||
                overrun(b, a) <= kTolerance)
                continue;
            faults.push_back(describe(*targets[i].first) + " and " + describe(*targets[j].first) +
                             " both take touches at " + span(intersect(a, b)));
        }
    }

    for (const Item& button : walk.pictures) {
        if (!tappable(*button.object)) continue;
        Opaque under = opaquePart(*button.object, masks);
        // A panel that only keeps touches from what lies below is no button.
        if (!under.any || under.bounds.width() * under.bounds.height() > kButtonArea * w * h)
            continue;
        for (const Item& p : walk.pictures) {
            if (p.object == button.object || tappable(*p.object)) continue;
            if (p.object->kind() == DisplayKind::Image &&
                stretchable(static_cast<const plat::Image&>(*p.object).path()))
                continue;  // a panel that buttons stand on, or across its edge
            if (overrun(p.box, button.box) < kTolerance && overrun(button.box, p.box) < kTolerance)
                continue;
            Opaque over = opaquePart(*p.object, masks);
            // A picture that holds the whole button is what the button stands on.
            if (!over.any || overrun(under.bounds, over.bounds) <= kTolerance) continue;
            Rect both = intersect(intersect(under.bounds, over.bounds), screen);
            for (const Clip& c : p.clips)
                both = intersect(both, c.box);
            int covered = 0;
            for (double y = std::floor(both.yMin) + 0.5; y < both.yMax; y += 1.0) {
                for (double x = std::floor(both.xMin) + 0.5; x < both.xMax; x += 1.0) {
                    covered += opaqueAtPoint(*button.object, *under.mask, {x, y}) &&
                                       opaqueAtPoint(*p.object, *over.mask, {x, y})
                                   ? 1
                                   : 0;
                }
            }
            if (covered >= kCoveredButtonArea) {
                faults.push_back(
                    describe(*p.object) +
                    (p.order > button.order ? " covers the button " : " runs under the button ") +
                    describe(*button.object) + " at " + span(both));
            }
        }
    }
    return faults;
}

std::vector<std::string> sharpness(plat::Platform& platform, double pixelsPerUnit) {
    const double w = platform.content().width, h = platform.content().height;
    Walk walk;
    walk.w = w;
    walk.h = h;
    walk.visit(platform.stage(), {});
    auto& sizes = platform.get<plat::ImageSizes>();
    std::vector<std::string> faults;
    for (const Item& p : walk.pictures) {
        Rect shown = p.box;
        for (const Clip& c : p.clips)
            shown = intersect(shown, c.box);
        if (shown.xMax <= 0 || shown.xMin >= w || shown.yMax <= 0 || shown.yMin >= h ||
            shown.width() <= 0 || shown.height() <= 0)
            continue;
        // The picture's own pixels as laid out, and the file the screen draws them from.
        std::string path;
        double naturalWidth = 0, naturalHeight = 0;
        if (p.object->kind() == DisplayKind::Image) {
            const auto& image = static_cast<const plat::Image&>(*p.object);
            path = image.path();
            naturalWidth = image.naturalSize().width;
            naturalHeight = image.naturalSize().height;
        } else {
            const plat::ImageSheet& sheet = *static_cast<const plat::Sprite&>(*p.object).sheet();
            path = sheet.path();
            naturalWidth = sheet.frameWidth();
            naturalHeight = sheet.frameHeight();
        }
        if (path.empty() || path.front() == '/' || naturalWidth <= 0 || naturalHeight <= 0)
            continue;  // a picture the app made itself, at the screen's density
        auto drawn = sizes.drawnFile(path, pixelsPerUnit);
        if (!drawn) continue;
        const double magnified = std::max(p.box.width() / naturalWidth,
                                          p.box.height() / naturalHeight);  // units a pixel
        const double upscale = pixelsPerUnit * magnified / drawn->density;
        if (upscale > plat::ImageSizes::kMostUpscale + 1e-6) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          " is drawn at %.2f times the pixels of its %gx file (%.3f units a "
                          "pixel; a file of %.2fx would do)",
                          upscale, drawn->density, magnified,
                          pixelsPerUnit * magnified / plat::ImageSizes::kMostUpscale);
            faults.push_back(describe(*p.object) + buf);
        }
    }
    return faults;
}

}  // namespace layout_check
