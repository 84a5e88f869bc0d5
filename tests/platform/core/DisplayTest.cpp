#include <gtest/gtest.h>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"

using plat::Group;

namespace {

struct Box : plat::DisplayObject {
    Box(double w, double h) : DisplayObject(plat::DisplayKind::Rect) { setSize(w, h); }
};

}  // namespace

TEST(Color, ListsOfOneToFourFractions) {
    // One or two numbers mean grey, with the second as alpha; three or four mean red, green and
    // blue, with the fourth as alpha. A missing alpha is 1.
    EXPECT_EQ(plat::Color::fromList({0.5}), plat::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(plat::Color::fromList({0.5, 0.2}), plat::Color(0.5f, 0.5f, 0.5f, 0.2f));
    EXPECT_EQ(plat::Color::fromList({1, 0, 0}), plat::Color(1, 0, 0, 1));
    EXPECT_EQ(plat::Color::fromList({1, 0, 0, 0.5}), plat::Color(1, 0, 0, 0.5f));
}

TEST(Display, ContentPositionComposesEveryGroupAbove) {
    auto root = Group::create();
    auto g = Group::create(root.get());
    g->x = 100;
    g->y = 50;
    g->xScale = g->yScale = 2;
    auto b = std::make_shared<Box>(10, 20);
    g->insert(b);
    b->x = 5;
    auto c = b->localToContent({0, 0});
    // The group's scale applies to the child's offset before its own position is added: 100 + 2 *
    // 5 = 110.
    EXPECT_DOUBLE_EQ(c.x, 110);
    EXPECT_DOUBLE_EQ(c.y, 50);
    auto bounds = b->contentBounds();
    // The box lies centred on its position and is doubled in size: 110 - 2 * 10 / 2 = 100, and 50
    // + 2 * 20 / 2 = 70.
    EXPECT_DOUBLE_EQ(bounds.xMin, 100);
    EXPECT_DOUBLE_EQ(bounds.yMax, 70);
    auto back = b->contentToLocal({110, 50});
    EXPECT_NEAR(back.x, 0, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
}

TEST(Display, RotationTurnsClockwiseOnScreen) {
    auto root = Group::create();
    auto b = std::make_shared<Box>(10, 10);
    root->insert(b);
    b->rotation = 90;
    auto p = b->localToContent({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    // With y growing downwards, a quarter turn clockwise takes the point on the right to the one
    // below.
    EXPECT_NEAR(p.y, 1, 1e-12);
}

// What a backend places over the stage (a web view's frame) lies where the object's own
// points do.
TEST(Display, AnObjectsWorldPlacementIsWhereItsPointsLie) {
    auto root = Group::create();
    auto g = Group::create(root.get());
    g->x = 100;
    g->y = 50;
    g->rotation = 30;
    g->xScale = 2;
    auto b = std::make_shared<Box>(10, 20);
    g->insert(b);
    b->x = 5;
    b->yScale = 0.5;
    b->rotation = -75;
    const plat::Affine world = plat::Affine::world(*b);
    for (plat::Point p : {plat::Point{0, 0}, plat::Point{10, 0}, plat::Point{-3, 20}}) {
        plat::Point expected = b->localToContent(p), got = world.apply(p);
        EXPECT_NEAR(got.x, expected.x, 1e-9);
        EXPECT_NEAR(got.y, expected.y, 1e-9);
    }
}

TEST(Display, InsertMovesBetweenGroupsAndOrderOpsWork) {
    auto a = Group::create(), b = Group::create();
    auto x = std::make_shared<Box>(1, 1), y = std::make_shared<Box>(1, 1),
         z = std::make_shared<Box>(1, 1);
    a->insert(x);
    a->insert(y);
    a->insert(z);
    // The front is the last index and the back is index 0.
    x->toFront();
    EXPECT_EQ(a->childAt(2), x);
    x->toBack();
    EXPECT_EQ(a->childAt(0), x);
    // Inserting into b takes y out of a without marking it as removed.
    b->insert(y);
    EXPECT_EQ(a->numChildren(), 2u);
    EXPECT_EQ(y->parent(), b.get());
    EXPECT_FALSE(y->isRemoved());
}

TEST(Display, RemovingAGroupMarksEverythingBelowAndHidesIt) {
    auto root = Group::create();
    auto g = Group::create(root.get());
    auto b = std::make_shared<Box>(1, 1);
    g->insert(b);
    g->alpha = 0.5;
    b->alpha = 0.5;
    EXPECT_DOUBLE_EQ(b->effectiveAlpha(), 0.25);
    g->isVisible = false;
    EXPECT_FALSE(b->effectivelyVisible());
    g->removeSelf();
    // The test still holds b, so the object lives on; the mark is how a holder learns that it has
    // left the tree.
    EXPECT_TRUE(b->isRemoved());
    EXPECT_EQ(root->numChildren(), 0u);
}
