/*
 * Checks the blur on bare rasters, where the spread can be computed by hand, and then the snapshot
 * that draws a group into such a raster. A snapshot draws nothing until its pixels are asked for,
 * so content and blur are set first. The PNG is read back through SDL_image to prove its size and
 * transparency, and the last test separates size in units from size in pixels.
 */
#include "platform/media/Snapshot.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "platform/media/Text.hpp"

namespace {

// Sums the fourth channel, alpha, as a measure of how much ink the raster holds.
double alphaSum(const plat::Raster& r) {
    double sum = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            sum += r.pixel(x, y)[3];
    return sum;
}

TEST(Raster, BlurSpreadsButKeepsTheInkInside) {
    plat::Raster r(40, 40);
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x)
            r.blend(x, y, {1, 0, 0, 1}, 1.0f);
    double before = alphaSum(r);
    // The kernel reaches 8 pixels each way, so the square at 15 to 24 spreads over 7 to 32 and
    // stays within the 40 pixels.
    r.blurGaussian(16, 500);
    EXPECT_NEAR(alphaSum(r), before, 1e-2);  // nothing reaches the edges
    EXPECT_GT(r.pixel(10, 20)[3], 0.0f);     // spread 5 pixels out
    EXPECT_LT(r.pixel(20, 20)[3], 1.0f);     // the centre softened
    EXPECT_FLOAT_EQ(r.pixel(0, 0)[3], 0.0f);
}

TEST(Raster, WideSigmaSpreadsAPointEvenlyOverTheKernel) {
    plat::Raster r(41, 41);
    r.blend(20, 20, {1, 1, 1, 1}, 1.0f);
    r.blurGaussian(16, 500);  // 17 taps, nearly equal weights
    // The point's alpha of 1 is shared among 17 * 17 = 289 pixels, about 0.0035 each. They span 12
    // to 28 on both axes, so 11 and 29 stay at zero.
    const float share = 1.0f / (17 * 17);
    EXPECT_NEAR(r.pixel(20, 20)[3], share, 1e-5);
    EXPECT_NEAR(r.pixel(12, 28)[3], share, 1e-5);
    EXPECT_FLOAT_EQ(r.pixel(11, 20)[3], 0.0f);
    EXPECT_FLOAT_EQ(r.pixel(20, 29)[3], 0.0f);
}

TEST(Snapshot, RendersTextOnceAndSavesATransparentPng) {
    testing_support::TestPlatform p;
    plat::TextOptions options;
    options.text = "Glow";
    options.fontSize = 24;
    auto text = plat::Text::create(*p, options);
    text->setFillColor({0, 0.5f, 1});
    auto snapshot = plat::Snapshot::create(*p, text->width() + 40, text->height() + 40);
    snapshot->group().insert(text);
    snapshot->setBlur({16, 500});
    EXPECT_FALSE(snapshot->isRendered());
    // This first request for the pixels does the drawing.
    const plat::Raster& pixels = snapshot->pixels();
    EXPECT_TRUE(snapshot->isRendered());
    EXPECT_EQ(pixels.width(), static_cast<int>(std::ceil(text->width() + 40)));
    EXPECT_GT(alphaSum(pixels), 10.0);

    auto path = p.data.path() / "glow.png";
    ASSERT_TRUE(snapshot->savePng(path).ok);
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, pixels.width());
    EXPECT_EQ(loaded->h, pixels.height());
    // RGBA32 fixes the byte order as R, G, B, A on every machine, so byte 3 of the first pixel is
    // its alpha whatever format the file loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    auto* corner = static_cast<unsigned char*>(rgba->pixels);
    EXPECT_EQ(corner[3], 0);  // a transparent background, not a filled one
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
}

TEST(Snapshot, ResolutionFollowsTheContentScale) {
    plat::DeviceInfo device;
    device.contentScale = 2.0;
    testing_support::TestPlatform p(device);
    auto snapshot = plat::Snapshot::create(*p, 50, 10);
    // At a content scale of 2 the 50 by 10 units become 100 by 20 pixels, while width() still
    // answers in units.
    EXPECT_EQ(snapshot->pixels().width(), 100);
    EXPECT_EQ(snapshot->pixels().height(), 20);
    EXPECT_DOUBLE_EQ(snapshot->width(), 50.0);
}

}  // namespace
