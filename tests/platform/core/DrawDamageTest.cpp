// Where two frames' draw lists differ on the target: every pixel a changed command touched or
// touches must be in the damage (a pixel left out keeps a stale picture), and what did not
// change must stay out of it (or a partial frame saves nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/DrawDamage.hpp"

using namespace plat;

namespace {

const Affine kTwice{2, 0, 0, 2, 10, 20};  // two pixels a unit, the content at (10, 20)
// Larger than the content area, which ends at pixel (810, 520), so an oversized command is cut by
// the clip and not by the target's edge.
const Rect kTarget{0, 0, 1000, 600};
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

using Build = std::function<void(DrawList&)>;

// A frame as the builder starts one: the content area's clip around what `body` adds.
DrawList frame(const Build& body) {
    DrawList list;
    // This clip is command 0 of the frame, so what `body` adds starts at index 1. It is equal in
    // both compared frames and adds no damage itself. Rectangles are given as two corners, not as
    // a corner and a size.
    list.pushClip(kTwice, {0, 0, 400, 250});
    body(list);
    list.popClip();
    return list;
}

// Texts and snapshots reach their box and a unit more here; the renderer says how far.
Rect ownBox(const DrawCommand& c) {
    return {c.rect.xMin - 1, c.rect.yMin - 1, c.rect.xMax + 1, c.rect.yMax + 1};
}

// Measures both frames against the same target, then collects their differences into an empty
// DrawDamage; addDamage takes each list with its own extents, so measuring comes first. A failure
// is reported with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::vector<Rect> damageOf(const DrawList& before, const DrawList& after) {
    DrawExtents a, b;
    EXPECT_TRUE(a.measure(before, kTarget, ownBox));
    EXPECT_TRUE(b.measure(after, kTarget, ownBox));
    DrawDamage damage;
    addDamage(before, a, after, b, damage);
    return {damage.rects().begin(), damage.rects().end()};
}

// Text makes a failed comparison readable. Order counts: the same rectangles in another order give
// another string. Coordinates are cut to whole pixels, and an empty list reads "none".
std::string show(const std::vector<Rect>& rects) {
    std::string out;
    for (const Rect& r : rects) {
        out += "[" + std::to_string(int(r.xMin)) + "," + std::to_string(int(r.yMin)) + " " +
               std::to_string(int(r.xMax)) + "," + std::to_string(int(r.yMax)) + "]";
    }
    return out.empty() ? "none" : out;
}

// A unit rectangle at (x, y) through kTwice: pixels (10 + 2x, 20 + 2y) on, a pixel around.
Rect pixelsOf(double x, double y, double w, double h, double grow = 0) {
    // `grow` is added before scaling and the outer pixel after it, so a grow of 2 units moves an
    // edge by 4 pixels. For (10, 10, 10, 10) the result is [29,39 51,61]; with grow 2 it is [25,35
    // 55,65].
    return {10 + 2 * (x - grow) - 1, 20 + 2 * (y - grow) - 1, 10 + 2 * (x + w + grow) + 1,
            20 + 2 * (y + h + grow) + 1};
}

