/*
 * Builds and animates the objects of a scene: shapes, lines, images, sprites, clipping containers
 * and scroll views. The create functions construct an object, place it and insert it into the
 * parent if one is given; those for images and sheets first ask ImageSizes for the picture's size
 * and answer null when there is none. Sprites and scroll views are also registered with the event
 * loop by create, which then steps them every frame, so one that is constructed directly stands
 * still. In a scroll view the touch handler and the frame step share offset, velocity and last
 * step time, and dragging_ decides which of them moves the content.
 */
#include "platform/display/DisplayObjects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/Platform.hpp"
#include "platform/display/ImageDecoding.hpp"
#include "platform/display/Input.hpp"

namespace plat {

namespace {

constexpr double kDefaultLineWidth = 1.0;     // content units
constexpr double kMomentumStop = 0.005;       // content units per ms
constexpr double kRubberBand = 0.5;           // share of a drag past an edge that shows
constexpr double kSnapBackTime = 200.0;       // ms back into range after an overdrag
constexpr double kVelocitySpan = 100.0;       // ms of movement that counts for momentum
constexpr double kScrollBarWidth = 5.0;       // content units
constexpr double kScrollBarMinLength = 20.0;  // content units

// The position is set before the insert, so the parent receives the object already in place.
// Without a parent only the returned pointer keeps the object alive.
template <class T>
std::shared_ptr<T> placed(std::shared_ptr<T> object, Group* parent, double x, double y) {
    object->x = x;
    object->y = y;
    if (parent) parent->insert(object);
    return object;
}

// A phase service that steps `object` every frame until it is gone or removed from the
// display, then unregisters itself.
template <class T, class Fn>
void stepEveryFrame(EventLoop& loop, const std::shared_ptr<T>& object, Fn step) {
    // The callback needs its own id, which is known only once addPhaseService has returned, so
    // both sides share a heap cell that is filled afterwards.
    auto id = std::make_shared<ListenerId>(0);
    // Held weakly, so that being registered for frames does not keep the object alive.
    std::weak_ptr<T> weak = object;
    *id = loop.addPhaseService(FramePhase::Tweens, [&loop, weak, id, step](const FrameEvent& e) {
        auto strong = weak.lock();
        // A removed object gets one last step, in which it stops.
        if (strong) step(*strong, e.time);
        if (!strong || strong->isRemoved()) loop.removePhaseService(*id);
    });
}

// Reads at most 4 bytes, the width of the result: the bytes 0x01 0x02 give 1 * 256 + 2 = 258.
std::uint32_t bigEndian(const unsigned char* b, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[i];
    return v;
}

// The size a PNG states in its IHDR chunk.
std::optional<Size> pngSize(std::FILE* f) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Enough for the signature (8 bytes), the chunk's length and type (4 each), and the width and
    // height (4 each).
    unsigned char b[24];
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return std::nullopt;
    if (std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    return Size{double(bigEndian(b + 16, 4)), double(bigEndian(b + 20, 4))};
}

// The size a JPEG states in its start-of-frame segment.
std::optional<Size> jpegSize(std::FILE* f) {
    unsigned char b[8];
    if (std::fread(b, 1, 2, f) != 2 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // Each round reads one segment header: 0xFF, the marker, and a length of two bytes.
    while (std::fread(b, 1, 4, f) == 4) {
        if (b[0] != 0xFF) return std::nullopt;
        unsigned marker = b[1];
        std::uint32_t length = bigEndian(b + 2, 2);
        // The three markers left out lie in the same range but do not start a frame: 0xC4 holds
        // Huffman tables, 0xC8 is reserved and 0xCC sets arithmetic coding.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (std::fread(b, 1, 5, f) != 5) return std::nullopt;
            // The five bytes are the sample precision, then the height, then the width, so the
            // width is read from the later position.
            return Size{double(bigEndian(b + 3, 2)), double(bigEndian(b + 1, 2))};
        }
        // The length counts its own two bytes, which are already read. A value below 2 would move
        // backwards and could loop for ever.
        if (length < 2 || std::fseek(f, long(length) - 2, SEEK_CUR) != 0) return std::nullopt;
    }
    return std::nullopt;
}

// Reads only the header for PNG and JPEG, so that a screen of pictures builds without
// decoding them; other formats go through the image decoder.
std::optional<Size> readNaturalSize(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return decodedImageSize(file);
    std::optional<Size> size = pngSize(f);
    if (!size) {
        // pngSize has already consumed the start of the file, where the JPEG marker must be looked
        // for.
        std::rewind(f);
        size = jpegSize(f);
    }
    std::fclose(f);
    // A header that states a zero side is not believed; the decoder gets the last word, as it does
    // for unknown formats.
    if (size && size->width > 0 && size->height > 0) return size;
    return decodedImageSize(file);
}

// A scroll bar along one axis: its start past the viewport's edge, and its length.
struct BarSpan {
    double start, length;
};
// The length shows the visible share and the start follows the offset. A view of 100 over content
// of 400 at offset -150 gives length 25, range 300, share 0.5 and start 0.5 * 75 = 37.5. The clamp
// keeps the bar within its track while the content is dragged past an edge. The content length
// must not be zero, which both callers ensure by returning early when the content fits.
BarSpan barSpan(double viewLength, double contentLength, double offset) {
    double length = std::max(kScrollBarMinLength, viewLength * viewLength / contentLength);
    double range = contentLength - viewLength;
    double share = range > 0 ? std::clamp(-offset / range, 0.0, 1.0) : 0.0;
    return {share * (viewLength - length), length};
}

}  // namespace

// ---- ImageSizes ---------------------------------------------------------------------------

ImageSizes::ImageSizes(Platform& platform)
    : root_(platform.files().root(Directory::Resource)),
      documentRoot_(platform.files().root(Directory::Document)),
      temporaryRoot_(platform.files().root(Directory::Temporary)) {}

// Joining an absolute path to root_ yields that path alone, so names under the document and
// temporary directories come through unchanged.
std::filesystem::path ImageSizes::resolve(const std::string& path) const {
    return root_ / path;
}

// Failures and refusals are cached like sizes, so a path that is asked for again is answered
// without touching the file.
std::optional<Size> ImageSizes::naturalSize(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    std::optional<Size> size;
    // Only the app's own names: no way out of the resource directory.
    auto under = [&](const std::filesystem::path& dir) {
        // The closing slash keeps a sibling out: "/data/docs" must not admit "/data/docs2/a.png".
        std::string prefix = dir.string() + "/";
        return !dir.empty() && path.compare(0, prefix.size(), prefix) == 0;
    };
    // Two dots anywhere refuse the path, even inside a file name. An absolute path passes only
    // below the document or temporary directory.
    bool inside = path.find("..") == std::string::npos && !path.empty() &&
                  (path.front() != '/' || under(documentRoot_) || under(temporaryRoot_));
    if (inside) size = readNaturalSize(resolve(path));
    cache_.emplace(path, size);
    return size;
}

// ---- Shapes -------------------------------------------------------------------------------

Rectangle::Rectangle(double width, double height) : Shape(DisplayKind::Rect) {
    setSize(width, height);
}

std::shared_ptr<Rectangle> Rectangle::create(Group* parent, double x, double y, double width,
                                             double height) {
    return placed(std::make_shared<Rectangle>(width, height), parent, x, y);
}

RoundedRectangle::RoundedRectangle(double width, double height, double radius)
    : Shape(DisplayKind::RoundedRect), cornerRadius(radius) {
    setSize(width, height);
}

std::shared_ptr<RoundedRectangle> RoundedRectangle::create(Group* parent, double x, double y,
                                                           double width, double height,
                                                           double radius) {
    return placed(std::make_shared<RoundedRectangle>(width, height, radius), parent, x, y);
}

Circle::Circle(double radius) : Shape(DisplayKind::Circle) {
    setRadius(radius);
}

std::shared_ptr<Circle> Circle::create(Group* parent, double x, double y, double radius) {
    return placed(std::make_shared<Circle>(radius), parent, x, y);
}

Line::Line() : Shape(DisplayKind::Line) {
    hasFill = false;
    strokeWidth = kDefaultLineWidth;
    strokeColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

std::shared_ptr<Line> Line::create(Group* parent, const std::vector<Point>& points) {
    auto line = std::make_shared<Line>();
    // The first point becomes the line's origin, and append subtracts it, so x and y must be set
    // before the loop. Points (10, 20) and (13, 24) are stored as (0, 0) and (3, 4).
    if (!points.empty()) {
        line->x = points.front().x;
        line->y = points.front().y;
    }
    for (const Point& p : points)
        line->append(p);
    if (parent) parent->insert(line);
    return line;
}

// Takes a point in the parent's coordinates and stores it relative to the line's present position,
// so points already stored move along when the line is moved. Only x and y are taken off, no
// rotation or scale.
void Line::append(Point parentPoint) {
    points_.push_back({parentPoint.x - x, parentPoint.y - y});
}

Rect Line::localBounds() const {
    if (points_.empty()) return {};
    // Starts from the first point rather than from zero, so that the box need not contain the
    // origin. The stroke's width is not counted.
    Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const Point& p : points_) {
        r.xMin = std::min(r.xMin, p.x);
        r.yMin = std::min(r.yMin, p.y);
        r.xMax = std::max(r.xMax, p.x);
        r.yMax = std::max(r.yMax, p.y);
    }
    return r;
}

// ---- Images -------------------------------------------------------------------------------

Image::Image(std::string path, Size natural)
    : DisplayObject(DisplayKind::Image), path_(std::move(path)), natural_(natural) {
    setSize(natural.width, natural.height);
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, Group* parent) {
    auto natural = platform.get<ImageSizes>().naturalSize(path);
    if (!natural) return nullptr;
    auto image = std::make_shared<Image>(path, *natural);
    if (parent) parent->insert(image);
    return image;
}

std::shared_ptr<Image> Image::create(Platform& platform, const std::string& path, double width,
                                     double height, Group* parent) {
    // The natural size must still be found even though it is replaced, so an unreadable picture
    // gives null here too.
    auto image = create(platform, path, parent);
    if (image) image->setSize(width, height);
    return image;
}

ImageSheet::ImageSheet(std::string path, Size sheetSize, SheetOptions options)
    : path_(std::move(path)), size_(sheetSize), options_(options) {
    // Leaves the column and frame counts at their initial values, as a frame without size cannot
    // divide the sheet.
    if (options_.frameWidth <= 0 || options_.frameHeight <= 0) return;
    // Only whole frames count: a sheet 100 wide with frames of 32 has 3 columns and 4 units left
    // over. At least one column is kept because frameRect divides by this number.
    columns_ = std::max(1, static_cast<int>(size_.width / options_.frameWidth));
    int rows = std::max(1, static_cast<int>(size_.height / options_.frameHeight));
    // A stated number of frames wins over the grid, for example when the last row is not full.
    numFrames_ = options_.numFrames > 0 ? options_.numFrames : columns_ * rows;
}

std::shared_ptr<ImageSheet> ImageSheet::create(Platform& platform, const std::string& path,
                                               SheetOptions options) {
    if (options.frameWidth <= 0 || options.frameHeight <= 0) return nullptr;
    auto natural = platform.get<ImageSizes>().naturalSize(path);
    if (!natural) return nullptr;
    return std::make_shared<ImageSheet>(path, *natural, options);
}

// Counts frames from 0, row by row, and pulls an index out of range to the nearest frame. With 3
// columns of 32 by 32 frames, index 4 is column 1 of row 1: left 32, top 32, right 64, bottom 64.
Rect ImageSheet::frameRect(int index) const {
    index = std::clamp(index, 0, std::max(0, numFrames_ - 1));
    double left = (index % columns_) * options_.frameWidth;
    double top = (index / columns_) * options_.frameHeight;
    return {left, top, left + options_.frameWidth, top + options_.frameHeight};
}

// ---- Sprites ------------------------------------------------------------------------------

Sprite::Sprite(EventLoop& loop, std::shared_ptr<ImageSheet> sheet,
               std::vector<SpriteSequence> sequences)
    : DisplayObject(DisplayKind::Sprite),
      loop_(loop),
      sheet_(std::move(sheet)),
      sequences_(std::move(sequences)) {
    // A sprite given no sequences gets one over the whole sheet, so that there is a current
    // sequence to read from here on.
    if (sequences_.empty()) {
        SpriteSequence all;
        all.count = sheet_ ? std::max(1, sheet_->numFrames()) : 1;
        sequences_.push_back(all);
    }
    if (sheet_) setSize(sheet_->frameWidth(), sheet_->frameHeight());
}

Sprite::~Sprite() = default;

std::shared_ptr<Sprite> Sprite::create(Platform& platform, std::shared_ptr<ImageSheet> sheet,
                                       std::vector<SpriteSequence> sequences, Group* parent) {
    if (!sheet) return nullptr;
    auto sprite = std::make_shared<Sprite>(platform.loop(), std::move(sheet), std::move(sequences));
    stepEveryFrame(platform.loop(), sprite, [](Sprite& s, double now) { s.step(now); });
    if (parent) parent->insert(sprite);
    return sprite;
}

const std::string& Sprite::sequence() const {
    return current().name;
}

// An explicit list of frames takes precedence over start and count. The result is at least 1,
// which the divisions in the timing code need.
int Sprite::numFrames() const {
    const SpriteSequence& s = current();
    return s.frames.empty() ? std::max(1, s.count) : static_cast<int>(s.frames.size());
}

// Turns the frame within the sequence, counted from 1, into a sheet index counted from 0, as
// frameRect expects. With start 5 and frame 3 the sheet frame is 5 + 3 - 1 = 7, so the answer is
// 6.
int Sprite::sheetFrame() const {
    const SpriteSequence& s = current();
    int sheetFrame1 = s.frames.empty() ? s.start + frame_ - 1 : s.frames[frame_ - 1];
    return std::max(0, sheetFrame1 - 1);
}

std::string Sprite::shows() const {
    return sheet_ ? sheet_->path() : std::string();
}

namespace {

// Frames shown per cycle (a bounce goes there and back) and the time of each, ms.
int cycleSteps(const SpriteSequence& s, int frames) {
    // The end frames are not shown twice: 4 frames bounce as 1 2 3 4 3 2, which is 2 * 4 - 2 = 6
    // steps. A single frame must not take this way, as it would give 0 steps to divide by.
    bool bounce = s.loopDirection == LoopDirection::Bounce && frames > 1;
    return bounce ? 2 * frames - 2 : std::max(1, frames);
}
// The sequence's time covers one whole cycle: 600 ms over 6 steps gives 100 ms each. The lower
// limit of 1 ms keeps the result above zero.
double stepTime(const SpriteSequence& s, int frames) {
    return std::max(1.0, s.time) / cycleSteps(s, frames);
}

}  // namespace

void Sprite::play() {
    if (playing_ || isRemoved()) return;
    playing_ = true;
    // A sequence that has run out starts over from its first frame. This has to be tested before
    // the cycle count is cleared below.
    if (current().loopCount > 0 && cycles_ >= current().loopCount) frame_ = 1;
    // A resumed sprite counts its cycles afresh.
    cycles_ = 0;
    // The start is dated back so that frameAt arrives at the present frame: frame 3 at 100 ms a
    // step counts as started 200 ms ago.
    startedAt_ = loop_.now() - (frame_ - 1) * stepTime(current(), numFrames());
    if (onSpriteEvent) onSpriteEvent({SpritePhase::Began, this});
}

// The frame stays as it is, and play works out a new start time from it.
void Sprite::pause() {
    playing_ = false;
}

// Leaves the sprite stopped on frame 1 of the new sequence, so play must be called again. The
// first sequence of that name is taken; an unknown name changes nothing.
bool Sprite::setSequence(const std::string& name) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name != name) continue;
        sequenceIndex_ = i;
        playing_ = false;
        frame_ = 1;
        cycles_ = 0;
        return true;
    }
    return false;
}

