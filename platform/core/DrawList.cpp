/*
 * Records a frame as a flat list of commands in drawing order, then replays, compares, hashes or
 * prints it. The recording methods append a command with its transform and fill in the fields its
 * kind uses; the points of lines go into one shared pool that commands refer to by index and
 * count. drawOn hands the commands to a target in the recorded order. Comparison and hashing
 * follow those indexes, so equal drawings match wherever their points lie in the pool. Displayed
 * objects are referred to by address, and the list does not keep them alive.
 */
#include "platform/core/DrawList.hpp"

#include <cstdio>
#include <cstring>

namespace plat {

namespace {

// Starting capacities, not limits: a larger frame makes the vectors grow, and clear() keeps what
// they have gained.
constexpr std::size_t kReservedCommands = 1024;
constexpr std::size_t kReservedPoints = 4096;

// Compares exactly, without a tolerance; a NaN differs even from itself, so such a command counts
// as changed.
bool same(const Affine& x, const Affine& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// FNV-1a over 64-bit words: cheap, and good enough to tell frames apart.
struct Hasher {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    // Takes the bytes lowest first by shifting, so the result does not depend on the machine's
    // byte order.
    void word(std::uint64_t w) {
        for (int i = 0; i < 8; ++i) {
            value ^= (w >> (8 * i)) & 0xff;
            value *= 0x100000001b3ULL;
        }
    }
    // +0 and -0 draw alike and compare equal, so they hash alike too.
    void number(double d) {
        std::uint64_t bits = 0;
        // memcpy reads the bits without breaking the aliasing rules; both zeros skip it and keep
        // the word 0.
        if (d != 0.0) std::memcpy(&bits, &d, sizeof bits);
        word(bits);
    }
    // Widening a float to double is exact, so equal floats still hash alike.
    void number(float f) { number(static_cast<double>(f)); }
    void rect(const Rect& r) {
        number(r.xMin);
        number(r.yMin);
        number(r.xMax);
        number(r.yMax);
    }
};

}  // namespace

const char* drawOpName(DrawOp op) {
    switch (op) {
        case DrawOp::PushClip:
            return "pushClip";
        case DrawOp::PopClip:
            return "popClip";
        case DrawOp::FillRect:
            return "fillRect";
        case DrawOp::StrokeRect:
            return "strokeRect";
        case DrawOp::FillRoundedRect:
            return "fillRoundedRect";
        case DrawOp::StrokeRoundedRect:
            return "strokeRoundedRect";
        case DrawOp::FillCircle:
            return "fillCircle";
        case DrawOp::StrokeCircle:
            return "strokeCircle";
        case DrawOp::Polyline:
            return "polyline";
        case DrawOp::Image:
            return "image";
        case DrawOp::ImagePart:
            return "imagePart";
        case DrawOp::Text:
            return "text";
        case DrawOp::Snapshot:
            return "snapshot";
    }
    // Reached just for a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new kind lacks a name.
    return "?";
}

// The starting index `first` is left out on purpose, as the same line may lie elsewhere in another
// list's pool. The points themselves are compared by DrawList::same.
bool DrawCommand::operator==(const DrawCommand& o) const {
    return op == o.op && closed == o.closed && same(transform, o.transform) && rect == o.rect &&
           centre == o.centre && radius == o.radius && width == o.width && color == o.color &&
           alpha == o.alpha && source == o.source && sheetWidth == o.sheetWidth &&
           sheetHeight == o.sheetHeight && count == o.count && object == o.object &&
           version == o.version;
}

DrawList::DrawList() {
    commands_.reserve(kReservedCommands);
    points_.reserve(kReservedPoints);
}

// Clearing a vector keeps its storage, so the next frame can be recorded without allocating unless
// it is larger.
void DrawList::clear() {
    commands_.clear();
    points_.clear();
}

// The reference points into the vector and holds until the next command is added, so callers fill
// it in at once. Fields a kind does not use keep their initial values, which lets equality and
// hashing treat all kinds the same way.
DrawCommand& DrawList::add(DrawOp op, const Affine& m) {
    DrawCommand& c = commands_.emplace_back();
    c.op = op;
    c.transform = m;
    return c;
}

// Records an object that supplies its own pixels. The version is taken now, so a later change of
// its words or pixels makes the next recording compare as different even when the placement is the
// same.
void DrawList::ownPixels(DrawOp op, const DisplayObject& o, const Affine& m, double alpha) {
    DrawCommand& c = add(op, m);
    c.rect = o.localBounds();
    // The opacity is already multiplied into the colour: a tint alpha of 0.5 at opacity 0.5 stores
    // 0.25. The plain opacity is kept beside it in `alpha`.
    c.color = {o.tint.r, o.tint.g, o.tint.b, static_cast<float>(o.tint.a * alpha)};
    c.alpha = alpha;
    c.object = &o;
    c.version = o.drawVersion();
}

// The clip holds for the commands that follow, up to the matching popClip, so the two calls have
// to be paired.
void DrawList::pushClip(const Affine& m, const Rect& r) {
    add(DrawOp::PushClip, m).rect = r;
}

// Ending a clip needs no geometry, so the command carries a default transform.
void DrawList::popClip() {
    add(DrawOp::PopClip, {});
}

void DrawList::fillRect(const Affine& m, const Rect& r, Color c) {
    DrawCommand& d = add(DrawOp::FillRect, m);
    d.rect = r;
    d.color = c;
}

// The width is in the rectangle's own units, before the transform; localBox adds half of it on
// each side.
void DrawList::strokeRect(const Affine& m, const Rect& r, double width, Color c) {
    DrawCommand& d = add(DrawOp::StrokeRect, m);
    d.rect = r;
    d.width = width;
    d.color = c;
}

void DrawList::fillRoundedRect(const Affine& m, const Rect& r, double radius, Color c) {
    DrawCommand& d = add(DrawOp::FillRoundedRect, m);
    d.rect = r;
    d.radius = radius;
    d.color = c;
}

void DrawList::strokeRoundedRect(const Affine& m, const Rect& r, double radius, double width,
                                 Color c) {
    DrawCommand& d = add(DrawOp::StrokeRoundedRect, m);
    d.rect = r;
    d.radius = radius;
    d.width = width;
    d.color = c;
}

// `rect` stays unset for circles; their extent comes from the centre and radius.
void DrawList::fillCircle(const Affine& m, Point centre, double radius, Color c) {
    DrawCommand& d = add(DrawOp::FillCircle, m);
    d.centre = centre;
    d.radius = radius;
    d.color = c;
}

void DrawList::strokeCircle(const Affine& m, Point centre, double radius, double width, Color c) {
    DrawCommand& d = add(DrawOp::StrokeCircle, m);
    d.centre = centre;
    d.radius = radius;
    d.width = width;
    d.color = c;
}

void DrawList::polyline(const Affine& m, const std::vector<Point>& points, double width, Color c,
                        bool closed) {
    DrawCommand& d = add(DrawOp::Polyline, m);
    // Taken before the points are appended, so it marks where they begin: with 5 points in the
    // pool, a line of 3 gets first 5 and count 3, and the next one starts at 8. An index stays
    // right when the pool moves as it grows, which a pointer would not.
    d.first = static_cast<std::uint32_t>(points_.size());
    d.count = static_cast<std::uint32_t>(points.size());
    d.width = width;
    d.color = c;
    d.closed = closed;
    // The points are copied, so the caller may change or drop its vector afterwards.
    points_.insert(points_.end(), points.begin(), points.end());
}

// A line is recorded as an open polyline of two points, so targets need no separate operation for
// it. Pushing the points directly avoids building a vector for the call.
void DrawList::line(const Affine& m, Point from, Point to, double width, Color c) {
    DrawCommand& d = add(DrawOp::Polyline, m);
    d.first = static_cast<std::uint32_t>(points_.size());
    d.count = 2;
    d.width = width;
    d.color = c;
    points_.push_back(from);
    points_.push_back(to);
}

// Order matters: later commands paint over earlier ones, and clips apply to what stands between
// their push and pop.
void DrawList::drawOn(DrawTarget& target) const {
    for (const DrawCommand& c : commands_) {
        switch (c.op) {
            case DrawOp::PushClip:
                target.pushClip(c);
                break;
            case DrawOp::PopClip:
                target.popClip();
                break;
            case DrawOp::FillRect:
                target.fillRect(c);
                break;
            case DrawOp::StrokeRect:
                target.strokeRect(c);
                break;
            case DrawOp::FillRoundedRect:
                target.fillRoundedRect(c);
                break;
            case DrawOp::StrokeRoundedRect:
                target.strokeRoundedRect(c);
                break;
            case DrawOp::FillCircle:
                target.fillCircle(c);
                break;
            case DrawOp::StrokeCircle:
                target.strokeCircle(c);
                break;
            case DrawOp::Polyline:
                // The span looks straight into the pool, so it is valid only until the list is
                // cleared or recorded to again.
                target.polyline(c, {points(c), c.count});
                break;
            case DrawOp::Image:
                target.image(c);
                break;
            case DrawOp::ImagePart:
                target.imagePart(c);
                break;
            case DrawOp::Text:
                target.text(c);
                break;
            case DrawOp::Snapshot:
                target.snapshot(c);
                break;
        }
    }
}

bool DrawList::operator==(const DrawList& other) const {
    // The sizes are checked first, so that one index is in range for both lists below.
    if (commands_.size() != other.commands_.size()) return false;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (!same(i, other, i)) return false;
    }
    return true;
}

// Neither index is checked; callers keep i and j within their lists.
bool DrawList::same(std::size_t i, const DrawList& other, std::size_t j) const {
    const DrawCommand& c = commands_[i];
    const DrawCommand& o = other.commands_[j];
    // Equal commands have equal counts, so the loop below can use c.count for both. Their `first`
    // may differ, so each list adds its own.
    if (!(c == o)) return false;
    for (std::uint32_t k = 0; k < c.count; ++k) {
        if (!(points_[c.first + k] == other.points_[o.first + k])) return false;
    }
    return true;
}

// Covers the fields that equality compares, plus the points, so equal lists hash alike. Different
// lists may still collide, so a matching hash is a strong hint and not a proof.
std::uint64_t DrawList::hash() const {
    Hasher h;
    for (const DrawCommand& c : commands_) {
        // The closed flag takes the lowest bit below the kind: kind 3 gives 6 when open and 7 when
        // closed.
        h.word(static_cast<std::uint64_t>(c.op) << 1 | (c.closed ? 1 : 0));
        const Affine& m = c.transform;
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
            h.number(v);
        h.rect(c.rect);
        h.number(c.centre.x);
        h.number(c.centre.y);
        h.number(c.radius);
        h.number(c.width);
        for (float v : {c.color.r, c.color.g, c.color.b, c.color.a})
            h.number(v);
        h.number(c.alpha);
        h.rect(c.source);
        h.number(c.sheetWidth);
        h.number(c.sheetHeight);
        // The address goes in, not the content, so hashes of lists with objects are not comparable
        // between runs.
        h.word(reinterpret_cast<std::uintptr_t>(c.object));
        h.word(c.version);
        // The count goes ahead of the points, marking where they end and the next command's fields
        // begin.
        h.word(c.count);
        for (std::uint32_t k = 0; k < c.count; ++k) {
            h.number(points_[c.first + k].x);
            h.number(points_[c.first + k].y);
        }
    }
    return h.value;
}

// Writes one line per command. %g keeps six significant digits, so lists that differ slightly can
// print the same text: 1000.001 and 1000.002 both appear as 1000.
std::string DrawList::describe() const {
    std::string out;
    char buffer[256];
    auto put = [&](const char* format, auto... values) {
        // snprintf cuts a piece at 255 characters instead of overrunning the buffer. Points are
        // therefore put one at a time, and the path further down is appended directly, whatever
        // its length.
        std::snprintf(buffer, sizeof buffer, format, values...);
        out += buffer;
    };
    for (const DrawCommand& c : commands_) {
        const Affine& m = c.transform;
        put("%s [%g %g %g %g %g %g]", drawOpName(c.op), m.a, m.b, m.c, m.d, m.tx, m.ty);
        switch (c.op) {
            case DrawOp::PopClip:
                break;
            case DrawOp::FillCircle:
            case DrawOp::StrokeCircle:
                put(" at %g,%g r %g", c.centre.x, c.centre.y, c.radius);
                break;
            case DrawOp::Polyline:
                put(" %s", c.closed ? "closed" : "open");
                for (std::uint32_t k = 0; k < c.count; ++k)
                    put(" %g,%g", points_[c.first + k].x, points_[c.first + k].y);
                break;
            default:
                put(" box %g,%g %g,%g", c.rect.xMin, c.rect.yMin, c.rect.xMax, c.rect.yMax);
                // Zero radii and widths are left out, which keeps plain shapes short.
                if (c.radius != 0.0) put(" r %g", c.radius);
                break;
        }
        if (c.width != 0.0) put(" w %g", c.width);
        if (c.op != DrawOp::PushClip && c.op != DrawOp::PopClip) {
            put(" rgba %g %g %g %g", c.color.r, c.color.g, c.color.b, c.color.a);
        }
        if (c.op == DrawOp::Image || c.op == DrawOp::ImagePart) {
            put(" src %g,%g %g,%g", c.source.xMin, c.source.yMin, c.source.xMax, c.source.yMax);
            if (c.path) out += " " + *c.path;
        }
        if (c.op == DrawOp::Text || c.op == DrawOp::Snapshot) {
            // The cast matches %llx on platforms where the 64-bit type is not unsigned long long.
            put(" alpha %g v %llx", c.alpha, static_cast<unsigned long long>(c.version));
        }
        out += '\n';
    }
    return out;
}

}  // namespace plat