TEST(DrawDamageTest, WhatChangedIsDamagedAndWhatDidNotIsNot) {
    auto text = [](DrawList& l, Rect box, std::uint64_t version) {
        DrawCommand& c = l.add(DrawOp::Text, kTwice);
        c.rect = box;
        // Stands for the text's contents: the same box with another version is a changed text.
        c.version = version;
    };
    struct Case {
        const char* what;
        Build before, after;
        std::vector<Rect> damage;
    };
    const std::vector<Case> cases = {
        {"the same frame",
         [](DrawList& l) {
             l.fillRect(kTwice, {10, 10, 20, 20}, kRed);
         },
         [](DrawList& l) {
             l.fillRect(kTwice, {10, 10, 20, 20}, kRed);
         },
         {}},
        {"a colour: its pixels",
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 250}, kBlue);
             l.fillRect(kTwice, {10, 10, 20, 20}, kRed);
         },
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 250}, kBlue);
             l.fillRect(kTwice, {10, 10, 20, 20}, kBlue);
         },
         {pixelsOf(10, 10, 10, 10)}},
        {"a move: where it was and where it is",
         [](DrawList& l) {
             l.fillRect(kTwice, {10, 10, 20, 20}, kRed);
         },
         [](DrawList& l) {
             // The two places stay separate rectangles; joining them would also repaint the 80
             // units between them.
             l.fillRect(kTwice, {100, 10, 110, 20}, kRed);
         },
         {pixelsOf(10, 10, 10, 10), pixelsOf(100, 10, 10, 10)}},
        {"a stroke reaches half its width past the outline",
         [](DrawList& l) {
             l.strokeRect(kTwice, {10, 10, 20, 20}, 4, kRed);
         },
         [](DrawList& l) {
             l.strokeRect(kTwice, {10, 10, 20, 20}, 4, kBlue);
         },
         {pixelsOf(10, 10, 10, 10, 2)}},
        {"a line's points: both its strokes, caps included",
         [](DrawList& l) {
             l.line(kTwice, {10, 10}, {30, 10}, 2, kRed);
         },
         [](DrawList& l) {
             // The line has no height of its own; half of width 2 gives its box one unit above,
             // below and past both ends.
             l.line(kTwice, {10, 40}, {30, 40}, 2, kRed);
         },
         {pixelsOf(10, 10, 20, 0, 1), pixelsOf(10, 40, 20, 0, 1)}},
        {"a circle: its square",
         [](DrawList& l) {
             l.fillCircle(kTwice, {50, 50}, 5, kRed);
         },
         [](DrawList& l) {
             // The old square, 45 to 55, lies inside the new one, 44 to 56, so a single rectangle
             // is left: [97,107 123,133].
             l.fillCircle(kTwice, {50, 50}, 6, kRed);
         },
         {pixelsOf(44, 44, 12, 12)}},
        {"a text's words: the box the renderer gives",
         [&](DrawList& l) {
             text(l, {10, 10, 60, 20}, 1);
         },
         [&](DrawList& l) {
             text(l, {10, 10, 60, 20}, 2);
         },
         {pixelsOf(9, 9, 52, 12)}},
        {"a pop-up on top: only its own pixels",
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 250}, kBlue);
         },
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 250}, kBlue);
             l.fillRoundedRect(kTwice, {100, 50, 300, 200}, 8, kRed);
         },
         {pixelsOf(100, 50, 200, 150)}},
        {"a picture gone from the middle: its pixels, not what follows",
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 10, 10}, kBlue);
             l.fillRect(kTwice, {50, 50, 60, 60}, kRed);
             l.fillRect(kTwice, {200, 100, 210, 110}, kBlue);
         },
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 10, 10}, kBlue);
             // This command was third and is now second. Matching the lists by position alone
             // would count it as changed and damage its pixels too.
             l.fillRect(kTwice, {200, 100, 210, 110}, kBlue);
         },
         {pixelsOf(50, 50, 10, 10)}},
        {"a clip that grew: what it clips, within the larger",
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 10}, kBlue);
             l.pushClip(kTwice, {100, 100, 150, 150});
             l.fillRect(kTwice, {0, 0, 400, 250}, kRed);
             l.popClip();
         },
         [](DrawList& l) {
             l.fillRect(kTwice, {0, 0, 400, 10}, kBlue);
             l.pushClip(kTwice, {100, 100, 200, 150});
             // The fill is identical in both frames and only the clip around it differs. The
             // damage is the larger clip's exact pixels, x 210 to 410, without the extra pixel
             // that a shape's own edge gets.
             l.fillRect(kTwice, {0, 0, 400, 250}, kRed);
             l.popClip();
         },
         {{210, 220, 410, 320}}},
        {"a command that left its clip: all it now reaches",
         [](DrawList& l) {
             l.pushClip(kTwice, {100, 100, 150, 150});
             l.fillRect(kTwice, {0, 0, 400, 250}, kRed);
             l.popClip();
         },
         [](DrawList& l) {
             l.pushClip(kTwice, {100, 100, 150, 150});
             l.popClip();
             // The fill's own fields are the same as before; what differs is the clip in force
             // when it is drawn.
             l.fillRect(kTwice, {0, 0, 400, 250}, kRed);
         },
         {{10, 20, 810, 520}}},
        {"a command cut by its clip: the clip's pixels, a fractional edge rounded out",
         [](DrawList& l) {
             l.pushClip(kTwice, {100.25, 100, 150, 150});
             l.fillRect(kTwice, {0, 0, 400, 250}, kRed);
             l.popClip();
         },
         [](DrawList& l) {
             l.pushClip(kTwice, {100.25, 100, 150, 150});
             // The left edge, 10 + 2 * 100.25 = 210.5, falls inside a pixel that has to be
             // repainted whole, so the damage begins at 210.
             l.fillRect(kTwice, {0, 0, 400, 250}, kBlue);
             l.popClip();
         },
         {{210, 220, 310, 320}}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> got = damageOf(frame(c.before), frame(c.after));
        EXPECT_EQ(show(got), show(c.damage)) << c.what;
    }
}