void Sprite::setFrame(int frame) {
    frame_ = std::clamp(frame, 1, numFrames());
    cycles_ = 0;
    // Without a new start time the next step would jump back to the frame the old clock gives.
    if (playing_) startedAt_ = loop_.now() - (frame_ - 1) * stepTime(current(), numFrames());
}

// Works from the time since the start rather than from the last frame, so late frames cause no
// drift. For a bounce of 4 frames at 100 ms a step, 450 ms is step 4 of 6 in cycle 0; being past
// the last frame it is mirrored to 2 * 4 - 4 - 1 = frame 3.
int Sprite::frameAt(double elapsed, int& cycles) const {
    const SpriteSequence& s = current();
    int n = numFrames();
    int steps = cycleSteps(s, n);
    auto stepIndex = static_cast<long long>(std::floor(std::max(0.0, elapsed) / stepTime(s, n)));
    cycles = static_cast<int>(stepIndex / steps);
    int position = static_cast<int>(stepIndex % steps);
    return position < n ? position + 1 : 2 * n - position - 1;
}

void Sprite::step(double now) {
    if (!playing_) return;
    if (isRemoved()) {
        playing_ = false;
        return;
    }
    int cycles = 0;
    int frame = frameAt(now - startedAt_, cycles);
    const SpriteSequence& s = current();
    // A loop count of 0 or less never ends.
    if (s.loopCount > 0 && cycles >= s.loopCount) {
        playing_ = false;
        bool bounce = s.loopDirection == LoopDirection::Bounce && numFrames() > 1;
        // A bounce ends where it began, while a plain run holds its last frame.
        frame_ = bounce ? 1 : numFrames();
        // This count is how play recognises a finished sequence. It is set before the event, so a
        // handler may call play at once to start over.
        cycles_ = s.loopCount;
        if (onSpriteEvent) onSpriteEvent({SpritePhase::Ended, this});
        return;
    }
    bool looped = cycles != cycles_;
    bool moved = frame != frame_;
    frame_ = frame;
    cycles_ = cycles;
    if (!onSpriteEvent) return;
    // At most one event is sent per step, and a new cycle takes precedence over a new frame. Both
    // members are already updated, so the handler sees the new frame.
    if (looped) {
        onSpriteEvent({SpritePhase::Loop, this});
    } else if (moved) {
        onSpriteEvent({SpritePhase::Next, this});
    }
}

