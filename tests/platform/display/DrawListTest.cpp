// The frame's draw list: what the tree turns into, what an opaque full-screen object hides,
// and when two frames' lists are the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

using namespace plat;
using testing_support::TestPlatform;

namespace {

// A screen of 800 x 400 units drawn at two pixels a unit: content transforms are easy to read.
DeviceInfo wideDevice() {
    DeviceInfo device;
    device.screenWidth = 1600;
    device.screenHeight = 800;
    return device;
}

// A platform of its own for each scene, with the stage still empty. list() returns a reference, so
// a test that compares with an earlier frame has to copy that frame first.
struct Scene {
    TestPlatform p{wideDevice()};
    Platform& platform() { return *p; }
    Group& stage() { return p->stage(); }
    const DrawList& list() { return static_cast<HeadlessBackend&>(p->backend()).frameList(*p); }
    // The ops of the frame, space-separated, without the content area's own clip.
    std::string ops() {
        const auto& commands = list().commands();
        std::string out;
        // Starts after the opening clip and stops before its pop. Writing i + 1 < size() also
        // copes with an empty list, where size() - 1 would wrap round to a huge unsigned number.
        for (std::size_t i = 1; i + 1 < commands.size(); ++i) {
            if (!out.empty()) out += ' ';
            out += drawOpName(commands[i].op);
        }
        return out;
    }
    // The first command of an op after the content area's clip.
    const DrawCommand& first(DrawOp op) {
        for (const DrawCommand& c : list().commands()) {
            // The content clip is told apart by its address and not by its op, so asking for
            // PushClip finds a later one.
            if (&c != &list().commands().front() && c.op == op) return c;
        }
        ADD_FAILURE() << "no " << drawOpName(op) << " in\n" << list().describe();
        // ADD_FAILURE does not leave the function, so something has to be returned; being static,
        // it outlives the call.
        static DrawCommand none;
        return none;
    }
};

void expectAffine(const Affine& m, const Affine& want) {
    EXPECT_DOUBLE_EQ(m.a, want.a);
    EXPECT_DOUBLE_EQ(m.b, want.b);
    EXPECT_DOUBLE_EQ(m.c, want.c);
    EXPECT_DOUBLE_EQ(m.d, want.d);
    EXPECT_DOUBLE_EQ(m.tx, want.tx);
    EXPECT_DOUBLE_EQ(m.ty, want.ty);
}

TextPtr makeText(Platform& p, const std::string& words, Group* parent) {
    TextOptions options;
    options.text = words;
    options.fontSize = 20;
    return Text::create(p, options, parent);
}

}  // namespace

TEST(DrawList, AFrameIsTheContentClipAroundTheStage) {
    Scene s;
    const auto& commands = s.list().commands();
    // With an empty stage this pair is all there is; ops() and first() count on it being the
    // outermost.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].op, DrawOp::PushClip);
    expectAffine(commands[0].transform, Affine::scaling(2, 2));
    EXPECT_EQ(commands[0].rect, (Rect{0, 0, 800, 400}));
    EXPECT_EQ(commands[1].op, DrawOp::PopClip);
}

TEST(DrawList, PlacementAndOpacityComposeThroughTheTree) {
    Scene s;
    auto group = Group::create(&s.stage());
    group->x = 10;
    group->y = 20;
    group->xScale = group->yScale = 3;
    group->alpha = 0.5;
    auto rect = Rectangle::create(group.get(), 5, 6, 10, 4);
    rect->fillColor = Color(1, 0, 0, 0.8f);
    rect->tint = Color(0.5f, 1, 1, 1);
    // Outer transforms multiply from the left: the scale comes to 2 * 3 = 6 and the origin to (2 *
    // (10 + 3 * 5), 2 * (20 + 3 * 6)) = (50, 76). The rect stays in the rectangle's own units,
    // around its centre. Red is the fill's 1 times the tint's 0.5; alpha is the fill's 0.8 times
    // the group's 0.5.
    const DrawCommand& c = s.first(DrawOp::FillRect);
    expectAffine(c.transform,
                 Affine::scaling(2, 2) * Affine{3, 0, 0, 3, 10, 20} * Affine::translation(5, 6));
    EXPECT_EQ(c.rect, (Rect{-5, -2, 5, 2}));
    EXPECT_FLOAT_EQ(c.color.r, 0.5f);
    EXPECT_FLOAT_EQ(c.color.a, 0.4f);
}

