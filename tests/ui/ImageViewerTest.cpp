/*
 * Drives the image viewer through its public calls and through simulated touches and keys, then
 * checks its mode, zoom, index, image bounds and the events it sends. The fixture owns a test
 * platform, an app and the viewer, and the tests share its screen size and its list of recorded
 * phase names. Nearly every test opens the viewer, lets the opening animation run out, dispatches
 * input frame by frame and then advances the clock until the answering animation has ended.
 * Gestures sent before the opening has settled would meet a viewer that is still busy. Whether a
 * finger rests before it lifts matters too: a rest rules out a fling, so position or backdrop
 * decides instead.
 */
#include "app/ui/ImageViewer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestPlatform.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/SystemUi.hpp"

using cpr::ImageViewer;
using cpr::ImageViewerEvent;
using cpr::ImageViewerOptions;
using plat::TouchPhase;

namespace {

// A picture among the resources. Its 16:10 shape is what the expected widths of h * 1.6 below rest
// on.
constexpr const char* kChart = "Images/Common/flowchart.jpg";

// Only the path of each entry is filled in, so the directory stays at its default. The index is
// passed on unchecked, which lets a test hand over one outside the list.
ImageViewerOptions options(std::vector<std::string> paths, int index = 0) {
    ImageViewerOptions o;
    for (auto& p : paths)
        o.imageData.push_back({.path = p});
    o.imageToDisplayIdx = index;
    return o;
}

// Turns phases into text so that a whole run of events can be compared with one list of strings.
const char* phaseName(ImageViewerEvent::Phase phase) {
    switch (phase) {
        case ImageViewerEvent::Phase::ChangePic:
            return "changePic";
        case ImageViewerEvent::Phase::StartExit:
            return "startExit";
        case ImageViewerEvent::Phase::EndExit:
            return "endExit";
    }
    // Reached only by a value outside the three cases; it gives every path a return.
    return "";
}

// The order of the members matters: the app is built on the platform, and the viewer and input
// references are taken from those two. Destruction runs the other way, so the app goes before the
// platform it uses.
struct Viewer : ::testing::Test {
    testing_support::TestPlatform p;
    cpr::App app{*p};
    ImageViewer& viewer = app.require<ImageViewer>();
    plat::Input& input = p->get<plat::Input>();
    std::vector<std::string> events;
    // Read once at construction; the tests derive touch points and expected positions from these
    // instead of fixed screen numbers.
    double w = p->content().width, h = p->content().height;

    // Answers with no rectangle, so closing has no target to fly to. The lambda holds the
    // fixture's address and must not outlive it.
    ImageViewer::Listener recorder() {
        return [this](const ImageViewerEvent& e) -> std::optional<cpr::ViewerRect> {
            events.push_back(phaseName(e.phase));
            return std::nullopt;
        };
    }
    // Opens with the recorder and waits until the mode is None, the state from which the gesture
    // tests start. It returns void because the ASSERT macros need that.
    void openSettled(ImageViewerOptions o) {
        ASSERT_TRUE(viewer.openImageViewer(o, recorder()));
        p->advance(250);
        ASSERT_EQ(viewer.mode(), ImageViewer::Mode::None);
    }
    // A one-finger drag in steps of one frame each.
    void drag(double x1, double y1, double x2, double y2, int steps, std::uint64_t id = 1) {
        input.dispatchTouch(TouchPhase::Began, id, x1, y1);
        for (int i = 1; i <= steps; ++i) {
            p->frame();
            // Multiplying before dividing puts the last step on the end point. From 600 to 150 in
            // 10 steps the x values are 555, 510 and so on down to 150.
            input.dispatchTouch(TouchPhase::Moved, id, x1 + (x2 - x1) * i / steps,
                                y1 + (y2 - y1) * i / steps);
        }
        // Just one frame passes between the last move and the lift, so the finger still counts as
        // moving and a short, fast drag can become a fling.
        p->frame();
        input.dispatchTouch(TouchPhase::Ended, id, x2, y2);
    }
    // Two taps of one frame each at the same point, 50 apart on the clock. The touch id 7 is fixed
    // because the trace test searches for it.
    void doubleTap(double x, double y) {
        for (int i = 0; i < 2; ++i) {
            input.dispatchTouch(TouchPhase::Began, 7, x, y);
            p->frame();
            input.dispatchTouch(TouchPhase::Ended, 7, x, y);
            p->advance(50);
        }
    }
};

}  // namespace