// ---- Container ----------------------------------------------------------------------------

Container::Container(double width, double height) : Group(DisplayKind::Container) {
    setSize(width, height);
}

std::shared_ptr<Container> Container::create(Group* parent, double x, double y, double width,
                                             double height) {
    return placed(std::make_shared<Container>(width, height), parent, x, y);
}

// ---- ScrollView ---------------------------------------------------------------------------

ScrollView::ScrollView(Platform& platform, ScrollViewOptions options)
    : Group(DisplayKind::ScrollView),
      platform_(platform),
      options_(options),
      content_(std::make_shared<Group>()) {
    setSize(options.width, options.height);
    x = options.x;
    y = options.y;
    content_->name = "scroll content";
    // Group's own insert is named because this class's version sends children into content_ and
    // turns content_ itself away.
    Group::insert(kTop, content_);
    applyOffset({0, 0});
    onTouch = [this](const TouchEvent& event) { return handleTouch(event); };
}

ScrollView::~ScrollView() = default;

std::shared_ptr<ScrollView> ScrollView::create(Platform& platform, ScrollViewOptions options,
                                               Group* parent) {
    auto view = std::make_shared<ScrollView>(platform, options);
    stepEveryFrame(platform.loop(), view, [](ScrollView& v, double now) { v.stepMomentum(now); });
    if (parent) parent->insert(view);
    return view;
}

