/*
 * Builds display objects on a test platform, moves its clock by hand and reads back sizes, frames
 * and positions. Pictures are measured both by the platform and by an independent reader, and the
 * results are compared. Sprites and scroll views depend on time, so their tests alternate an
 * action with a number of milliseconds to advance, and the expected values follow from the time
 * passed. The two helpers in the unnamed namespaces set up the sprite sheet, the scroll view and
 * the finger movements that several tests share.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <fstream>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

using namespace plat;
using testing_support::TestPlatform;

namespace {

// Width and height from a PNG's header, to check the size read through the image library.
Size pngHeaderSize(const std::filesystem::path& file) {
    // The first 24 bytes are enough: the width starts at byte 16 and the height at byte 20. The
    // buffer starts zeroed, so a file that cannot be opened gives 0 by 0 instead of random
    // numbers.
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    // PNG stores numbers with the highest byte first, so the bytes are joined by shifts and the
    // result does not depend on the machine's byte order. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
    auto be = [&](int at) {
        return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    };
    return {static_cast<double>(be(16)), static_cast<double>(be(20))};
}

}  // namespace

TEST(Image, NaturalSizeComesFromTheFileAndAGivenSizeReplacesIt) {
    TestPlatform p;
    const std::string path = "Images/Common/home.png";
    auto natural = Image::create(*p, path, &p->stage());
    ASSERT_TRUE(natural);
    Size header = pngHeaderSize(p->files().root(Directory::Resource) / path);
    EXPECT_EQ(natural->sourceSize(), header);
    EXPECT_DOUBLE_EQ(natural->width(), header.width);
    EXPECT_EQ(natural->shows(), path);

    // The given 30 by 20 changes the drawn size, while sourceSize still reports the size in the
    // file.
    auto sized = Image::create(*p, path, 30, 20);
    ASSERT_TRUE(sized);
    EXPECT_DOUBLE_EQ(sized->width(), 30);
    EXPECT_DOUBLE_EQ(sized->height(), 20);
    EXPECT_EQ(sized->sourceSize(), header);

    // pngHeaderSize cannot read a JPEG, so here it is enough that some width was found.
    auto jpeg = Image::create(*p, "Images/Common/flowchart.jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_GT(jpeg->width(), 0);
}

TEST(ImageSizes, HeadersGiveTheSizeTheDecoderFindsForEveryDeliveredPicture) {
    TestPlatform p;
    auto& sizes = p->get<ImageSizes>();
    std::filesystem::path root = p->files().root(Directory::Resource);
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Images")) {
        if (!entry.is_regular_file()) continue;
        SDL_Surface* decoded = IMG_Load(entry.path().c_str());
        // IMG_Load returns null for a file it cannot decode, and such files are passed over rather
        // than counted as failures.
        if (!decoded) continue;
        // naturalSize takes names relative to the resource directory, so the absolute path is cut
        // back to that form, with forward slashes on any system.
        std::string name = std::filesystem::relative(entry.path(), root).generic_string();
        auto size = sizes.naturalSize(name);
        ASSERT_TRUE(size) << name;
        EXPECT_EQ(*size, (Size{double(decoded->w), double(decoded->h)})) << name;
        SDL_FreeSurface(decoded);
        ++checked;
    }
    // Without this the test would also pass if the loop had found no picture to compare.
    EXPECT_GT(checked, 0);
}

TEST(ImageSizes, BrokenFilesHaveNoSize) {
    testing_support::TempDir dir;
    auto write = [&](const char* name, std::string bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    };
    write("short.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // The explicit length keeps the two zero bytes in the string; built from the bare literal it
    // would end before them.
    write("loop.jpg", std::string("\xff\xd8\xff\xe0\x00\x00", 6));  // a segment of length 0
    write("text.png", "not a picture at all");
    // The platform is pointed at the temporary directory so that the names below resolve to the
    // files just written. It is declared after dir and so is destroyed first, while the directory
    // still exists.
    Platform platform(std::make_unique<HeadlessBackend>(),
                      PlatformOptions::withDataDir(dir.path(), dir.path()));
    auto& sizes = platform.get<ImageSizes>();
    for (const char* name : {"short.png", "loop.jpg", "text.png", "absent.png"}) {
        EXPECT_FALSE(sizes.naturalSize(name)) << name;
    }
}

// Names that climb out of the resource directory or are absolute are refused just like a missing
// file: create returns null and the caller has to check. The sheet is refused for its frame width
// of 0, from which no number of columns could be worked out.
TEST(Image, MissingOrOutsideFilesGiveNoImage) {
    TestPlatform p;
    EXPECT_FALSE(Image::create(*p, "Images/Common/none.png"));
    EXPECT_FALSE(Image::create(*p, "../assets/Images/Common/home.png"));
    EXPECT_FALSE(Image::create(*p, "/etc/passwd"));
    EXPECT_FALSE(ImageSheet::create(*p, "Images/Common/home.png", {0, 10, 1}));
}

// The first point becomes the object's position and the others are stored relative to it, so the
// appended 40, 50 is kept as 30 across from x = 10. The bounds go back to content coordinates: 10
// to 40 across and 10 to 50 down.
TEST(Shapes, LinePointsAreRelativeToTheFirstAndBoundItsBox) {
    auto root = Group::create();
    auto line = Line::create(root.get(), {{10, 20}, {30, 10}});
    line->append({40, 50});
    EXPECT_DOUBLE_EQ(line->x, 10);
    ASSERT_EQ(line->points().size(), 3u);
    EXPECT_DOUBLE_EQ(line->points()[2].x, 30);
    Rect b = line->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 10);
    EXPECT_DOUBLE_EQ(b.yMin, 10);
    EXPECT_DOUBLE_EQ(b.xMax, 40);
    EXPECT_DOUBLE_EQ(b.yMax, 50);
    auto circle = Circle::create(root.get(), 0, 0, 5);
    EXPECT_DOUBLE_EQ(circle->width(), 10);
}

TEST(ImageSheet, FramesRunLeftToRightThenDown) {
    // The sheet is 300 wide with frames of 100, which makes 3 columns. Two rows would hold 6
    // frames, but the count given limits the sheet to 5.
    ImageSheet sheet("sheet.png", {300, 200}, {100, 100, 5});
    EXPECT_EQ(sheet.columns(), 3);
    EXPECT_EQ(sheet.numFrames(), 5);
    struct Case {
        int index;
        double left, top;
    } cases[] = {{0, 0, 0}, {2, 200, 0}, {3, 0, 100}, {4, 100, 100}};
    // Indexes here start at 0. Index 4 lies in row 4 / 3 = 1 and column 4 % 3 = 1, so its corner
    // is at 100, 100.
    for (const Case& c : cases) {
        Rect r = sheet.frameRect(c.index);
        EXPECT_DOUBLE_EQ(r.xMin, c.left) << c.index;
        EXPECT_DOUBLE_EQ(r.yMin, c.top) << c.index;
        EXPECT_DOUBLE_EQ(r.width(), 100);
    }
}

namespace {

// Returns a sprite over a sheet of four frames in one row. It is made without Sprite::create and
// has no parent, so the frame listener added here is what moves it on.
std::shared_ptr<Sprite> makeSprite(TestPlatform& p, SpriteSequence sequence) {
    auto sheet =
        std::make_shared<ImageSheet>("sheet.png", Size{400, 100}, SheetOptions{100, 100, 4});
    auto sprite = std::make_shared<Sprite>(p->loop(), sheet, std::vector<SpriteSequence>{sequence});
    // The listener holds a bare pointer and does not keep the sprite alive, so the caller must
    // hold the returned sprite for as long as the loop runs frames.
    p->loop().addFrameListener([s = sprite.get()](const FrameEvent& e) { s->step(e.time); });
    return sprite;
}

}  // namespace

// Four frames in 400 ms last 100 ms each. After 150 ms frame 2 shows, and after 450 ms the second
// cycle is 50 ms old and back at frame 1. frame() counts from 1 within the sequence, sheetFrame()
// from 0 within the sheet.
TEST(Sprite, PlaysItsFramesOverTheCycleTimeAndEndsAfterItsLoops) {
    TestPlatform p;
    SpriteSequence seq;
    seq.start = 1;
    seq.count = 4;
    seq.time = 400;
    seq.loopCount = 2;
    auto sprite = makeSprite(p, seq);
    std::vector<SpritePhase> phases;
    sprite->onSpriteEvent = [&](const SpriteEvent& e) { phases.push_back(e.phase); };
    EXPECT_DOUBLE_EQ(sprite->width(), 100);
    sprite->play();
    p->advance(150);
    EXPECT_EQ(sprite->frame(), 2);
    EXPECT_EQ(sprite->sheetFrame(), 1);
    p->advance(300);  // 450 ms: second cycle
    EXPECT_EQ(sprite->frame(), 1);
    sprite->pause();
    // Paused time must not count: 500 ms would otherwise carry the sprite past the end of its two
    // loops.
    p->advance(500);
    EXPECT_EQ(sprite->frame(), 1);
    sprite->play();
    // Both loops together last 800 ms, so another 1000 ms is certain to reach the end, where the
    // last frame stays showing.
    p->advance(1000);
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(sprite->frame(), 4);
    EXPECT_EQ(phases.back(), SpritePhase::Ended);
    EXPECT_NE(std::find(phases.begin(), phases.end(), SpritePhase::Loop), phases.end());
}

TEST(Sprite, BounceGoesThereAndBackAndAFrameListPicksSheetFrames) {
    TestPlatform p;
    SpriteSequence seq;
    seq.frames = {4, 2, 3};
    seq.time = 400;  // 4 steps there and back: 100 ms each
    seq.loopDirection = LoopDirection::Bounce;
    auto sprite = makeSprite(p, seq);
    sprite->play();
    std::vector<int> sheetFrames;
    // Each sample is taken before the clock moves, so the first one belongs to time 0. The list 4,
    // 2, 3 is played as 4, 2, 3, 2 and then starts over, and sheetFrame() is one less than each
    // number.
    for (int i = 0; i < 5; ++i) {
        sheetFrames.push_back(sprite->sheetFrame());
        p->advance(100);
    }
    EXPECT_EQ(sheetFrames, (std::vector<int>{3, 1, 2, 1, 3}));
}

TEST(Sprite, ACreatedSpritePlaysOnTheLoopClockAndStopsWhenRemoved) {
    TestPlatform p;
    auto sheet =
        std::make_shared<ImageSheet>("sheet.png", Size{400, 100}, SheetOptions{100, 100, 4});
    SpriteSequence seq;
    seq.count = 4;
    seq.time = 400;
    // Unlike the sprites from makeSprite, this one needs no listener from the test: create ties it
    // to the platform's loop.
    auto sprite = Sprite::create(*p, sheet, {seq}, &p->stage());
    sprite->play();
    p->advance(250);
    EXPECT_EQ(sprite->frame(), 3);
    sprite->removeSelf();
    // A frame is run before the check, so the test does not demand that the sprite stops at the
    // very moment of removal.
    p->frame();
    EXPECT_FALSE(sprite->isPlaying());
}

// The listener from makeSprite goes on calling step after the removal. The sprite must ignore
// those calls: it stays on frame 1, where 250 ms of play would have brought it to frame 3.
TEST(Sprite, RemovedSpriteStops) {
    TestPlatform p;
    SpriteSequence seq;
    seq.count = 4;
    seq.time = 400;
    auto sprite = makeSprite(p, seq);
    p->stage().insert(sprite);
    sprite->play();
    sprite->removeSelf();
    p->advance(250);
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(sprite->frame(), 1);
}

// The point 150, 150 lies on the large child but outside the container's box, so the touch finds
// nothing. The child does not widen the container either, whose bounds stay 50 across.
TEST(Container, ChildrenHitOnlyInsideItsBox) {
    TestPlatform p;
    auto box = Container::create(&p->stage(), 100, 100, 50, 50);  // 75..125
    auto big = Rectangle::create(box.get(), 0, 0, 200, 200);
    int hits = 0;
    // The comma operator lets one expression count the began phase and still return true, which
    // marks the touch as handled.
    big->onTouch = [&](const TouchEvent& e) { return hits += e.phase == TouchPhase::Began, true; };
    auto& input = p->get<Input>();
    EXPECT_TRUE(input.dispatchTouch(TouchPhase::Began, 1, 110, 110));
    input.dispatchTouch(TouchPhase::Ended, 1, 110, 110);
    EXPECT_FALSE(input.dispatchTouch(TouchPhase::Began, 2, 150, 150));
    EXPECT_EQ(hits, 1);
    EXPECT_DOUBLE_EQ(box->contentBounds().width(), 50);
}

namespace {

// A view 200 high over content 1000 high, so its offset runs from 0 at the top to 200 - 1000 =
// -800 at the end.
struct ScrollFixture {
    TestPlatform p;
    std::shared_ptr<ScrollView> view;
    ScrollFixture() {
        ScrollViewOptions o;
        o.x = 100;
        o.y = 100;
        o.width = 200;
        o.height = 200;  // viewport 0..200
        o.horizontalScrollDisabled = true;
        view = ScrollView::create(*p, o, &p->stage());
        auto tall = Rectangle::create(view.get(), 100, 500, 200, 1000);  // content 0..1000
        (void)tall;
    }
    // Queues one touch position per frame, so the number of frames sets the finger's speed. From
    // 150 to 50 in 20 frames is 5 units a frame, while 190 to 40 in 3 frames is 50, enough for a
    // fling.
    void drag(double fromY, double toY, int frames) {
        auto& input = p->get<Input>();
        input.queueTouch(TouchPhase::Began, 7, 100, fromY);
        p->frame();
        for (int i = 1; i <= frames; ++i) {
            input.queueTouch(TouchPhase::Moved, 7, 100, fromY + (toY - fromY) * i / frames);
            p->frame();
        }
        input.queueTouch(TouchPhase::Ended, 7, 100, toY);
        p->frame();
    }
};

}  // namespace

TEST(ScrollView, InsertGoesIntoTheContentAndADragMovesIt) {
    ScrollFixture f;
    EXPECT_EQ(f.view->content().numChildren(), 1u);
    EXPECT_DOUBLE_EQ(f.view->scrollSize().height, 1000);
    f.drag(150, 50, 20);  // slow: little momentum
    // Long enough for the remaining momentum to die out, so the offset read next no longer
    // changes.
    f.p->advance(5000);
    double y = f.view->contentOffset().y;
    EXPECT_LT(y, -100.0);
    EXPECT_DOUBLE_EQ(f.view->contentOffset().x, 0);
    EXPECT_FALSE(f.view->isMoving());
    // The view's top edge is at 0, so the content's origin on the stage equals the scroll offset.
    Point top = f.view->content().localToContent({0, 0});
    EXPECT_DOUBLE_EQ(top.y, y);
}

TEST(ScrollView, AFlingKeepsMovingAfterReleaseAndStopsAtTheEnd) {
    ScrollFixture f;
    f.drag(190, 40, 3);
    double atRelease = f.view->contentOffset().y;
    EXPECT_TRUE(f.view->isMoving());
    f.p->advance(200);
    EXPECT_LT(f.view->contentOffset().y, atRelease);
    f.p->advance(10000);
    EXPECT_FALSE(f.view->isMoving());
    EXPECT_GE(f.view->contentOffset().y, -800.0);  // never past the end
}

TEST(ScrollView, OverdragSnapsBackAndScrollToClamps) {
    ScrollFixture f;
    f.drag(20, 180, 10);  // pulls down past the top
    f.p->advance(500);
    EXPECT_DOUBLE_EQ(f.view->contentOffset().y, 0);
    f.view->scrollToPosition(0, -5000);
    EXPECT_DOUBLE_EQ(f.view->contentOffset().y, -800);
    f.view->scrollToPosition(0, -100, 300);
    f.p->advance(400);
    EXPECT_DOUBLE_EQ(f.view->contentOffset().y, -100);
    Rect bar = f.view->verticalBar();
    EXPECT_GT(bar.height(), 0);
}

// The terms give a scroll size of 800 for a text that may be shorter: however far it is
// pushed, the end of the content stays at the bottom of the view, never above it.
TEST(ScrollView, ASetScrollSizeNeverScrollsTheContentOutOfView) {
    // The lowest offset is the view height less the smaller of the set and the real height, and no
    // more than 0. A content of 300 gives 200 - 300 = -100 although 800 was set; 150 fits and does
    // not scroll. A set height of 0 leaves the content's own height in force.
    struct Case {
        double setHeight, contentHeight, lowest;
    };
    for (Case c :
         {Case{800, 300, -100}, Case{800, 1000, -600}, Case{800, 150, 0}, Case{0, 1000, -800}}) {
        TestPlatform p;
        ScrollViewOptions o;
        o.width = o.height = 200;
        o.x = o.y = 100;
        o.scrollHeight = c.setHeight;
        o.horizontalScrollDisabled = true;
        auto view = ScrollView::create(*p, o, &p->stage());
        Rectangle::create(view.get(), 100, c.contentHeight / 2, 200, c.contentHeight);
        view->scrollToPosition(0, -1e6);
        EXPECT_DOUBLE_EQ(view->contentOffset().y, c.lowest)
            << c.setHeight << " " << c.contentHeight;
        Rect shown = view->content().contentBounds();
        // The end of the content may not rise above the view's bottom edge, or above its own
        // height where it is shorter than the view.
        EXPECT_GE(shown.yMax, std::min(200.0, c.contentHeight));
    }
}

TEST(ScrollView, TakeFocusHandsAButtonsTouchToTheView) {
    ScrollFixture f;
    auto button = Rectangle::create(f.view.get(), 100, 100, 50, 50);
    int buttonEvents = 0;
    ScrollView* view = f.view.get();
    // The button takes the focus on the press and gives it up once the finger has moved more than
    // 20 units, so it sees two events and the view gets the rest.
    button->onTouch = [&](const TouchEvent& e) {
        ++buttonEvents;
        if (e.phase == TouchPhase::Began) f.p->get<Input>().setFocus(button.get(), e.id);
        if (e.phase == TouchPhase::Moved && std::abs(e.y - e.yStart) > 20) view->takeFocus(e);
        return true;
    };
    auto& input = f.p->get<Input>();
    input.dispatchTouch(TouchPhase::Began, 3, 100, 100);
    input.dispatchTouch(TouchPhase::Moved, 3, 100, 70);  // hands over here
    input.dispatchTouch(TouchPhase::Moved, 3, 100, 20);
    input.dispatchTouch(TouchPhase::Ended, 3, 100, 20);
    EXPECT_EQ(buttonEvents, 2);
    // The view counts from the point of the handover, not from the press: 20 - 70 = -50, where
    // counting from 100 would give -80.
    EXPECT_DOUBLE_EQ(f.view->contentOffset().y, -50);
}

// Uneven scales between rotations skew the axes, so the way back must undo each parent's transform
// in reverse order. Sines and cosines round, hence the small tolerance.
TEST(Display, ContentToLocalUndoesLocalToContentThroughRotatedScaledGroups) {
    auto root = Group::create();
    auto outer = Group::create(root.get());
    outer->x = 40;
    outer->y = -10;
    outer->rotation = 30;
    outer->xScale = 2;
    auto inner = Group::create(outer.get());
    inner->x = 5;
    inner->rotation = -75;
    inner->yScale = 0.5;
    auto rect = Rectangle::create(inner.get(), 3, 7, 10, 10);
    rect->rotation = 12;
    for (Point local : {Point{0, 0}, Point{4, -2}, Point{-9, 13}}) {
        Point back = rect->contentToLocal(rect->localToContent(local));
        EXPECT_NEAR(back.x, local.x, 1e-9);
        EXPECT_NEAR(back.y, local.y, 1e-9);
    }
}