TEST_F(Viewer, RefusesOptionsWithoutImagesAndShowsNothing) {
    EXPECT_FALSE(viewer.openImageViewer(ImageViewerOptions{}));
    EXPECT_FALSE(viewer.openImageViewer(options({})));
    EXPECT_FALSE(viewer.isOpen());
    // A refused call must not leave a backdrop or controls behind on the stage.
    EXPECT_EQ(p->stage().numChildren(), 0u);
}

// With three images the valid indices are 0 to 2, so -1 becomes 0 and 9 becomes 2.
TEST_F(Viewer, StartIndexIsClampedIntoTheList) {
    ASSERT_TRUE(viewer.openImageViewer(options({kChart, kChart, kChart}, -1)));
    EXPECT_EQ(viewer.currentIndex(), 0);
    // No time passes before the next open, so forceExit has to finish the closing at once rather
    // than start an animation.
    viewer.forceExit();
    ASSERT_TRUE(viewer.openImageViewer(options({kChart, kChart, kChart}, 9)));
    EXPECT_EQ(viewer.currentIndex(), 2);
}

TEST_F(Viewer, OpensFittedAndGrowsOutOfTheGivenRectangle) {
    ImageViewerOptions o = options({kChart});
    // Centre x, centre y, width and height. 40 by 25 is 16:10 like the chart, so the image can
    // fill the rectangle exactly and its width can be checked as 40 before any time has passed.
    o.imagePos = cpr::ViewerRect{100, 300, 40, 25};
    ASSERT_TRUE(viewer.openImageViewer(o));
    auto* image = viewer.currentImage();
    EXPECT_NEAR(image->contentBounds().width(), 40, 1e-6);
    EXPECT_NEAR(image->x, 100, 1e-9);
    p->advance(250);
    auto bounds = image->contentBounds();
    // The chart (16:10) is relatively narrower than the screen (16:9): it fits the height.
    EXPECT_NEAR(bounds.height(), h, 1e-6);
    // On a 640 by 360 screen, for example, the width would be 360 * 1.6 = 576, which leaves a
    // margin at both sides.
    EXPECT_NEAR(bounds.width(), h * 1.6, 1e-6);
    EXPECT_NEAR(image->y, h / 2, 1e-9);
    EXPECT_DOUBLE_EQ(viewer.backdrop()->alpha, 1.0);
}

TEST_F(Viewer, BackKeyIsIgnoredWhileOpeningAndClosesAfterwards) {
    ASSERT_TRUE(viewer.openImageViewer(options({kChart}), recorder()));
    EXPECT_TRUE(input.dispatchKey({"back", plat::KeyPhase::Down}));
    // The key is consumed even while it has no effect, so nothing else gets to act on it. The
    // event list further down shows that this release started no exit.
    EXPECT_TRUE(input.dispatchKey({"back", plat::KeyPhase::Up}));
    p->advance(300);
    EXPECT_TRUE(viewer.isOpen());
    EXPECT_TRUE(input.dispatchKey({"back", plat::KeyPhase::Up}));
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"startExit", "endExit"}));
    // Multitouch must be off again once the viewer is gone, and its objects must have left the
    // stage.
    EXPECT_FALSE(input.multitouch());
    EXPECT_EQ(p->stage().numChildren(), 0u);
}