TEST(DrawDamageTest, ReachesPastTheCanvasOnlyToItsEdge) {
    DrawList before = frame([](DrawList& l) { l.fillRect(kTwice, {-50, -50, 1000, 1000}, kRed); });
    DrawList after = frame([](DrawList& l) { l.fillRect(kTwice, {-50, -50, 1000, 1000}, kBlue); });
    // The content area's clip (400 x 250 units at (10, 20)) holds it.
    EXPECT_EQ(show(damageOf(before, after)), show({{10, 20, 810, 520}}));
}

TEST(DrawDamageTest, ATurnedClipCannotBeCompared) {
    // The sine and cosine of 45 degrees, so (s, s, -s, s) turns without scaling.
    const double s = std::sqrt(0.5);
    DrawList list = frame([&](DrawList& l) {
        l.pushClip({s, s, -s, s, 100, 100}, {0, 0, 50, 50});
        l.fillRect(kTwice, {0, 0, 10, 10}, kRed);
        l.popClip();
    });
    DrawExtents extents;
    // A turned clip is no upright rectangle in pixels, so measure returns false and the caller
    // must not compare these extents.
    EXPECT_FALSE(extents.measure(list, kTarget, ownBox));
    // A turned picture is fine: its extent holds its corners.
    DrawList turned = frame([&](DrawList& l) {
        l.fillRect({s, s, -s, s, 100, 100}, {0, 0, 10, 10}, kRed);
    });
    // The same object is measured again after the failure and must now describe the new list.
    ASSERT_TRUE(extents.measure(turned, kTarget, ownBox));
    // Index 0 is the content clip. The square's corners land at (100, 100), (107.07, 107.07),
    // (92.93, 107.07) and (100, 114.14), and the inequalities leave room for a pixel around them.
    Rect box = extents.extents()[1].box;
    EXPECT_LE(box.xMin, 100 - 10 * s);
    EXPECT_GE(box.xMax, 100 + 0.0);
    EXPECT_GE(box.yMax, 100 + 10 * 2 * s);
}

TEST(DrawDamageTest, ManyChangesMergeIntoAFewRectanglesThatHoldThemAll) {
    std::vector<Rect> spots;
    DrawList before = frame([](DrawList&) {});
    DrawList after = frame([&](DrawList& l) {
        for (int i = 0; i < 20; ++i) {
            // Steps of 37 and 53 scatter the squares. x is at most 380 and y at most 230, so each
            // square and its outer pixel stay inside the content clip and no expected spot is cut.
            double x = 1 + (i * 37) % 380, y = 1 + (i * 53) % 230;
            l.fillRect(kTwice, {x, y, x + 5, y + 5}, kRed);
            spots.push_back(pixelsOf(x, y, 5, 5));
        }
    });
    std::vector<Rect> got = damageOf(before, after);
    ASSERT_LE(got.size(), DrawDamage::kMaxRects);
    for (const Rect& spot : spots) {
        bool held = false;
        for (const Rect& r : got) {
            held = held || (r.xMin <= spot.xMin && r.yMin <= spot.yMin && r.xMax >= spot.xMax &&
                            r.yMax >= spot.yMax);
        }
        EXPECT_TRUE(held) << show({spot}) << " not in " << show(got);
    }
    // Merged rectangles never overlap: the area counts each pixel once.
    for (std::size_t i = 0; i < got.size(); ++i) {
        for (std::size_t j = i + 1; j < got.size(); ++j)
            EXPECT_FALSE(overlaps(got[i], got[j])) << show(got);
    }
}

}  // namespace