// What each kind gives, a case a kind (and the kinds that give nothing).
TEST(DrawList, EachKindGivesItsCommands) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> build;
        const char* ops;
    };
    const Case cases[] = {
        {"filled rectangle", [](Scene& s) { Rectangle::create(&s.stage(), 0, 0, 10, 10); },
         "fillRect"},
        {"stroked rectangle",
         [](Scene& s) { Rectangle::create(&s.stage(), 0, 0, 10, 10)->strokeWidth = 2; },
         "fillRect strokeRect"},
        {"outline only",
         [](Scene& s) {
             auto r = Rectangle::create(&s.stage(), 0, 0, 10, 10);
             r->strokeWidth = 2;
             r->hasFill = false;
         },
         "strokeRect"},
        {"rounded rectangle",
         [](Scene& s) { RoundedRectangle::create(&s.stage(), 0, 0, 10, 10, 3)->strokeWidth = 1; },
         "fillRoundedRect strokeRoundedRect"},
        {"circle", [](Scene& s) { Circle::create(&s.stage(), 0, 0, 5)->strokeWidth = 1; },
         "fillCircle strokeCircle"},
        {"line",
         [](Scene& s) {
             // Three points make one command, not one for each segment.
             Line::create(&s.stage(), {{0, 0}, {10, 0}, {10, 10}});
         },
         "polyline"},
        {"image",
         [](Scene& s) { Image::create(s.platform(), "Images/Common/home.png", &s.stage()); },
         "image"},
        {"text", [](Scene& s) { makeText(s.platform(), "Push hard", &s.stage()); }, "text"},
        {"snapshot", [](Scene& s) { Snapshot::create(s.platform(), 20, 10, &s.stage()); },
         "snapshot"},
        {"container",
         [](Scene& s) {
             // A container's children are drawn between its push and its pop, so they are cut to
             // its box.
             auto box = Container::create(&s.stage(), 50, 50, 20, 20);
             Circle::create(box.get(), 0, 0, 5);
         },
         "pushClip fillCircle popClip"},
        {"invisible",
         [](Scene& s) { Rectangle::create(&s.stage(), 0, 0, 10, 10)->isVisible = false; }, ""},
        {"transparent", [](Scene& s) { Rectangle::create(&s.stage(), 0, 0, 10, 10)->alpha = 0; },
         ""},
        {"in a transparent group",
         [](Scene& s) {
             // The rectangle itself is opaque; the group's zero alpha is enough to leave out what
             // is in it.
             auto g = Group::create(&s.stage());
             g->alpha = 0;
             Rectangle::create(g.get(), 0, 0, 10, 10);
         },
         ""},
        {"platform view",
         [](Scene& s) { s.stage().insert(std::make_shared<DisplayObject>(DisplayKind::Native)); },
         ""},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, or the objects of earlier cases would show up in ops().
        Scene s;
        c.build(s);
        EXPECT_EQ(s.ops(), c.ops) << c.what;
    }
}

TEST(DrawList, ALineKeepsItsPointsAndAPictureItsFileAndPart) {
    Scene s;
    Line::create(&s.stage(), {{0, 0}, {10, 0}, {10, 10}})->strokeWidth = 3;
    const DrawCommand& line = s.first(DrawOp::Polyline);
    // The points are read through the list, which takes the command to find them. The count is
    // asserted first because index 2 has to exist.
    ASSERT_EQ(line.count, 3u);
    EXPECT_EQ(s.list().points(line)[2], (Point{10, 10}));
    EXPECT_DOUBLE_EQ(line.width, 3);

    auto image = Image::create(s.platform(), "Images/Common/home.png", 30, 20, &s.stage());
    image->alpha = 0.5;
    // 30 x 20 units become a rect from (-15, -10) to (15, 10) around the centre, while source
    // covers the whole file in the file's own pixels.
    const DrawCommand& picture = s.first(DrawOp::Image);
    ASSERT_TRUE(picture.path);
    EXPECT_EQ(*picture.path, "Images/Common/home.png");
    EXPECT_EQ(picture.object, image.get());
    EXPECT_EQ(picture.rect, (Rect{-15, -10, 15, 10}));
    EXPECT_EQ(picture.source, (Rect{0, 0, image->sourceSize().width, image->sourceSize().height}));
    EXPECT_FLOAT_EQ(picture.color.a, 0.5f);
}

TEST(DrawList, AScrollViewDrawsItsBackgroundClipsItsContentAndShowsItsBars) {
    Scene s;
    ScrollViewOptions options;
    options.width = 100;
    options.height = 50;
    auto view = ScrollView::create(s.platform(), options, &s.stage());
    // The content runs from y 0 to 400 in a view 50 high, so there is something to scroll and a
    // bar appears; it is just as wide as the view, so there is no second bar. The bar comes after
    // popClip, outside the content's clip.
    Rectangle::create(view.get(), 50, 200, 100, 400);
    EXPECT_EQ(s.ops(), "fillRect pushClip fillRect popClip fillRoundedRect");
}