TEST_F(Viewer, DoubleTapZoomsToThreeAroundThePointAndBackToTheFit) {
    openSettled(options({kChart}));
    // The scale that fits the image to the screen. currentZoom counts from it, so zoom 1 means
    // this scale and zoom 3 means three times it.
    double fitted = viewer.currentImage()->xScale;
    doubleTap(w / 2 + 40, h / 2);
    p->advance(400);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 3.0);
    EXPECT_NEAR(viewer.currentImage()->xScale, 3 * fitted, 1e-9);
    // The tapped point moved to the centre: the image centre went 3 x 40 to the left.
    EXPECT_NEAR(viewer.currentImage()->x, w / 2 - 120, 1e-6);
    doubleTap(w / 2, h / 2);
    p->advance(400);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 1.0);
    EXPECT_NEAR(viewer.currentImage()->x, w / 2, 1e-6);
}

// Every finger the viewer follows has a proxy that it drops when the finger lifts; the touch
// trace names the proxy after it let go, so the zoom must come out the same with tracing on.
TEST_F(Viewer, DoubleTapWithTheTouchTraceOnZoomsAndTracesTheFingerProxy) {
    p->console().enableTraces(static_cast<unsigned>(plat::Trace::Touch));
    openSettled(options({kChart}));
    doubleTap(w / 2 + 40, h / 2);
    p->advance(400);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 3.0);
    int ended = 0;
    // The space after the id keeps a line for id 70 or 71 from matching. Two taps lift the finger
    // twice, hence two lines.
    for (const auto& line : p.lines)
        if (line.starts_with("touch ended id=7 ")) ++ended;
    EXPECT_EQ(ended, 2);
}

// The zoom back to the fit leaves the image a rounding error beyond the screen's edges; a slow
// drag down from there is the dismissal, not a pan of an image that no longer lies beyond them.
TEST_F(Viewer, SlowDragDownAfterZoomingInAndOutCloses) {
    openSettled(options({kChart}));
    // Off the centre in both directions, so that the image is shifted in x and in y and both have
    // to come back from the zoom.
    doubleTap(w / 2 + 40, h / 2 + 21);
    p->advance(400);
    doubleTap(w / 2, h / 2);
    p->advance(400);
    ASSERT_EQ(viewer.currentZoom(), 1.0);
    ASSERT_EQ(viewer.mode(), ImageViewer::Mode::None);
    input.dispatchTouch(TouchPhase::Began, 1, 300, 150);
    for (int i = 1; i <= 30; ++i) {
        p->frame();
        // Thirty moves of 5 take the finger from 150 down to 300, the point where it lifts.
        input.dispatchTouch(TouchPhase::Moved, 1, 300, 150 + 5.0 * i);
    }
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::Vertical);
    p->advance(300);  // the finger rests: no fling, the backdrop decides
    input.dispatchTouch(TouchPhase::Ended, 1, 300, 300);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::FadeOut);
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"startExit", "endExit"}));
}

TEST_F(Viewer, OneImageSwipesWithTheRubberBandAndSnapsBack) {
    openSettled(options({kChart}));
    input.dispatchTouch(TouchPhase::Began, 1, 300, 200);
    double x = 300;
    for (int i = 0; i < 20; ++i) {
        p->frame();
        // Twenty moves of 20 add up to the 400 units that the shown shift is compared with.
        x += 20;
        input.dispatchTouch(TouchPhase::Moved, 1, x, 200);
    }
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::Horizontal);
    double shown = viewer.currentImage()->x - w / 2;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 400);  // held back: the finger went 400 units
    p->advance(300);        // the finger rests, so no fling
    input.dispatchTouch(TouchPhase::Ended, 1, x, 200);
    p->advance(300);
    EXPECT_NEAR(viewer.currentImage()->x, w / 2, 1e-6);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::None);
    // The index never changed and nothing was closed, so the listener must have heard nothing.
    EXPECT_TRUE(events.empty());
}

TEST_F(Viewer, SwipeAndFlingChangeToTheNeighbours) {
    openSettled(options({kChart, kChart}));
    drag(600, 200, 150, 200, 10);  // far past the centre line
    p->advance(300);
    EXPECT_EQ(viewer.currentIndex(), 1);
    ASSERT_EQ(events, std::vector<std::string>{"changePic"});
    // Two moves of 30 to the right. A distance of 60 would not be enough by itself; the speed at
    // the lift is what brings back the image before.
    drag(200, 200, 260, 200, 2);  // short and fast: a fling back
    p->advance(300);
    EXPECT_EQ(viewer.currentIndex(), 0);
    EXPECT_NEAR(viewer.currentImage()->x, w / 2, 1e-6);
}