// Children given to the view land in the content group, so moving that one group scrolls them all.
void ScrollView::insert(std::size_t index, const DisplayPtr& child) {
    if (child == content_) return;
    content_->insert(index, child);
}

// A stated size wins on its axis; otherwise the content's right and lower extent counts, and what
// lies left of or above its origin adds nothing.
Size ScrollView::scrollSize() const {
    Rect extent = content_->localBounds();
    double w = options_.scrollWidth > 0 ? options_.scrollWidth : std::max(0.0, extent.xMax);
    double h = options_.scrollHeight > 0 ? options_.scrollHeight : std::max(0.0, extent.yMax);
    return {w, h};
}

// Offsets run from this value up to 0: a view 300 high over content of 1000 can go to -700.
// Content smaller than the view gives 0, so it cannot scroll.
Point ScrollView::minOffset() const {
    Size size = scrollSize();
    return {std::min(0.0, width_ - size.width), std::min(0.0, height_ - size.height)};
}

// A disabled axis is held at 0. The lower limit is never above 0, which std::clamp requires.
Point ScrollView::clampOffset(Point offset) const {
    Point low = minOffset();
    if (options_.horizontalScrollDisabled) offset.x = 0;
    if (options_.verticalScrollDisabled) offset.y = 0;
    return {std::clamp(offset.x, low.x, 0.0), std::clamp(offset.y, low.y, 0.0)};
}

