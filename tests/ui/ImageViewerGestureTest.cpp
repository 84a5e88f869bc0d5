#include "app/ui/ImageViewerGesture.hpp"

#include <gtest/gtest.h>

#include <cmath>

using cpr::ViewerMode;

namespace {

constexpr double W = 600, H = 400;

// The start equals the current position, so a new finger has travelled no distance.
cpr::ViewerFinger at(std::uint64_t id, double x, double y) {
    cpr::ViewerFinger f;
    f.id = id;
    f.x = f.xStart = x;
    f.y = f.yStart = y;
    return f;
}

}  // namespace

TEST(ViewerGesture, ATouchIsTakenOnlyWhereTheModeAllowsIt) {
    struct Case {
        ViewerMode mode;
        std::size_t down;
        bool animating, closePressed, taken;
    };
    // In None mode neither the number of fingers nor a running animation matters, only the close
    // button. Horizontal holds one finger and Zoom two, so a further touch is refused.
    const std::vector<Case> cases{
        {ViewerMode::None, 3, true, false, true},
        {ViewerMode::None, 0, false, true, false},  // the close button holds a touch
        {ViewerMode::Horizontal, 0, false, false, true},
        {ViewerMode::Horizontal, 1, false, false, false},
        {ViewerMode::Zoom, 1, false, false, true},
        {ViewerMode::Zoom, 1, true, false, false},  // the settle must finish
        {ViewerMode::Zoom, 2, false, false, false},
        {ViewerMode::Vertical, 0, false, false, false},
        {ViewerMode::FadeIn, 0, false, false, false},
        {ViewerMode::FadeOut, 0, false, false, false},
        {ViewerMode::TapZooming, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(cpr::acceptsFinger(c.mode, c.down, c.animating, c.closePressed), c.taken);
    }
}

TEST(ViewerGesture, TheFirstMoveChoosesTheModeByDirectionAndTheImageEdges) {
    const cpr::ViewerImageEdges fitted{0, W, 0, H, true};
    const cpr::ViewerImageEdges zoomed{-300, 900, -200, 600, true};
    const cpr::ViewerImageEdges placeholder{-300, 900, -200, 600, false};
    // Fitted again after a zoom: a rounding error beyond the screen's edges on every side.
    const cpr::ViewerImageEdges refitted{-2.8e-14, W + 5.7e-14, -2.8e-14, H + 5.7e-14, true};
    // Zoomed in by a hair that shows: half a unit beyond every edge.
    const cpr::ViewerImageEdges barelyZoomed{-0.5, W + 0.5, -0.5, H + 0.5, true};
    struct Case {
        std::size_t down;
        double sideways, upDown;
        cpr::ViewerImageEdges image;
        ViewerMode mode;
    };
    const std::vector<Case> cases{
        {2, 0, 0, fitted, ViewerMode::Zoom},
        {1, 10, 10, fitted, ViewerMode::None},  // not beyond the threshold yet
        {1, 11, 0, fitted, ViewerMode::Horizontal},
        {1, -11, 50, fitted, ViewerMode::Horizontal},  // sideways is asked first
        {1, 11, 0, zoomed, ViewerMode::Zoom},          // pans the zoomed image
        {1, 11, 0, placeholder, ViewerMode::Horizontal},
        {1, 0, 11, fitted, ViewerMode::Vertical},
        {1, 0, -11, zoomed, ViewerMode::Zoom},
        {1, 0, -11, placeholder, ViewerMode::Vertical},
        {1, 11, 0, refitted, ViewerMode::Horizontal},
        {1, -11, 0, refitted, ViewerMode::Horizontal},
        {1, 0, 11, refitted, ViewerMode::Vertical},
        {1, 0, -11, refitted, ViewerMode::Vertical},
        {1, 11, 0, barelyZoomed, ViewerMode::Zoom},
        {1, 0, 11, barelyZoomed, ViewerMode::Zoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sideways << "," << c.upDown);
        EXPECT_EQ(cpr::chooseMode(c.down, c.sideways, c.upDown, c.image, W, H), c.mode);
    }
}

TEST(ViewerGesture, RubberBandAndSnapKeepTheImageWithinItsLimits) {
    // Inside the limits the value is unchanged. Outside, the excess e is replaced by log(1 + e): 4
    // is 1 over the limit of 3 and gives 3 + log 2, about 3.69, and 100 gives only about 7.58.
    EXPECT_DOUBLE_EQ(cpr::rubberBand(2.0, 1.0, 3.0, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(cpr::rubberBand(4.0, 1.0, 3.0, 1.0), 3.0 + std::log(2.0));
    EXPECT_DOUBLE_EQ(cpr::rubberBand(0.5, 1.0, 3.0, 1.0), 1.0 - std::log(1.5));
    EXPECT_LT(cpr::rubberBand(100.0, 1.0, 3.0, 1.0), 8.0);  // follows less and less

    // The arguments are the image's centre, its size and the view's size. With centre 700 and size
    // 1200 the left edge is at 100, leaving a gap, so the centre moves to 600. With centre -10 the
    // right edge is at 590, so it moves to 0.
    EXPECT_DOUBLE_EQ(cpr::snapAxis(100, 500, W), W / 2);  // smaller: centred
    EXPECT_DOUBLE_EQ(cpr::snapAxis(400, 1200, W), 400);   // no gap: stays
    EXPECT_DOUBLE_EQ(cpr::snapAxis(700, 1200, W), 600);   // left edge flush
    EXPECT_DOUBLE_EQ(cpr::snapAxis(-10, 1200, W), 0);     // right edge flush
}

TEST(ViewerGesture, FingersGiveTheCentroidAndThePinchFactor) {
    cpr::FingerTracker t;
    t.add(at(1, 100, 200));
    // The call also stores the new position: the finger is now at 110, which the centroid below
    // relies on, (110 + 310) / 2 = 210.
    EXPECT_DOUBLE_EQ(t.pinch(*t.find(1), 110, 200), 1.0);  // one finger: no pinch
    t.add(at(2, 310, 200));
    EXPECT_DOUBLE_EQ(t.centroidX(), 210);
    // Both fingers 100 from the centroid; the second moves out to 150 and back.
    double factor = t.pinch(*t.find(2), 410, 200);
    EXPECT_DOUBLE_EQ(t.centroidX(), 260);
    EXPECT_DOUBLE_EQ(factor, 1.5);
    // The factor is relative to the previous call, not to the start of the pinch, so moving out
    // and back gives 1.5 and 1 / 1.5, which multiply to 1.
    EXPECT_DOUBLE_EQ(t.pinch(*t.find(2), 310, 200), 1.0 / 1.5);

    std::optional<cpr::ViewerFinger> gone = t.remove(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->x, 110);
    EXPECT_FALSE(t.remove(1));
    EXPECT_DOUBLE_EQ(t.centroidX(), 310);
    EXPECT_EQ(t.takeAll().size(), 1u);
    EXPECT_TRUE(t.empty());
}

TEST(ViewerGesture, SpeedSamplesDecideFlingsAndDismissals) {
    cpr::ViewerFinger f = at(1, 300, 200);
    f.time = 1000;
    // 60 units in 100 ms give 0.6 units per ms.
    cpr::FingerTracker::sampleSpeed(f, 360, 200, 1100);
    EXPECT_DOUBLE_EQ(f.vx, 0.6);
    EXPECT_DOUBLE_EQ(f.speedTime, 1100);
    cpr::FingerTracker::sampleSpeed(f, 0, 0, 1301);  // a gap too long means nothing
    EXPECT_DOUBLE_EQ(f.vx, 0.6);

    // Right at 0.6 units per ms, the previous image's right edge on the left half.
    EXPECT_EQ(cpr::flingStep(f, 1150, true, 200, true, 900, W), -1);
    // The sample was taken at 1100, so it is 200 ms old here, against 50 ms in the call above.
    EXPECT_EQ(cpr::flingStep(f, 1300, true, 200, true, 900, W), 0);  // sample too old
    EXPECT_EQ(cpr::flingStep(f, 1150, true, 0, true, 900, W), 0);    // not on screen
    EXPECT_EQ(cpr::flingStep(f, 1150, false, 200, true, 900, W), 0);
    // A move to the left asks for the next image, whose left edge must already be inside the view:
    // 300 is, 600 is not.
    f.vx = -0.6;
    EXPECT_EQ(cpr::flingStep(f, 1150, true, 200, true, 300, W), +1);
    EXPECT_EQ(cpr::flingStep(f, 1150, true, 200, true, 600, W), 0);  // at the right edge

    f.vy = 0.6;
    EXPECT_STREQ(cpr::dismissDirection(f, 1150, 1.0, 200, H), "down");
    f.vy = -0.6;
    EXPECT_STREQ(cpr::dismissDirection(f, 1150, 1.0, 200, H), "up");
    // At 1400 the sample is 300 ms old and no longer counts. The opacity then decides whether to
    // close, and the image's side of the middle, 200, decides the direction. That is why 300 gives
    // "down" although vy still points up.
    EXPECT_STREQ(cpr::dismissDirection(f, 1400, 0.5, 100, H), "");  // half opaque: back
    EXPECT_STREQ(cpr::dismissDirection(f, 1400, 0.4, 100, H), "up");
    EXPECT_STREQ(cpr::dismissDirection(f, 1400, 0.4, 300, H), "down");
}