TEST_F(Viewer, VerticalDragPastHalfTheBackdropClosesByTheImagesSide) {
    openSettled(options({kChart}));
    input.dispatchTouch(TouchPhase::Began, 1, 300, 200);
    for (int i = 1; i <= 12; ++i) {
        p->frame();
        // Twelve moves of 10 take the finger from 200 up to 80. The backdrop fades with the
        // distance and is below half by then, which decides for closing when the finger lifts
        // after its rest.
        input.dispatchTouch(TouchPhase::Moved, 1, 300, 200 - 10.0 * i);
    }
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::Vertical);
    EXPECT_LT(viewer.backdrop()->alpha, 0.5);
    p->advance(300);
    input.dispatchTouch(TouchPhase::Ended, 1, 300, 80);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::FadeOut);
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
}

// The counterpart of the closing drag: 50 units instead of 120, with the same rest before the
// lift, so the image returns to the centre and the backdrop becomes opaque again.
TEST_F(Viewer, ShortVerticalDragReturnsTheImage) {
    openSettled(options({kChart}));
    input.dispatchTouch(TouchPhase::Began, 1, 300, 200);
    for (int i = 1; i <= 5; ++i) {
        p->frame();
        input.dispatchTouch(TouchPhase::Moved, 1, 300, 200 + 10.0 * i);
    }
    p->advance(300);
    input.dispatchTouch(TouchPhase::Ended, 1, 300, 250);
    p->advance(300);
    EXPECT_TRUE(viewer.isOpen());
    EXPECT_NEAR(viewer.currentImage()->y, h / 2, 1e-6);
    EXPECT_DOUBLE_EQ(viewer.backdrop()->alpha, 1.0);
}

// All moves have zero length, so there is no distance to animate back. The mode must be None right
// after the lift, with no time passed, or the back key that follows would be ignored.
TEST_F(Viewer, DragEndingWhereItBeganLeavesTheViewerIdleAndUsable) {
    openSettled(options({kChart}));
    drag(300, 200, 300, 200, 3);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::None);
    EXPECT_TRUE(input.dispatchKey({"back", plat::KeyPhase::Up}));
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
}

TEST_F(Viewer, PinchBeyondThreeSettlesAtThreeWhenOneFingerLifts) {
    openSettled(options({kChart}));
    double fitted = viewer.currentImage()->xScale;
    input.dispatchTouch(TouchPhase::Began, 1, w / 2 - 20, h / 2);
    input.dispatchTouch(TouchPhase::Began, 2, w / 2 + 20, h / 2);
    for (int i = 1; i <= 20; ++i) {
        p->frame();
        // The fingers start 40 apart and end 440 apart, a ratio of 11 and so far beyond the limit
        // of 3.
        input.dispatchTouch(TouchPhase::Moved, 1, w / 2 - 20 - 10.0 * i, h / 2);
        input.dispatchTouch(TouchPhase::Moved, 2, w / 2 + 20 + 10.0 * i, h / 2);
    }
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::Zoom);
    // The zoom as drawn, taken from the scale; during the pinch it differs from currentZoom, which
    // runs ahead of it.
    double shownZoom = viewer.currentImage()->xScale / fitted;
    EXPECT_GT(shownZoom, 3.0);
    EXPECT_LT(shownZoom, viewer.currentZoom());  // the rubber band holds it back
    input.dispatchTouch(TouchPhase::Ended, 2, w / 2 + 220, h / 2);
    // The other finger no longer moves anything.
    input.dispatchTouch(TouchPhase::Moved, 1, 0, 0);
    p->advance(400);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 3.0);
    EXPECT_NEAR(viewer.currentImage()->xScale, 3 * fitted, 1e-9);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::None);
    auto bounds = viewer.currentImage()->contentBounds();
    EXPECT_LE(bounds.xMin, 1e-6);  // zoomed past the screen: no gap at either edge
    EXPECT_GE(bounds.xMax, w - 1e-6);
    EXPECT_LE(bounds.yMin, 1e-6);
    EXPECT_GE(bounds.yMax, h - 1e-6);
}