// Moves the content and records the offset together, so the two stay in step. It neither clamps,
// which lets a drag show past an edge, nor calls onScroll.
void ScrollView::applyOffset(Point offset) {
    offset_ = offset;
    Rect box = viewport();
    content_->x = box.xMin + offset_.x;
    content_->y = box.yMin + offset_.y;
}

void ScrollView::notify(ScrollPhase phase) {
    if (onScroll) onScroll({phase, offset_.x, offset_.y});
}

// The target is brought into range, and any momentum is dropped so that it does not resume after
// the move. A time of 0 or less jumps at once, which also means stepMomentum never divides by a
// zero animTime_.
void ScrollView::scrollToPosition(double toX, double toY, double time) {
    velocity_ = {0, 0};
    Point target = clampOffset({toX, toY});
    if (time <= 0) {
        animating_ = false;
        applyOffset(target);
        return;
    }
    animFrom_ = offset_;
    animTo_ = target;
    animStart_ = platform_.now();
    animTime_ = time;
    animating_ = true;
}

// Makes this event the base from which the drag is measured, and ends a running animation or
// momentum. It reads only the event's id, place and time, not its phase.
void ScrollView::takeFocus(const TouchEvent& event) {
    platform_.get<Input>().setFocus(this, event.id);
    dragging_ = true;
    animating_ = false;
    touchId_ = event.id;
    dragStartTouch_ = {event.x, event.y};
    dragStartOffset_ = offset_;
    lastTouch_ = dragStartTouch_;
    lastTouchTime_ = event.time;
    velocity_ = {0, 0};
    notify(ScrollPhase::Began);
}

