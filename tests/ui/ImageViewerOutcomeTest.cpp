// The image viewer's gestures by what the user sees: which way a dismissed image flies, a
// pinch below the fitted size springing back, an image caught while it snaps back, the speed a
// fling needs, and the close button acting only while no finger is down and nothing moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "TestPlatform.hpp"
#include "app/ui/ImageViewer.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/SystemUi.hpp"

using cpr::ImageViewer;
using plat::TouchPhase;

namespace {

constexpr const char* kChart = "Images/Common/flowchart.jpg";
constexpr double kFrame = plat::EventLoop::kFramePeriod;

struct Outcome : ::testing::Test {
    testing_support::TestPlatform p;
    cpr::App app{*p};
    ImageViewer& viewer = app.require<ImageViewer>();
    plat::Input& input = p->get<plat::Input>();
    double w = p->content().width, h = p->content().height;
    std::uint64_t nextId = 1;

    // Opens a list of `count` charts and waits out the opening.
    void open(int count = 1) {
        cpr::ImageViewerOptions o;
        for (int i = 0; i < count; ++i)
            o.imageData.push_back({.path = kChart});
        ASSERT_TRUE(viewer.openImageViewer(o));
        p->advance(250);
        ASSERT_EQ(viewer.mode(), ImageViewer::Mode::None);
    }
    double imageX() { return viewer.currentImage()->x; }
    double imageY() { return viewer.currentImage()->y; }
    // A finger down, then moved by (dx, dy) every frame `steps` times; it stays down.
    std::uint64_t press(double x, double y, double dx, double dy, int steps) {
        const std::uint64_t id = nextId++;
        input.dispatchTouch(TouchPhase::Began, id, x, y);
        for (int i = 1; i <= steps; ++i) {
            p->frame();
            input.dispatchTouch(TouchPhase::Moved, id, x + dx * i, y + dy * i);
        }
        last_ = {x + dx * steps, y + dy * steps};
        return id;
    }
    void lift(std::uint64_t id) { input.dispatchTouch(TouchPhase::Ended, id, last_.x, last_.y); }
    // A touch that begins and ends on the close button.
    void tapClose() {
        const double side = std::min(0.15 * w, 0.15 * h);
        const double y = p->get<plat::StatusBar>().height() + side / 2;
        const std::uint64_t id = nextId++;
        input.dispatchTouch(TouchPhase::Began, id, 0.9 * w, y);
        input.dispatchTouch(TouchPhase::Ended, id, 0.9 * w, y);
    }