TEST_F(Viewer, MissingFileBecomesAPlaceholderThatCannotZoom) {
    openSettled(options({"Images/Common/nothing-here.png"}));
    doubleTap(w / 2, h / 2);
    p->advance(400);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 1.0);
    // The placeholder fills the width of the screen, while the chart would leave margins at the
    // sides. This tells the two apart.
    EXPECT_NEAR(viewer.currentImage()->contentBounds().width(), w, 1e-6);
}

TEST_F(Viewer, CloseButtonClosesWhenItsTouchEnds) {
    openSettled(options({kChart}));
    // The button's side is 15 percent of the shorter screen edge, and its centre lies at 0.9 of
    // the width, half a side below the status bar. On a 640 by 360 screen the side is 54.
    double side = std::min(0.15 * w, 0.15 * h);
    double top = p->get<plat::StatusBar>().height();
    input.dispatchTouch(TouchPhase::Began, 1, 0.9 * w, top + side / 2);
    input.dispatchTouch(TouchPhase::Ended, 1, 10, 10);  // ends elsewhere: still closes
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
}

// The drawn close control stands out on any picture: a dark disc under the white cross,
// centred on the button and wide enough to hold the cross.
TEST_F(Viewer, DrawnCloseControlHasADarkDiscUnderItsCross) {
    openSettled(options({kChart}));
    // Searches depth first and returns the first object with the name. It is a std::function
    // because a lambda cannot call itself by its own name.
    std::function<plat::DisplayObject*(plat::DisplayObject&)> findDisc =
        [&](plat::DisplayObject& o) -> plat::DisplayObject* {
        if (o.name == "viewerCloseDisc") return &o;
        if (auto* g = dynamic_cast<plat::Group*>(&o))
            for (std::size_t i = 0; i < g->numChildren(); ++i)
                if (auto* found = findDisc(*g->childAt(i))) return found;
        return nullptr;
    };
    // The cast gives null both when no disc was found and when the object is not a circle, so the
    // one assertion covers both.
    auto* disc = dynamic_cast<plat::Circle*>(findDisc(p->stage()));
    ASSERT_NE(disc, nullptr);
    const double side = std::min(0.15 * w, 0.15 * h);
    const double top = p->get<plat::StatusBar>().height();
    auto b = disc->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 0.9 * w, 1e-6);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, top + side / 2, 1e-6);
    // An arm that reaches 0.2 of the side in x and in y ends at that length times the root of 2
    // from the centre. With a side of 54 that is 10.8 * 1.414, about 15.3.
    EXPECT_GT(disc->radius(), 0.2 * side * std::sqrt(2.0));  // the cross's arms lie inside
    EXPECT_LT(disc->fillColor.r + disc->fillColor.g + disc->fillColor.b, 0.3);
    EXPECT_GE(disc->fillColor.a, 0.5);
}

TEST_F(Viewer, ImagePosOfAnObjectIsItsCentreAndDisplayedSize) {
    auto group = plat::Group::create(&p->stage());
    group->x = 50;
    group->xScale = group->yScale = 2;
    auto r = plat::Rectangle::create(group.get(), 10, 20, 30, 40);
    // The group's offset and scale both count: the centre is 50 + 2 * 10 = 70 and 0 + 2 * 20 = 40,
    // and the size 30 by 40 doubles to 60 by 80.
    std::optional<cpr::ViewerRect> pos = viewer.getImagePosForImageViewer(r.get());
    ASSERT_TRUE(pos);
    EXPECT_DOUBLE_EQ(pos->centerX, 70);
    EXPECT_DOUBLE_EQ(pos->centerY, 40);
    EXPECT_DOUBLE_EQ(pos->width, 60);
    EXPECT_DOUBLE_EQ(pos->height, 80);
    EXPECT_FALSE(viewer.getImagePosForImageViewer(nullptr));
}