bool ScrollView::handleTouch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            takeFocus(event);
            return true;
        case TouchPhase::Moved: {
            if (!dragging_ || event.id != touchId_) return false;
            // Measured from the start of the drag, not from the last offset, so the rubber band's
            // halving does not build up from event to event.
            Point wanted{dragStartOffset_.x + (event.x - dragStartTouch_.x),
                         dragStartOffset_.y + (event.y - dragStartTouch_.y)};
            Point inRange = clampOffset(wanted);
            Point shown = inRange;
            if (options_.bounce) {
                if (!options_.horizontalScrollDisabled) {
                    // Pulling 40 units past the edge at 0 shows the content 20 units beyond it.
                    shown.x = inRange.x + (wanted.x - inRange.x) * kRubberBand;
                }
                if (!options_.verticalScrollDisabled) {
                    shown.y = inRange.y + (wanted.y - inRange.y) * kRubberBand;
                }
            }
            double dt = event.time - lastTouchTime_;
            // Two events with the same time say nothing about speed and would divide by zero.
            if (dt > 0) {
                Point v{(event.x - lastTouch_.x) / dt, (event.y - lastTouch_.y) / dt};
                // Mix the newest movement in so that one uneven step does not decide.
                velocity_ = {0.5 * velocity_.x + 0.5 * v.x, 0.5 * velocity_.y + 0.5 * v.y};
            }
            lastTouch_ = {event.x, event.y};
            lastTouchTime_ = event.time;
            applyOffset(shown);
            notify(ScrollPhase::Moved);
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!dragging_ || event.id != touchId_) return false;
            dragging_ = false;
            platform_.get<Input>().setFocus(nullptr, event.id);
            // A finger that rested for more than 100 ms before it was lifted leaves no momentum.
            if (event.time - lastTouchTime_ > kVelocitySpan) velocity_ = {0, 0};
            if (options_.horizontalScrollDisabled) velocity_.x = 0;
            if (options_.verticalScrollDisabled) velocity_.y = 0;
            // Momentum is counted from the release, so the first step covers only the time since
            // then.
            lastStep_ = event.time;
            Point inRange = clampOffset(offset_);
            // After an overdrag the view glides back to the edge, and scrollToPosition clears the
            // velocity, so there is no momentum as well.
            if (inRange.x != offset_.x || inRange.y != offset_.y) {
                scrollToPosition(inRange.x, inRange.y, kSnapBackTime);
            }
            notify(ScrollPhase::Ended);
            return true;
        }
    }
    return false;
}