  private:
    plat::Point last_;
};

struct Dismissal {
    const char* name;
    std::function<void(Outcome&)> send;  // ends with the gesture released
    int direction;                       // -1 up, +1 down
};

void PrintTo(const Dismissal& d, std::ostream* os) {
    *os << d.name;
}

class Dismissed : public Outcome, public ::testing::WithParamInterface<Dismissal> {};

// Once closing begins the image leaves the screen the way it was sent, fading as it goes.
TEST_P(Dismissed, FliesTheWayItWasSent) {
    const Dismissal& d = GetParam();
    open();
    d.send(*this);
    ASSERT_EQ(viewer.mode(), ImageViewer::Mode::FadeOut) << d.name;
    const double from = imageY();
    p->advance(100);  // half the closing
    EXPECT_NEAR((imageY() - from) * d.direction, h / 2, h / 10) << d.name;
    EXPECT_LT(viewer.currentImage()->alpha, 0.75) << d.name;
    p->advance(150);
    EXPECT_FALSE(viewer.isOpen()) << d.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Dismissed,
    ::testing::Values(
        // Dragged far (the backdrop under half opaque), resting, then let go: by the side of
        // the screen the image is on.
        Dismissal{"draggedUp",
                  [](Outcome& o) {
                      auto id = o.press(300, 250, 0, -12, 15);
                      o.p->advance(300);
                      o.lift(id);
                  },
                  -1},
        Dismissal{"draggedDown",
                  [](Outcome& o) {
                      auto id = o.press(300, 150, 0, 12, 15);
                      o.p->advance(300);
                      o.lift(id);
                  },
                  1},
        // A short fast flick, the backdrop still mostly opaque: the way of the flick.
        Dismissal{"flickedUp",
                  [](Outcome& o) {
                      auto id = o.press(300, 200, 0, -15, 4);
                      o.lift(id);
                  },
                  -1},
        Dismissal{"flickedDown",
                  [](Outcome& o) {
                      auto id = o.press(300, 200, 0, 15, 4);
                      o.lift(id);
                  },
                  1},
        // Dragged up a little, then flicked down: the flick decides.
        Dismissal{"upThenFlickedDown",
                  [](Outcome& o) {
                      const std::uint64_t id = o.nextId++;
                      o.input.dispatchTouch(TouchPhase::Began, id, 300, 250);
                      double y = 250;
                      for (int i = 0; i < 8; ++i) {
                          o.p->frame();
                          y -= 12;
                          o.input.dispatchTouch(TouchPhase::Moved, id, 300, y);
                      }
                      for (int i = 0; i < 2; ++i) {
                          o.p->frame();
                          y += 15;
                          o.input.dispatchTouch(TouchPhase::Moved, id, 300, y);
                      }
                      o.input.dispatchTouch(TouchPhase::Ended, id, 300, y);
                  },
                  1},
        Dismissal{"closeButton", [](Outcome& o) { o.tapClose(); }, 1},
        Dismissal{"backKey",
                  [](Outcome& o) {
                      o.input.dispatchKey({"back", plat::KeyPhase::Up});
                  },
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// Pinched below the fitted size, the image follows less and less, and springs back to the fit,
// centred, when a finger lifts.
TEST_F(Outcome, PinchBelowTheFitSpringsBackToIt) {
    open();
    const double fitted = viewer.currentImage()->xScale;
    const std::uint64_t a = nextId++, b = nextId++;
    input.dispatchTouch(TouchPhase::Began, a, w / 2 - 150, h / 2);
    input.dispatchTouch(TouchPhase::Began, b, w / 2 + 150, h / 2);
    for (int i = 1; i <= 10; ++i) {
        p->frame();
        input.dispatchTouch(TouchPhase::Moved, a, w / 2 - 150 + 12.0 * i, h / 2 + 3.0 * i);
        input.dispatchTouch(TouchPhase::Moved, b, w / 2 + 150 - 12.0 * i, h / 2 + 3.0 * i);
    }
    ASSERT_EQ(viewer.mode(), ImageViewer::Mode::Zoom);
    // The fingers went to 0.2 of their distance; the image shrank far less.
    const double shown = viewer.currentImage()->xScale / fitted;
    EXPECT_LT(shown, 0.95);
    EXPECT_GT(shown, 0.4);
    input.dispatchTouch(TouchPhase::Ended, b, w / 2 + 30, h / 2 + 30);
    p->advance(450);
    EXPECT_NEAR(viewer.currentImage()->xScale, fitted, 1e-9);
    EXPECT_DOUBLE_EQ(viewer.currentZoom(), 1.0);
    EXPECT_NEAR(imageX(), w / 2, 1e-6);
    EXPECT_NEAR(imageY(), h / 2, 1e-6);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::None);
    input.dispatchTouch(TouchPhase::Ended, a, w / 2 - 30, h / 2 + 30);
}

// A finger that lands while a swiped image snaps back holds it where it was caught and moves it
// on from there; let go, it snaps back and the viewer is idle again.
TEST_F(Outcome, AnImageCaughtWhileItSnapsBackStaysWhereItWasCaught) {
    open();
    const std::uint64_t first = press(200, 200, 20, 0, 15);
    p->advance(300);  // resting: no fling
    lift(first);
    p->advance(2 * kFrame);
    const double snapping = imageX();
    ASSERT_GT(snapping, w / 2 + 5);  // still on its way back
    const std::uint64_t catcher = nextId++;
    input.dispatchTouch(TouchPhase::Began, catcher, 400, 200);
    const double caught = imageX();
    p->advance(200);
    EXPECT_NEAR(imageX(), caught, 1e-9);
    EXPECT_GT(caught, w / 2 + 5);
    // Moved on from there, it follows the finger from where it was caught (held back by the
    // band, as it lies beyond its limit), without a jump.
    input.dispatchTouch(TouchPhase::Moved, catcher, 430, 200);
    EXPECT_GT(imageX(), caught);
    EXPECT_LE(imageX(), caught + 30);
    input.dispatchTouch(TouchPhase::Ended, catcher, 430, 200);
    p->advance(300);
    EXPECT_NEAR(imageX(), w / 2, 1e-6);
    EXPECT_EQ(viewer.mode(), ImageViewer::Mode::None);
    EXPECT_TRUE(input.dispatchKey({"back", plat::KeyPhase::Up}));
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
}

// A short swipe left changes to the next image only when it is let go faster than 0.5 units a
// millisecond, and only while that speed is fresh.
TEST_F(Outcome, AFlingNeedsHalfAUnitAMillisecondAndAFreshSample) {
    struct Case {
        double perFrame;  // units moved each frame at the end
        double rest;      // ms the finger rests before it lifts
        int index;        // the image shown afterwards
    };
    for (const Case& c : {Case{9, 0, 1}, Case{8, 0, 0}, Case{12, 0, 1}, Case{12, 250, 0}}) {
        viewer.forceExit();
        open(2);
        const std::uint64_t id = nextId++;
        double x = 400;
        input.dispatchTouch(TouchPhase::Began, id, x, 200);
        p->frame();
        x -= 12;  // past the distance that starts a swipe
        input.dispatchTouch(TouchPhase::Moved, id, x, 200);
        for (int i = 0; i < 4; ++i) {
            p->frame();
            x -= c.perFrame;
            input.dispatchTouch(TouchPhase::Moved, id, x, 200);
        }
        ASSERT_EQ(viewer.mode(), ImageViewer::Mode::Horizontal);
        if (c.rest > 0) p->advance(c.rest);
        input.dispatchTouch(TouchPhase::Ended, id, x, 200);
        p->advance(400);
        EXPECT_EQ(viewer.currentIndex(), c.index) << c.perFrame << " " << c.rest;
        EXPECT_NEAR(imageX(), w / 2, 1e-6) << c.perFrame << " " << c.rest;
    }
}

// The close button closes only an idle viewer: not while it opens, while a finger is down on
// the image, during a swipe, or while a swiped image snaps back.
TEST_F(Outcome, TheCloseButtonActsOnlyWithNoFingerDownAndNothingMoving) {
    struct Case {
        const char* name;
        std::function<void(Outcome&)> before;  // what goes on when the button is touched
        std::function<void(Outcome&)> after;   // what ends it
    };
    auto nothing = [](Outcome&) {};
    std::uint64_t held = 0;
    const Case cases[] = {
        {"opening",
         [](Outcome& o) {
             cpr::ImageViewerOptions opts;
             opts.imageData.push_back({.path = kChart});
             ASSERT_TRUE(o.viewer.openImageViewer(opts));
             o.p->frame();
         },
         nothing},
        {"fingerDown",
         [&held](Outcome& o) {
             o.open();
             held = o.nextId++;
             o.input.dispatchTouch(TouchPhase::Began, held, 300, 200);
         },
         [&held](Outcome& o) { o.input.dispatchTouch(TouchPhase::Ended, held, 300, 200); }},
        {"swiping",
         [&held](Outcome& o) {
             o.open();
             held = o.press(200, 200, 20, 0, 5);
         },
         [&held](Outcome& o) { o.lift(held); }},
        {"snappingBack",
         [](Outcome& o) {
             o.open();
             auto id = o.press(200, 200, 20, 0, 15);
             o.p->advance(300);
             o.lift(id);
             o.p->frame();
         },
         nothing},
    };
    for (const Case& c : cases) {
        viewer.forceExit();
        c.before(*this);
        ASSERT_TRUE(viewer.isOpen()) << c.name;
        tapClose();
        c.after(*this);
        p->advance(400);
        EXPECT_TRUE(viewer.isOpen()) << c.name;
        EXPECT_NE(viewer.mode(), ImageViewer::Mode::FadeOut) << c.name;
        // Idle again, the button works.
        tapClose();
        p->advance(300);
        EXPECT_FALSE(viewer.isOpen()) << c.name;
    }
}

}  // namespace