TEST_F(Viewer, SwipingAndReloadingKeepTheViewerAboveTheSceneAndTheCloseButtonOnTop) {
    auto scene = plat::Rectangle::create(&p->stage(), w / 2, h / 2, w, h);  // what lies below
    openSettled(options({kChart, "Images/Common/not-there-yet.png"}));
    // The place among the stage's direct children, where a later one is drawn on top. An object
    // that is not there gives -1, which makes the comparisons for the backdrop and the image fail.
    auto order = [&](const plat::DisplayObject* o) {
        const auto& children = p->stage().children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].get() == o) return static_cast<int>(i);
        }
        return -1;
    };
    // Right after opening, the last child is the layer with the close button. It is noted here to
    // check that the same object is still last after the swipe and the reload.
    const plat::DisplayObject* controls = p->stage().children().back().get();
    drag(600, 200, 150, 200, 10);
    p->advance(300);
    ASSERT_EQ(viewer.currentIndex(), 1);
    viewer.reloadImage();
    EXPECT_LT(order(scene.get()), order(viewer.backdrop()));
    EXPECT_LT(order(viewer.backdrop()), order(viewer.currentImage()));
    EXPECT_EQ(p->stage().children().back().get(), controls);
}

TEST_F(Viewer, EventsCarryTheIndicesAndTheListenerCanAnswerARectangleToFlyInto) {
    std::vector<ImageViewerEvent> heard;
    auto listener = [&](const ImageViewerEvent& e) -> std::optional<cpr::ViewerRect> {
        heard.push_back(e);
        // Only the start of the exit gets a rectangle as its answer.
        if (e.phase != ImageViewerEvent::Phase::StartExit) return std::nullopt;
        return cpr::ViewerRect{100, 300, 40, 25};
    };
    ASSERT_TRUE(
        viewer.openImageViewer(options({kChart, "Images/Common/nothing-here.png"}), listener));
    p->advance(250);
    drag(600, 200, 150, 200, 10);
    p->advance(300);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].phase, ImageViewerEvent::Phase::ChangePic);
    EXPECT_EQ(heard[0].prevIndex, 0);
    EXPECT_EQ(heard[0].index, 1);
    EXPECT_FALSE(heard[0].canLoadImage);

    input.dispatchKey({"back", plat::KeyPhase::Up});
    p->frame();
    // Used only while the closing still runs; it is not touched again once the viewer has closed.
    const plat::DisplayObject* image = viewer.currentImage();
    p->advance(150);  // nearly there: the image shrinks towards the rectangle
    EXPECT_LT(image->contentBounds().width(), w / 2);
    EXPECT_NEAR(image->x, 100, 40);
    p->advance(100);
    EXPECT_FALSE(viewer.isOpen());
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1].phase, ImageViewerEvent::Phase::StartExit);
    EXPECT_EQ(heard[2].phase, ImageViewerEvent::Phase::EndExit);
    EXPECT_EQ(heard[2].index, 1);
}

TEST_F(Viewer, ImagesAreReadFromTheirOwnDirectory) {
    auto chart = p->files().read(kChart, plat::Directory::Resource);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(p->files().write("saved.jpg", plat::Directory::Temporary, *chart).ok);
    ImageViewerOptions o;
    // The same name twice, differing only in the directory. The first entry finds the copy written
    // above, the second looks in the default directory and finds nothing.
    o.imageData = {{.path = "saved.jpg", .baseDir = plat::Directory::Temporary},
                   {.path = "saved.jpg"}};  // not among the resources
    std::vector<ImageViewerEvent> heard;
    ASSERT_TRUE(viewer.openImageViewer(o, [&](const ImageViewerEvent& e) {
        heard.push_back(e);
        return std::optional<cpr::ViewerRect>();
    }));
    p->advance(250);
    // The chart (16:10) fits the height; a placeholder would fill the screen.
    EXPECT_NEAR(viewer.currentImage()->contentBounds().width(), h * 1.6, 1e-6);
    drag(600, 200, 150, 200, 10);
    p->advance(300);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].index, 1);
    EXPECT_FALSE(heard[0].canLoadImage);
}