// Does one of three things each frame: nothing while a finger drags, a step of the running
// animation, or a step of momentum. lastStep_ is brought up to date in each case, so that momentum
// does not start with the length of a pause as its first step.
void ScrollView::stepMomentum(double now) {
    if (isRemoved() || dragging_) {
        lastStep_ = now;
        return;
    }
    if (animating_) {
        double p = std::min(1.0, (now - animStart_) / animTime_);
        // Fast at first and slow at the end: half of the time covers 1 - 0.5 * 0.5 = 0.75 of the
        // way.
        double eased = 1.0 - (1.0 - p) * (1.0 - p);
        applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * eased,
                     animFrom_.y + (animTo_.y - animFrom_.y) * eased});
        if (p >= 1.0) animating_ = false;
        lastStep_ = now;
        return;
    }
    if (velocity_.x == 0 && velocity_.y == 0) {
        lastStep_ = now;
        return;
    }
    double dt = now - lastStep_;
    lastStep_ = now;
    if (dt <= 0) return;
    Point free{offset_.x + velocity_.x * dt, offset_.y + velocity_.y * dt};
    Point next = clampOffset(free);
    // Friction is the share of speed kept per frame period. Raising it to the elapsed periods
    // makes the slowdown independent of the frame rate: at 0.9, two periods keep 0.81 whether they
    // come as one step or two.
    double keep = std::pow(options_.friction, dt / EventLoop::kFramePeriod);
    velocity_ = {velocity_.x * keep, velocity_.y * keep};
    // Momentum ends at an edge rather than pressing on against it.
    if (next.x != free.x) velocity_.x = 0;
    if (next.y != free.y) velocity_.y = 0;
    // The speed shrinks by a factor and would never reach zero by itself.
    if (std::hypot(velocity_.x, velocity_.y) < kMomentumStop) velocity_ = {0, 0};
    applyOffset(next);
    // Stopped is sent once per run, as the next step returns early on a velocity of zero.
    notify(velocity_.x == 0 && velocity_.y == 0 ? ScrollPhase::Stopped : ScrollPhase::Momentum);
}

Rect ScrollView::verticalBar() const {
    Size size = scrollSize();
    // An empty rectangle means no bar; it is also the answer when the content fits into the view.
    if (options_.hideScrollBar || options_.verticalScrollDisabled || size.height <= height_) {
        return {};
    }
    Rect box = viewport();
    BarSpan bar = barSpan(height_, size.height, offset_.y);
    double top = box.yMin + bar.start;
    // The bar lies inside the right edge, kScrollBarWidth wide, and moves down as the offset goes
    // below 0.
    return {box.xMax - kScrollBarWidth, top, box.xMax, top + bar.length};
}

Rect ScrollView::horizontalBar() const {
    Size size = scrollSize();
    if (options_.hideScrollBar || options_.horizontalScrollDisabled || size.width <= width_) {
        return {};
    }
    Rect box = viewport();
    BarSpan bar = barSpan(width_, size.width, offset_.x);
    double left = box.xMin + bar.start;
    // The same along the lower edge, with the width and the x offset in place of the height and
    // the y offset.
    return {left, box.yMax - kScrollBarWidth, left + bar.length, box.yMax};
}

}  // namespace plat