// An opaque object covering the whole screen hides everything drawn before it, and only then.
TEST(DrawList, WhatAnOpaqueFullScreenRectangleHidesIsLeftOut) {
    struct Case {
        const char* what;
        std::function<void(Rectangle&, Scene&)> change;
        bool hides;
    };
    // The first entry is the baseline and each of the others breaks one condition. Opacity has
    // three sources, the object's alpha, the fill's and the tint's, and any one of them below 1
    // lets the circle show.
    const Case cases[] = {
        {"opaque and whole", [](Rectangle&, Scene&) {}, true},
        {"slightly transparent", [](Rectangle& r, Scene&) { r.alpha = 0.99; }, false},
        {"a transparent fill", [](Rectangle& r, Scene&) { r.fillColor.a = 0.5f; }, false},
        {"tinted transparent", [](Rectangle& r, Scene&) { r.tint.a = 0.5f; }, false},
        {"outline only", [](Rectangle& r, Scene&) { r.hasFill = false; }, false},
        {"turned", [](Rectangle& r, Scene&) { r.rotation = 10; }, false},
        {"short of the edge", [](Rectangle& r, Scene&) { r.x += 2; }, false},
        {"inside a clip",
         [](Rectangle& r, Scene& s) {
             // The container covers the same area and its children count from its centre, so
             // taking off 400 and 200 keeps the cover where it was. What is new is the clip around
             // it.
             auto box = Container::create(&s.stage(), 400, 200, 800, 400);
             box->insert(r.shared_from_this());
             r.x -= 400;
             r.y -= 200;
         },
         false},
    };
    for (const Case& c : cases) {
        Scene s;
        // Creation order is drawing order: the circle lies below the cover and the text above it.
        // The text has to stay in every case.
        Circle::create(&s.stage(), 100, 100, 10);
        auto cover = Rectangle::create(&s.stage(), 400, 200, 800, 400);
        makeText(s.platform(), "Above", &s.stage());
        c.change(*cover, s);
        bool circleDrawn = s.ops().find("fillCircle") != std::string::npos;
        EXPECT_EQ(circleDrawn, !c.hides) << c.what << "\n" << s.list().describe();
        EXPECT_NE(s.ops().find("text"), std::string::npos) << c.what;
    }
}

TEST(DrawList, TheSameFrameComparesEqualAndAnyVisibleChangeDoesNot) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // One scene serves all the cases, and each change stays in place for the next. Hiding the
    // rectangle comes last because the earlier changes to it have to be visible.
    Scene s;
    auto rect = Rectangle::create(&s.stage(), 100, 100, 40, 20);
    auto line = Line::create(&s.stage(), {{0, 0}, {10, 10}});
    auto text = makeText(s.platform(), "Push hard", &s.stage());
    auto image = Image::create(s.platform(), "Images/Common/home.png", 30, 20, &s.stage());
    auto snapshot = Snapshot::create(s.platform(), 20, 10, &s.stage());
    makeText(s.platform(), "Glow", &snapshot->group());
    snapshot->pixels();
    const Case cases[] = {
        {"moved", [&] { rect->x += 0.5; }},
        {"faded", [&] { rect->alpha = 0.9; }},
        {"recoloured", [&] { rect->fillColor = Color(0, 1, 0); }},
        {"a point moved in place",
         [&] {
             // The number of points stays 2, so the comparison has to look at the points
             // themselves.
             line->setPoint(1, {10, 11});
         }},
        {"new words", [&] { text->setText("Push fast"); }},
        {"recoloured words", [&] { text->setFillColor(Color(1, 0, 0)); }},
        {"another picture",
         [&] {
             image->removeSelf();
             image = Image::create(s.platform(), "Images/Common/tnc.png", 30, 20, &s.stage());
         }},
        {"rendered again", [&] { snapshot->invalidate(); }},
        {"hidden", [&] { rect->isVisible = false; }},
    };
    for (const Case& c : cases) {
        // A copy, because list() is called again after the change. The unchanged tree is compared
        // first, which shows that asking twice makes no difference by itself.
        DrawList before = s.list();
        EXPECT_TRUE(before == s.list()) << c.what;
        EXPECT_EQ(before.hash(), s.list().hash()) << c.what;
        c.change();
        EXPECT_FALSE(before == s.list()) << c.what;
        EXPECT_NE(before.hash(), s.list().hash()) << c.what;
        // As a renderer would: what it drew is the new frame.
        snapshot->pixels();
    }
}
