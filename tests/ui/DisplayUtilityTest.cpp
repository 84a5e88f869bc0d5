/*
 * Checks that an image loaded by one given side gets the other from its aspect ratio. The fixture
 * writes one picture before the body of a test runs, and the tests load it from the temporary
 * directory, or load a resource picture by leaving the base directory out. The default side, the
 * parent and the null result for a path with no file are pinned too.
 */
#include "app/ui/DisplayUtility.hpp"

#include <gtest/gtest.h>

#include "UiFixture.hpp"

namespace {

using plat::Directory;

struct DisplayUtilityTest : UiFixture, ::testing::Test {
    // The 2:1 shape makes the derived side easy to trace: a width of 50 gives a height of 25, and
    // a height of 40 gives a width of 80.
    DisplayUtilityTest() { writePng(*p, "wide.png", 200, 100); }
    cpr::DisplayUtility& du = app->require<cpr::DisplayUtility>();
};

TEST_F(DisplayUtilityTest, SidesFollowTheAspectRatio) {
    auto group = plat::Group::create();
    auto byWidth = du.loadImageWithWidth(
        {.parent = group.get(), .path = "wide.png", .baseDir = Directory::Temporary, .side = 50});
    ASSERT_TRUE(byWidth);
    EXPECT_DOUBLE_EQ(byWidth->width(), 50);
    EXPECT_DOUBLE_EQ(byWidth->height(), 25);
    EXPECT_EQ(byWidth->parent(), group.get());
    EXPECT_DOUBLE_EQ(byWidth->x, 0);

    auto byHeight =
        du.loadImageWithHeight({.path = "wide.png", .baseDir = Directory::Temporary, .side = 40});
    ASSERT_TRUE(byHeight);
    EXPECT_DOUBLE_EQ(byHeight->width(), 80);
    EXPECT_DOUBLE_EQ(byHeight->height(), 40);
    EXPECT_EQ(byHeight->parent(), nullptr);
}

TEST_F(DisplayUtilityTest, GivenSideDefaultsToTheContentArea) {
    auto wide = du.loadImageWithWidth({.path = "wide.png", .baseDir = Directory::Temporary});
    ASSERT_TRUE(wide);
    EXPECT_DOUBLE_EQ(wide->width(), p->content().width);
    EXPECT_DOUBLE_EQ(wide->height(), p->content().width / 2);
    auto tall = du.loadImageWithHeight({.path = "wide.png", .baseDir = Directory::Temporary});
    ASSERT_TRUE(tall);
    EXPECT_DOUBLE_EQ(tall->height(), p->content().height);
}

TEST_F(DisplayUtilityTest, ResourceImagesWithoutABaseDirectory) {
    // The expected height comes from the picture's own size, so replacing the picture with one of
    // another shape does not break the test.
    std::optional<plat::Size> natural =
        p->get<plat::ImageSizes>().naturalSize("Images/Common/home.png");
    ASSERT_TRUE(natural);
    auto home = du.loadImageWithWidth({.path = "Images/Common/home.png", .side = 64});
    ASSERT_TRUE(home);
    EXPECT_DOUBLE_EQ(home->width(), 64);
    EXPECT_DOUBLE_EQ(home->height(), natural->height * 64 / natural->width);
    EXPECT_EQ(home->path(), "Images/Common/home.png");
}

TEST_F(DisplayUtilityTest, MissingFileYieldsNothing) {
    auto group = plat::Group::create();
    EXPECT_EQ(du.loadImageWithWidth({.parent = group.get(), .path = "Images/none.png", .side = 50}),
              nullptr);
    EXPECT_EQ(
        du.loadImageWithHeight({.path = "none.png", .baseDir = Directory::Temporary, .side = 40}),
        nullptr);
    // A failed load must leave the given parent as it was, with no empty child behind.
    EXPECT_EQ(group->numChildren(), 0u);
}

}  // namespace
